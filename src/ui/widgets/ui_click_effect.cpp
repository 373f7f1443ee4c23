#include "ui/widgets/ui_click_effect.h"

#include "core/app/game_start.h"
#include "engine/platform/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/rect_transform.h"
#include "resources/asset/asset_info.h"
#include "resources/asset/resource_manager.h"

using namespace Engine;

void UIClickEffect::OnStart() {
    if (!clickEffect) return;
    clickEffectTrans = clickEffect->transform();
    clickEffect->SetActive(false);
}

void UIClickEffect::OnUpdate() {
    if (Input::touchCount() >= 1) {
        const Touch t = Input::GetTouch(0);
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) ShowAt(t.position);
    }
    if (!isEffectShow) return;
    if (curTime < lenght) {
        curTime += Time::deltaTime();
        return;
    }
    if (clickEffect) clickEffect->SetActive(false);
    isEffectShow = false;
    curTime = 0;
}

void UIClickEffect::ShowAt(Vector2 screenPosition) {
    auto root = ::GameStart::Instance();
    Ref<RectTransform> canvas = root ? root->canvasRect : nullptr;
    if (!canvas || !clickEffect) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *canvas, screenPosition, RectTransformUtility::CameraOf(*canvas), local))
        return;
    clickEffectTrans = clickEffect->transform();
    clickEffectTrans->position(canvas->TransformPoint({local.x, local.y, 0}));
    // Off and on again, so that whatever plays in it starts over.
    clickEffect->SetActive(false);
    clickEffect->SetActive(true);
    isEffectShow = true;
    curTime = 0;
    if (!isLoadedEffect) LoadEffect();
}

void UIClickEffect::LoadEffect() {
    try {
        if (!Util::Resource::AssetInfoStorage::Instance()->FindAssetBundleInfo(EffectPrefab)) return;
    } catch (const std::exception&) {
        return; // no asset list yet: the next touch tries again
    }
    // Counted as loaded from here on: a template that then fails to load is not asked for again.
    isLoadedEffect = true;
    Util::Resource::ResourceHelper::LoadGameObjectAsync(EffectPrefab, nullptr, nullptr, clickEffectTrans,
                                                        false);
}
