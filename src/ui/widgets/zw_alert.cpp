/*
 * Builds alert objects from templates on demand and fills, shows and hides them. The show and hide
 * calls of ZWAlert fetch their object through its GetInstance or Instance; Shared keeps one live
 * object per class in that class's _instance, while toasts are made anew and tracked in
 * _instances. The two message boxes share Fill and Present. The two spinners track holds by uuid:
 * showing adds a hold and returns its uuid, Hide must get that uuid back, and the object goes
 * inactive once no hold is left.
 */
#include "ui/widgets/zw_alert.h"

#include "engine/assets/bundle/packaged_resources.h"
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/shortcuts.h"
#include "text/localization/zw_language_builtin.h"
#include "ui/anim/zw_scale_anim.h"
#include "ui/widgets/stock_templates.h"

#include <cstdio>
#include <random>

using namespace Engine;

namespace {

// Groups one to three come from a, groups four and five from b. The generator is static, so it is
// seeded once and its state is shared by all calls without a lock.
std::string NewUuid() {
    static std::mt19937_64 rng{std::random_device{}()};
    std::uint64_t a = rng(), b = rng();
    // A version 4 GUID: random, with the version and variant bits set.
    a = (a & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    // The top two bits become 10, so the fourth group starts with 8, 9, a or b.
    b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    // 32 hex digits, 4 hyphens and the terminating zero make 37.
    char s[37];
    std::snprintf(s, sizeof s, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return s;
}

// slot is the class's own _instance, taken by reference so that a new object is remembered for the
// next call. An object already being destroyed counts as gone and is replaced.
template <class T>
Ref<T> Shared(Ref<T>& slot, const char* name) {
    if (slot && slot->Owner() && !slot->Owner()->IsDestroying()) {
        // Made while no canvas was set, or the canvas changed since: it moves under the current one,
        // or it would be neither drawn nor touched.
        Ref<Canvas> canvas = ZWAlert::_defaultCanvas;
        Ref<Transform> t = slot->transform();
        if (canvas && t->Parent() != canvas->transform().Get()) {
            t->SetParent(canvas->transform(), false);
            t->localPosition({0, 0, 0});
            t->localScale({1, 1, 1});
        }
        return slot;
    }
    slot = ZWAlert::InstantiateAlert<T>(name);
    // InstantiateAlert leaves the object active; it stays hidden from here until one of the show
    // methods activates it.
    if (slot) slot->sceneObject()->SetActive(false);
    return slot;
}

} // namespace

// ---- ZWAlert ----

void ZWAlert::DefaultCanvas(Ref<Canvas> canvas) {
    // A null canvas is still stored: alerts made meanwhile get no parent, and Shared moves a live
    // one once a canvas is set and the alert is fetched through it.
    if (!canvas) Log::Error("不能设置canvas为null！");
    _defaultCanvas = std::move(canvas);
}

Ref<Component> ZWAlert::InstantiateAlert(std::string alertName, const Reflect::TypeInfo* type) {
    std::string path = "ZWAlertsPrefabs/" + alertName;
    Ref<Transform> parent = _defaultCanvas ? _defaultCanvas->transform() : nullptr;
    Ref<SceneObject> o;
    if (templateLoader) {
        o = templateLoader(path);
        // The loader is given only the path, so its object is put under the canvas here; a
        // template gets the parent in Instantiate.
        if (o && parent) o->transform()->SetParent(parent, false);
    }
    if (!o) {
        // The app's own template of that name wins over the framework's.
        Ref<Template> t;
        if (PackagedResources::Exists(path)) t = Cast<Template>(PackagedResources::Load(path));
        if (!t) t = StockTemplates::Load(path);
        // Reached only when the loader, the app's resources and the framework all gave nothing.
        // Nothing here catches the error, so it goes up through GetInstance to the caller of the
        // ZWAlert method.
        if (!t) throw KeyError("no alert template '" + path + "'");
        o = t->Instantiate(parent);
    }
    Ref<Transform> tr = o->transform();
    tr->localPosition({0, 0, 0});
    tr->localScale({1, 1, 1});
    o->SetActive(true);
    return o->GetComponent(type);
}

void ZWAlert::ShowMini(std::string msg) {
    Log::Plain(msg);
    if (auto m = ZWAlertMini::GetInstance()) m->Show(std::move(msg));
}

// Only an OK button and no callbacks. The box is not modal, so a click on the mask closes it as
// well.
void ZWAlert::Show(std::string msg) {
    ZWAlertBox::GetInstance()->Show(std::move(msg), "", true, false, false, nullptr, nullptr);
}

void ZWAlert::ShowModal(std::string msg, ZWAlertBox::OnOk ok, ZWAlertBox::OnCancel cancel,
                        std::optional<std::string> strOk, std::optional<std::string> strCancel) {
    ZWAlertBox::GetInstance()->Show(std::move(msg), "", true, true, true, std::move(ok), std::move(cancel),
                                    std::move(strOk), std::move(strCancel));
}

// The two boxes are separate objects with separate callbacks, so showing one does not replace the
// message in the other.
void ZWAlert::ShowModalWithOnlyOk(std::string msg, ZWAlertBox::OnOk ok, bool isWorkOrderBox) {
    if (isWorkOrderBox)
        ZWWorkOrderAlertBox::Instance()->Show(std::move(msg), true, false, true, std::move(ok), nullptr);
    else
        ZWAlertBox::GetInstance()->Show(std::move(msg), "", true, false, true, std::move(ok), nullptr);
}

// Keep the returned uuid: without it HideWaitBox cannot release this hold, and the box stays up
// until ForceHide.
std::string ZWAlert::ShowWaitBox(std::string msg) {
    return ZWAlertWaitBox::GetInstance()->ShowWithText(std::move(msg));
}
void ZWAlert::HideWaitBox(std::optional<std::string> uuid) {
    ZWAlertWaitBox::GetInstance()->Hide(std::move(uuid));
}
std::string ZWAlert::ShowLoading(bool log) {
    return ZWAlertLoading::GetInstance()->Show(log);
}
void ZWAlert::HideLoading(std::optional<std::string> uuid, bool log) {
    ZWAlertLoading::GetInstance()->Hide(std::move(uuid), log);
}

// ---- ZWAlertBox ----

Ref<ZWAlertBox> ZWAlertBox::GetInstance() {
    return Shared(_instance, "ZWAlertBox");
}

// There is no queue. A call while the box is still up replaces its text, buttons and callbacks,
// and the earlier caller's callbacks are not called.
void ZWAlertBox::Fill(const std::string& msg, bool showOk, bool showCancel, bool isModal, OnOk fOnOk,
                      OnCancel fOnCancel, const std::optional<std::string>& btnOK,
                      const std::optional<std::string>& btnCancell) {
    Log::Plain("ZWAlertBox.Show: " + msg);
    onOk = std::move(fOnOk);
    onCancel = std::move(fOnCancel);
    if (LabelContent) LabelContent->text(msg);
    if (BtnOk) BtnOk->SetActive(showOk);
    if (BtnCancel) BtnCancel->SetActive(showCancel);
    _isModal = isModal;
    // Only a missing caption falls back to the built-in text; an empty string is shown as it is.
    if (OKBtnText) OKBtnText->text(btnOK ? *btnOK : ZWLanguageBuiltin::Get(ZWLanguageBuiltin::confirm));
    if (CancelBtnText)
        CancelBtnText->text(btnCancell ? *btnCancell : ZWLanguageBuiltin::Get(ZWLanguageBuiltin::cancel));
}

// The last sibling is drawn over the others under the same parent, so the box comes up on top of
// alerts shown earlier.
void ZWAlertBox::Present() {
    transform()->SetAsLastSibling();
    sceneObject()->SetActive(true);
}

void ZWAlertBox::Show(std::string msg, std::string title, bool showOk, bool showCancel, bool isModal,
                      OnOk fOnOk, OnCancel fOnCancel, std::optional<std::string> btnOK,
                      std::optional<std::string> btnCancell) {
    Fill(msg, showOk, showCancel, isModal, std::move(fOnOk), std::move(fOnCancel), btnOK, btnCancell);
    if (Title) Title->text(std::move(title));
    Present();
}

void ZWAlertBox::OnBtnClickOk() {
    // The callback may drop the other references to the box; this one keeps it alive until the
    // handler returns.
    Ref<ZWAlertBox> keep(this);
    // Hidden before the callback runs, so that a callback which shows this same box again leaves
    // it visible.
    sceneObject()->SetActive(false);
    if (onOk) {
        // Called through a copy, because a Show inside the callback assigns onOk while it is still
        // running.
        OnOk f = onOk; // the callback stays stored until the next Show
        f();
    }
}

void ZWAlertBox::OnBtnClickCancel() {
    Ref<ZWAlertBox> keep(this);
    sceneObject()->SetActive(false);
    if (onCancel) {
        OnCancel f = onCancel;
        f();
    }
}

void ZWAlertBox::OnBtnClickMask() {
    if (!_isModal) OnBtnClickCancel();
}

Ref<ZWWorkOrderAlertBox> ZWWorkOrderAlertBox::Instance() {
    return Shared(_instance, "ZWWorkOrderAlertBox");
}

void ZWWorkOrderAlertBox::Show(std::string msg, bool showOk, bool showCancel, bool isModal, OnOk fOnOk,
                               OnCancel fOnCancel, std::optional<std::string> btnOK,
                               std::optional<std::string> btnCancell) {
    Fill(msg, showOk, showCancel, isModal, std::move(fOnOk), std::move(fOnCancel), btnOK, btnCancell);
    Present();
}

// ---- ZWAlertMini ----

Ref<ZWAlertMini> ZWAlertMini::GetInstance() {
    return ZWAlert::InstantiateAlert<ZWAlertMini>("ZWAlertMini");
}

// Expects a toast fresh from GetInstance, which it places, adds to _instances and lets destroy
// itself after the fade. With settled older toasts at heights 280 and 200, they move to 360 and
// 280, which frees 200 for this one.
void ZWAlertMini::Show(std::string msg) {
    Ref<ZWAlertMini> self(this);
    transform()->localPosition({0, 200, 0});
    if (labelText) labelText->text(std::move(msg));
    // Iterates over a copy, so a change to _instances during the loop, such as the erase in
    // OnDisable, cannot invalidate the iteration.
    auto older = _instances;
    for (auto& m : older)
        if (m && m.Get() != this) {
            Vector3 p = m->transform()->localPosition();
            ShortcutExtensions::DOLocalMove(m->transform(), {p.x, p.y + 80, p.z}, 1.5f);
        }
    _instances.push_back(self);
    // Starts at half height and stretches to full height in 0.3 seconds.
    transform()->localScale({1, 0.5f, 1});
    ShortcutExtensions::DOScaleY(transform(), 1, 0.3f);
    ZWAnimFade::ShowFadeOut(
        sceneObject(),
        [self] {
            if (self) SceneObject::Destroy(Ref<Object>(self->sceneObject()));
        },
        3, 26);
}

// Takes the toast off the list when it is disabled, so later toasts no longer try to move it.
// Empty references go at the same time.
void ZWAlertMini::OnDisable() {
    std::erase_if(_instances, [this](const Ref<ZWAlertMini>& m) { return m.Get() == this || !m; });
}

// ---- ZWAlertWaitBox ----

Ref<ZWAlertWaitBox> ZWAlertWaitBox::GetInstance() {
    if (_instance && _instance->Owner() && !_instance->Owner()->IsDestroying()) return _instance;
    Log::Plain("实例化AlertWaitBox");
    return Shared(_instance, "ZWAlertWaitBox");
}

std::string ZWAlertWaitBox::ShowWithText(std::string text) {
    std::string uuid = NewUuid();
    Log::Plain("call Show ZWAlertWaitBox, uuid:" + uuid + ", text:" + text);
    // New holds go to the end, which is why back() in Hide is the newest text.
    _queueWaitUUID.emplace_back(uuid, text);
    sceneObject()->SetActive(true);
    if (tipsWaitText) tipsWaitText->text(text);
    return uuid;
}

void ZWAlertWaitBox::Hide(std::optional<std::string> uuid) {
    Log::Plain("call HideWaitBox, uuid:" + uuid.value_or(""));
    // Without a uuid no hold is released and the box stays as it is.
    if (!uuid) return;
    std::erase_if(_queueWaitUUID, [&](const AlertWaitData& d) { return d.uuid == *uuid; });
    if (_queueWaitUUID.empty()) {
        Log::Plain("实际隐藏AlertWaitBox!");
        sceneObject()->SetActive(false);
        return;
    }
    std::string line = "仍然存在的UUID:";
    for (const AlertWaitData& d : _queueWaitUUID) line += d.uuid + ":" + d.showText + ";";
    Log::Plain(line);
    // With "A" held first and "B" second, the box shows "B"; releasing B brings "A" back, while
    // releasing A leaves "B" in place.
    if (tipsWaitText) tipsWaitText->text(_queueWaitUUID.back().showText);
}

// Drops every caller's hold. A late Hide with one of the old uuids then matches nothing, so it
// cannot release a hold taken afterwards.
void ZWAlertWaitBox::ForceHide() {
    Log::Plain("call ForceHide");
    _queueWaitUUID.clear();
    sceneObject()->SetActive(false);
}

void ZWAlertWaitBox::OnFixedUpdate() {
    // At the default -5 degrees a full turn takes 72 fixed steps.
    if (rotateImage) rotateImage->transform()->Rotate({0, 0, _rotateSpeed});
    // Repeated each step, so the box also stays above siblings added after it was shown.
    transform()->SetAsLastSibling();
}

// ---- ZWAlertLoading ----

Ref<ZWAlertLoading> ZWAlertLoading::GetInstance() {
    return Shared(_instance, "ZWAlertLoading");
}

std::string ZWAlertLoading::Show(bool log) {
    std::string uuid = NewUuid();
    if (log) Log::Plain("call Show ZWAlertLoading, uuid:" + uuid);
    _dicWaitUUID[uuid] = uuid;
    sceneObject()->SetActive(true);
    if (loadingImg) loadingImg->sceneObject()->SetActive(true);
    return uuid;
}

// Unlike the wait box, a call without a uuid still goes on to the check below: it releases
// nothing, but hides the spinner if no hold is left. An unknown uuid acts the same way.
void ZWAlertLoading::Hide(std::optional<std::string> uuid, bool log) {
    if (log) Log::Plain("call Hide ZWAlertLoading, uuid:" + uuid.value_or(""));
    if (uuid) _dicWaitUUID.erase(*uuid);
    if (_dicWaitUUID.empty()) {
        Log::Plain("HideLoading: 持有的剩余UUID数量为0，实际销毁！");
        sceneObject()->SetActive(false);
        return;
    }
    std::string line = "HideLoading：持有的剩余UUID:";
    for (const auto& [key, value] : _dicWaitUUID) line += "\n" + key;
    Log::Plain(line);
}

void ZWAlertLoading::ForceHide() {
    Log::Plain("call ForceHide ZWAlertLoading");
    _dicWaitUUID.clear();
    sceneObject()->SetActive(false);
}

void ZWAlertLoading::OnFixedUpdate() {
    // About (0, 0, -1): the opposite way round the Z axis.
    if (loadingImg) loadingImg->Rotate({0, 0, -_rotateSpeed});
    transform()->SetAsLastSibling();
}
