/*
 * Reads device insets and sizes rectangles to their canvas. The background adapter measures the
 * canvas above it and watches it for changes, while FullScreen and ScreenFitCtrl take the host
 * canvas from GameStart, or 1080 x 1920 without one. The notch helpers work from the shared
 * AppConst values. Sizes are read in the creation or start hooks and applied later from the stored
 * values.
 */
#include "ui/adapt/screen_fit.h"

#include "core/app/game_start.h"
#include "engine/base/log.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/scene/scene_object.h"

#include <cmath>

using namespace Engine;

void ZWNotchScreenAdapt::Init() {
    try {
        JavaBridge& java = JavaBridge::Current();
        isAndroid = true;
        APILevel = java.GetStatic(java.FindClass("android.os.Build$VERSION"), "SDK_INT").AsInt();
        // getRootWindowInsets exists from API level 23 on; below it the inset lists keep their
        // four zeros.
        if (APILevel < 23) return;
        JavaRef activity = java.CurrentActivity();
        JavaRef window = java.Call(activity, "getWindow", {}).AsObject();
        JavaRef decor = java.Call(window, "getDecorView", {}).AsObject();
        JavaRef insets = java.Call(decor, "getRootWindowInsets", {}).AsObject();
        auto read = [&](const JavaRef& from, const char* prefix, std::vector<std::int32_t>& into) {
            const char* sides[4] = {"Bottom", "Left", "Right", "Top"};
            into.resize(4);
            for (int i = 0; i < 4; ++i) into[i] = java.Call(from, std::string(prefix) + sides[i], {}).AsInt();
        };
        // Display cutouts came with API level 28. Older levels fill only the stable and system
        // insets, newer ones only the safe insets.
        if (APILevel < 28) {
            read(insets, "getStableInset", stableInsets);
            read(insets, "getSystemWindowInset", systemInsets);
            return;
        }
        JavaValue cutout = java.Call(insets, "getDisplayCutout", {});
        // Android returns null when there is no cutout; hasDisplayCutout then stays false and
        // safeInsets stays zero.
        if (!cutout.IsNull()) {
            hasDisplayCutout = true;
            read(cutout.AsObject(), "getSafeInset", safeInsets);
        }
        JavaRef attributes = java.Call(window, "getAttributes", {}).AsObject();
        layoutInDisplayCutoutMode = java.Get(attributes, "layoutInDisplayCutoutMode").AsInt();
    } catch (const Engine::Error& e) {
        Log::Error(std::string("ZWNotchScreenAdapt.Init: ") + e.what());
    }
}

void ZWBGScaleAdapter::OnStart() {
    if (auto* rt = RawRect()) {
        Vector2 size = rt->sizeDelta();
        // A zero side would leave no aspect to scale by, so the default picture size steps in.
        textureOriginSize = size.x == 0 || size.y == 0 ? Vector2(860, 1386) : size;
    }
    Scaler();
}

void ZWBGScaleAdapter::OnUpdate() {
    if (!_canvasScaler) return;
    auto canvasRect = Cast<RectTransform>(_canvasScaler->transform());
    // The stored size starts at -1 x -1, which no laid-out canvas has. Comparing with it keeps the
    // layout from being redone every frame.
    if (canvasRect && Vector2(canvasRect->rect().width, canvasRect->rect().height) != lastCanvasSize_)
        Scaler();
}

void ZWBGScaleAdapter::UpdateSize(float width, float height) {
    textureOriginSize = {width, height};
    Scaler();
}

void ZWBGScaleAdapter::Scaler() {
    auto* rt = RawRect();
    if (!rt) return;
    _canvasScaler = sceneObject()->GetComponentInParent<CanvasScaler>();
    if (!_canvasScaler) return;
    auto canvasRect = Cast<RectTransform>(_canvasScaler->transform());
    if (!canvasRect) return;
    _lastMatchVal = _canvasScaler->matchWidthOrHeight();
    float cw = canvasRect->rect().width, ch = canvasRect->rect().height;
    // Stored before the size check below, so an unusable canvas size is not tried again until it
    // changes.
    lastCanvasSize_ = {cw, ch};
    float tw = textureOriginSize.x, th = textureOriginSize.y;
    if (tw <= 0 || th <= 0 || cw <= 0 || ch <= 0) return;
    float width, height;
    // A picture wider in aspect than the canvas takes its height and overflows sideways. An 860 x
    // 1386 picture (0.62) on 1080 x 1920 (0.56) becomes 1192 x 1920; otherwise the width fits and
    // the height overflows.
    if (tw / th > cw / ch) {
        height = std::ceil(ch);
        width = std::ceil(tw * height / th);
    } else {
        width = std::ceil(cw);
        height = std::ceil(th * width / tw);
    }
    // Scaled by the aspect: 100 extra units add 100 to the height and about 62 to the width of an
    // 860 x 1386 picture.
    float extra = static_cast<float>(extraSize);
    rt->sizeDelta({width + tw / th * extra, height + extra});
}

namespace {
Vector2 HostCanvasSize() {
    if (auto start = GameStart::Instance(); start && start->canvasRect) return start->canvasRect->sizeDelta();
    return {1080, 1920};
}
} // namespace

void FullScreen::OnCreate() {
    m_rect = Cast<RectTransform>(transform());
    if (m_rect) {
        m_width = m_rect->sizeDelta().x;
        m_height = m_rect->sizeDelta().y;
    }
}

void FullScreen::OnEnable() {
    // Both sides serve as divisors below, so a rectangle stored without a positive size is left
    // alone.
    if (!m_rect || m_width <= 0 || m_height <= 0) return;
    Vector2 c = HostCanvasSize();
    auto byWidth = [&] { m_rect->sizeDelta({c.x, c.x / m_width * m_height}); };
    auto byHeight = [&] { m_rect->sizeDelta({c.y * m_width / m_height, c.y}); };
    switch (m_enum) {
    case UseType::Width:
        byWidth();
        break;
    case UseType::Height:
        byHeight();
        break;
    case UseType::FullScreen:
        // Taller in aspect than the canvas means fitting the width covers it. A 1000 x 1000
        // picture on 1080 x 1920 is not taller, so it goes by height and becomes 1920 x 1920.
        if (c.x > 0 && m_height / m_width > c.y / c.x)
            byWidth();
        else
            byHeight();
        break;
    }
}

void ScreenFitCtrl::OnCreate() {
    // Taken from the height alone and only once: a host 2400 high gives 1.25, and SetBG then makes
    // 1350 x 2400.
    ratio = HostCanvasSize().y / ComHight;
}

void ScreenFitCtrl::SetBG(bool withoutFix) {
    for (const auto& rect : BGRects) {
        if (!rect) continue;
        // With both anchors on one point, sizeDelta is the real size and not a difference to the
        // parent.
        rect->anchorMin({0.5f, 0.5f});
        rect->anchorMax({0.5f, 0.5f});
        rect->sizeDelta({ComWidth * ratio, ratio * ComHight});
        // withoutFix drops only this shift; the size above is set either way.
        if (AppConst::isFringe && !withoutFix) {
            if (AppConst::fh <= 0) AppConst::fringeHight(100);
            Vector3 p = rect->localPosition();
            // Each call moves it again, as the screens have always been laid out.
            rect->localPosition({p.x, p.y + AppConst::fh * 0.5f, p.z});
        }
    }
}

void UIScreenFringeHight::OnStart() {
    m_rectTransform = Cast<RectTransform>(transform());
    SetOff();
}

// Sets offsets but not anchors, so it fills the parent only where the anchors are stretched.
// AppConst::fh is read at the call, so a later change needs another call.
void UIScreenFringeHight::SetOff() {
    if (!m_rectTransform) return;
    m_rectTransform->offsetMin({0, 0});
    m_rectTransform->offsetMax({0, AppConst::fh});
}

void ZWScreenAdapter::OnCreate() {
    auto* rt = RawRect();
    if (!rt) return;
    initialSizeDelta = {rt->sizeDelta().x, rt->sizeDelta().y, 0};
    initialOffsetMax = {rt->offsetMax().x, rt->offsetMax().y, 0};
    rt->offsetMax({rt->offsetMax().x, initialOffsetMax.y});
    // Only with coinciding anchors is sizeDelta the rectangle's own size; stretched rectangles
    // keep what the offsets give.
    if (rt->anchorMin() == rt->anchorMax()) rt->sizeDelta({initialSizeDelta.x, initialSizeDelta.y});
}
