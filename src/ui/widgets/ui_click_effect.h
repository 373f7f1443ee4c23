// UIClickEffect: touch feedback for the whole host UI. Where the first finger lifts, the holder
// object (clickEffect) is shown for `lenght` seconds, on the host's main canvas, and restarted
// for each lift; the effect inside it is the template EffectPrefab, instantiated under the holder
// on the first touch that finds it in the asset list.
//
// A touch that the host's canvas cannot take (no application root) shows nothing. Main thread
// only; it lives with its object.
#pragma once
#include "engine/math/vector.h"
#include "engine/scene/component.h"

#include <string>

class SCRIPT() UIClickEffect final : public Engine::Component {
public:
    /// The holder shown at the touch point.
    STORED() Engine::Ref<Engine::SceneObject> clickEffect;
    /// The asset name of the effect's template.
    STORED() std::string EffectPrefab;
    /// Seconds the effect stays shown.
    STORED() float lenght = 1.2f;
    bool isLoadedEffect = false;
    bool isEffectShow = false;
    float curTime = 0;
    Engine::Ref<Engine::Transform> clickEffectTrans;

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    void ShowAt(Engine::Vector2 screenPosition);
    void LoadEffect();
};
