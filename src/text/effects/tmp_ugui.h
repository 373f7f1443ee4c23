// TMPUGUI: the chat's distance-field text, with the two operations the chat list needs: its
// height before layout, and the side that a line of one's own or another's stands on.
// TMPClick: sends a tap on a link inside such a text to Lua, through
// UIEventMediator.OnClickTMPLinkAction (its own transform and the link's id).
//
//     UIEventMediator.OnClickTMPLinkAction = function(t, id) Chat:OpenLink(id) end
//     line:AddComponent(Native.TMPClick)                  -- on the object of the text
//
// Both belong to their object.
#pragma once
#include "engine/ui/distance_field_text.h"
#include "engine/ui/event_system.h"

class SCRIPT(Lua) TMPUGUI : public Engine::DistanceFieldText {
public:
    /// The preferred height at the rectangle's width, from the text as it stands.
    float GetPreferHeight();
    /// Middle line, on the left (code 4097) or on the right (4100).
    void ResetAlignment(bool left);
};

class SCRIPT(Lua) TMPClick : public Engine::UIBehaviour, public Engine::IPointerClickHandler {
public:
    /// The text whose links are watched; the distance-field text of its own object when unset.
    STORED() Engine::Ref<Engine::DistanceFieldText> tmpText;

    NOSCRIPT void OnPointerClick(const Engine::Ref<Engine::PointerEventData>& e) override;

protected:
    void OnCreate() override;
};
