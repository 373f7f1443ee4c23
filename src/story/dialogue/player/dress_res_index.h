// DressResIndex: what a scene of the dress-design activity carries so that its scripts find the
// timelines that bring its part in and out, and the director that plays them. Data only.
//
//     local index = scene:GetComponent(Native.DressResIndex)
//     index.Director:Play(index.InTimeline)
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/timeline/playable_director.h"

class SCRIPT(Lua) DressResIndex final : public Engine::Component {
public:
    enum class SCRIPT(Lua) DressResType { Scene = 0, Background = 1, Foreground = 2, Dress = 3 };

    STORED() DressResType ResType = DressResType::Scene;
    /// Played as the part leaves.
    STORED() Engine::Ref<Engine::TimelineAsset> OutTimeline;
    /// Played as the part enters.
    STORED() Engine::Ref<Engine::TimelineAsset> InTimeline;
    STORED() Engine::Ref<Engine::PlayableDirector> Director;
};
