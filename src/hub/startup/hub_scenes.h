// The hub's own scenes: "Yarlo", whose loading screen ZWStartLoading runs the start road, and
// the two launcher scenes "YarloAppStart" and "YarloDemoStart". They are stock templates
// (content/templates/*.scene.json, carried in the library), so that an app ships nothing to open
// the hub; an app that packs a template of the same name (resources/Yarlo.scene.json) uses its own.
//
// "Yarlo": a root "ZWGameRoot" with the hub camera "ZWCamera" (off until the scene is shown, with
// its audio listener) and the inactive event system "ZWEventSystem", and the canvas
// "ZWLoadingCanvas" holding the loading screen "ZWStartLoading" with every child the loading
// screen looks up by name. Sizes are for a portrait canvas scaled to 1080 x 1920.
// The launchers: a camera, an event system and a canvas (1920 x 1080) with "Content/Grid" and,
// for the demo, its buttons "Button1" to "Button7"; the launcher component sits on the canvas.
#pragma once
#include "engine/scene/scene.h"

#include <string>

namespace Yarlo {

/// Fills scene (made the active one for the call) with the hub scene of that name; false for a
/// name the hub does not know and the app does not pack.
bool BuildHubScene(const std::string& name, const Engine::Ref<Engine::Scene>& scene);

} // namespace Yarlo
