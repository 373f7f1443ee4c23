/*
 * Indexes a screen's objects by name, forwards its life events to optional callbacks, and offers
 * static layout, texture and fade helpers. The index is filled on creation from the stored list,
 * and the callbacks are dropped on destruction, after the last one has run. The helpers keep no
 * state except one temporary render texture, which all callers share: taking a new one gives the
 * previous one back.
 */
#include "ui/widgets/ui_base_tool.h"

#include "core/time/time_task_manager.h"
#include "engine/base/log.h"
#include "engine/ui/layout.h"
#include "resources/observer/resource_observer.h"

using namespace Engine;

ComponentInfo::ComponentInfo(std::string objName, std::string compName, std::string rename,
                             Ref<Component> component)
    : objName(std::move(objName))
    , compName(std::move(compName))
    , rename(std::move(rename))
    , component(std::move(component)) {}

Ref<ResourceObserver> UIBaseTool::ResourceObserver_() {
    // Searched for or added on the first call only; later calls return the kept observer.
    if (!m_resourceObserver) {
        m_resourceObserver = GetComponent<ResourceObserver>();
        if (!m_resourceObserver) m_resourceObserver = sceneObject()->AddComponent<ResourceObserver>();
    }
    return m_resourceObserver;
}

void UIBaseTool::OnCreate() {
    m_objects.clear();
    for (const auto& o : m_gameObjects) {
        if (!o) continue;
        // emplace keeps the entry that is already there. A list of A, B, A, C therefore ends with
        // A and B: the second A stops the loop and C is never reached.
        if (!m_objects.emplace(o->name(), o).second) {
            // The rest of the list is left out, as the screens' scripts have always seen it.
            Log::Error("UIBaseTool: a second object named \"" + o->name() + "\" on " + sceneObject()->name() +
                       "; the objects after it are not listed");
            break;
        }
    }
}

void UIBaseTool::OnUpdate() {
    if (m_onUpdate) m_onUpdate();
}
void UIBaseTool::OnEnable() {
    if (m_onEnable) m_onEnable();
}
void UIBaseTool::OnDisable() {
    if (m_onDisable) m_onDisable();
}
void UIBaseTool::OnDestroy() {
    // Cleared even when the callback throws, so that scripts captured by them are let go.
    struct Clear {
        UIBaseTool* t;
        ~Clear() { t->m_onUpdate = t->m_onEnable = t->m_onDisable = t->m_onDestroy = {}; }
    } clear{this};
    if (m_onDestroy) {
        // A copy is called, so that a callback that reassigns or clears m_onDestroy does not
        // destroy itself while it runs.
        auto onDestroy = m_onDestroy;
        onDestroy();
    }
}

Ref<RenderTexture> UIRefreshHelper::rt;

void UIRefreshHelper::ForceRebuildLayoutImmediate(const Ref<RectTransform>& rect, bool refreshChild) {
    if (!rect) return;
    if (refreshChild) {
        // A copy: a rebuild may reparent.
        auto children = rect->Children();
        for (const auto& child : children) {
            if (auto r = Cast<RectTransform>(child)) LayoutRebuilder::ForceRebuildLayoutImmediate(r);
        }
    }
    // Comes after the children, so that rect is laid out from their new sizes.
    LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
}

float UIRefreshHelper::GetTextPreferSize(const Ref<Text>& text, bool isWidth,
                                         std::optional<std::string> str) {
    // The new string stays on the text after measuring. The text must not be null.
    if (str) text->text(std::move(*str));
    return isWidth ? text->preferredWidth() : text->preferredHeight();
}

float UIRefreshHelper::GetTMPUGUIPreferSize(const Ref<DistanceFieldText>& tmp, bool isWidth,
                                            std::optional<std::string> str) {
    if (str) tmp->text(std::move(*str));
    Vector2 size = tmp->GetPreferredValues();
    return isWidth ? size.x : size.y;
}

void UIRefreshHelper::SetFitterFit(const Ref<RectTransform>& rect, bool isHorizontal, bool PreferredSize,
                                   float sizeValue) {
    if (!rect) return;
    auto fitter = rect->GetComponent<ContentSizeFitter>();
    if (!fitter) return;
    auto mode =
        PreferredSize ? ContentSizeFitter::FitMode::PreferredSize : ContentSizeFitter::FitMode::Unconstrained;
    if (isHorizontal)
        fitter->horizontalFit(mode);
    else
        fitter->verticalFit(mode);
    // The size is set after the fitter has let go of the axis; in preferred mode the fitter
    // determines it, so sizeValue is ignored.
    if (!PreferredSize)
        rect->SetSizeWithCurrentAnchors(
            isHorizontal ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, sizeValue);
    LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
}

Ref<RenderTexture> UIRefreshHelper::GetRenderTex(std::int32_t w, std::int32_t h) {
    // The texture handed out before goes back here, so a caller must not go on using it after
    // another call.
    ReleaseTemporaryRT();
    rt = RenderTexture::GetTemporary(w, h, 32, RenderTextureFormat::ARGB32);
    return rt;
}

void UIRefreshHelper::ReleaseTemporaryRT() {
    if (!rt) return;
    // The shared field is emptied before the release, so a repeated call finds nothing to give
    // back.
    auto held = std::move(rt);
    rt = {};
    RenderTexture::ReleaseTemporary(held);
}

void UIRefreshHelper::GrayToColor(const Ref<Image>& img, float fadeTime) {
    if (!img) return;
    Ref<Material> mat = img->material();
    if (!mat) return;
    // Shows full colour at once, and also keeps a zero fadeTime out of the division below.
    if (fadeTime <= 0) {
        mat->SetFloat("_Lerp", 1);
        return;
    }
    mat->SetFloat("_Lerp", 0);
    // Ticks of a thirtieth of a second; the value follows the time passed, so that it rises
    // linearly whatever the frame rate, and the end sets it to 1 exactly.
    constexpr float kTick = 1.0f / 30;
    // Held by shared pointer, so that copies of the tick callback add to the same total.
    auto elapsed = std::make_shared<float>(0.0f);
    Util::TimeTaskManager::Instance()->AddTask(
        [mat, elapsed, fadeTime] {
            *elapsed += kTick;
            // With a fadeTime of 0.5, the third tick has 0.1 s behind it and sets 0.2; the cap
            // holds the value at 1 should a tick overshoot.
            if (mat) mat->SetFloat("_Lerp", std::min(1.0f, *elapsed / fadeTime));
        },
        fadeTime, kTick,
        [mat] {
            if (mat) mat->SetFloat("_Lerp", 1);
        });
}

void UIRefreshHelper::SetLastSort(const Ref<Transform>& t) {
    if (t) t->SetAsLastSibling();
}
