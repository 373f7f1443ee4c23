/*
 * Gives the chat text its height and side, and passes taps on links to a callback.
 */
#include "text/effects/tmp_ugui.h"

#include "core/app/game_start.h"
#include "engine/graphics/camera.h"
#include "engine/ui/canvas.h"
#include "scripting/ui_events/ui_event_mediator.h"

float TMPUGUI::GetPreferHeight() {
    // The layout pass has to come first, since preferredHeight only reads what it computed.
    CalculateLayoutInputVertical();
    return preferredHeight();
}

void TMPUGUI::ResetAlignment(bool left) {
    alignment(left ? Engine::TextAlignmentOptions::MidlineLeft : Engine::TextAlignmentOptions::MidlineRight);
}

void TMPClick::OnCreate() {
    if (!tmpText) tmpText = GetComponent<Engine::DistanceFieldText>();
}

void TMPClick::OnPointerClick(const Engine::Ref<Engine::PointerEventData>& e) {
    // Looked up again here in case the text was added after OnCreate.
    if (!tmpText) tmpText = GetComponent<Engine::DistanceFieldText>();
    if (!tmpText || !e) return;
    // Seen through the game's main camera, unless the text's canvas lies over the screen.
    Engine::Ref<Engine::Camera> camera;
    // The camera stays empty for an overlay canvas, whose positions are already in screen space,
    // and also when no game instance or camera is there.
    Engine::Ref<Engine::Canvas> canvas = tmpText->canvas();
    if (canvas && canvas->rootCanvas()->renderMode() != Engine::RenderMode::ScreenSpaceOverlay)
        if (Engine::Ref<GameStart> game = GameStart::Instance())
            camera = Engine::Cast<Engine::Camera>(game->CameraMain());
    int link = tmpText->FindIntersectingLink(Engine::Vector3{e->position.x, e->position.y, 0}, camera);
    if (link < 0) return;
    std::string id = tmpText->GetLinkID(link);
    if (UIEventMediator::OnClickTMPLinkAction) UIEventMediator::OnClickTMPLinkAction(transform(), id);
}
