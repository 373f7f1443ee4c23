// The framework's own templates, carried inside the library: the hub's scenes ("Yarlo",
// "YarloAppStart", "YarloDemoStart"), the alerts ("ZWAlertsPrefabs/ZWAlertBox", ...), the debug
// tools ("DebugPanel", "DebugLogCanvas", "URPRenderPipelineDebug", "RemoteDebugServer"), the
// colour picker ("ColorPicker") and the marquee banner ("MarqueePanel"). Their
// sources are the JSON files under content/templates, embedded at build time, so an app ships
// nothing to show them; an app that packs a template of the same name uses its own instead (the
// callers look at the app's packaged resources first).
//
//     if (Ref<Template> box = StockTemplates::Load("ZWAlertsPrefabs/ZWAlertBox"))
//         box->Instantiate(canvas->transform());
//
// The stock templates name the stock pictures and the default font with {"$asset": "..."}:
//
// | name                   | what                                                  |
// |------------------------|-------------------------------------------------------|
// | "Kalvet/UI/Rounded"    | DefaultControls::roundedSprite(): white, rounded, nine-sliced |
// | "Kalvet/UI/Knob"       | DefaultControls::knobSprite(): a white disc           |
// | "Kalvet/UI/Checkmark"  | DefaultControls::checkmarkSprite()                    |
// | "Kalvet/UI/Shadow"     | DefaultControls::shadowSprite(): a soft rounded shadow, nine-sliced |
// | "Kalvet/UI/Spinner"    | DefaultControls::spinnerSprite(): a ring with a gap   |
// | "Kalvet/Fonts/Default" | Font::Default()                                       |
//
// A template is read on first use and kept for the life of the process. Main thread only.
#pragma once
#include "engine/assets/template.h"
#include "engine/reflect/annotations.h"

#include <string>
#include <vector>

class SCRIPT() StockTemplates {
public:
    /// The stock template of that name; none for a name the framework does not ship.
    static Engine::Ref<Engine::Template> Load(std::string name);
    static bool Exists(std::string name);
    /// Every stock template's name, sorted.
    static std::vector<std::string> Names();
    /// Where the stock templates find what they name: the stock sprites, the default font and
    /// each other.
    NOSCRIPT static Engine::AssetLookup& Assets();
};
