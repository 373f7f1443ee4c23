/*
 * Serves templates embedded as pairs of name and text, through one in-memory asset store that is
 * filled on first use. Exists and Names read the embedded table directly. Load checks that table
 * and then hands the store to the template loader, so that the pictures, the font and the other
 * templates a template names are looked up in the same place.
 */
#include "ui/widgets/stock_templates.h"

#include "engine/ui/default_controls.h"
#include "engine/ui/font.h"

#include <algorithm>
#include <string_view>

namespace StockContent {
struct EmbeddedText {
    const char* name;
    const char* text;
};
extern const EmbeddedText kStockTemplates[];
extern const int kStockTemplates_count;
} // namespace StockContent

using namespace Engine;

namespace {

MemoryAssets& Stock() {
    // Never deleted, so the reference that Assets hands out stays valid until the process ends.
    static MemoryAssets* assets = [] {
        auto* a = new MemoryAssets();
        a->AddAsset("Kalvet/UI/Rounded", DefaultControls::roundedSprite());
        a->AddAsset("Kalvet/UI/Knob", DefaultControls::knobSprite());
        a->AddAsset("Kalvet/UI/Checkmark", DefaultControls::checkmarkSprite());
        a->AddAsset("Kalvet/UI/Shadow", DefaultControls::shadowSprite());
        a->AddAsset("Kalvet/UI/Spinner", DefaultControls::spinnerSprite());
        a->AddAsset("Kalvet/Fonts/Default", Font::Default());
        for (int i = 0; i < StockContent::kStockTemplates_count; ++i)
            a->AddText(StockContent::kStockTemplates[i].name, StockContent::kStockTemplates[i].text);
        return a;
    }();
    return *assets;
}

} // namespace

bool StockTemplates::Exists(std::string name) {
    for (int i = 0; i < StockContent::kStockTemplates_count; ++i)
        if (name == StockContent::kStockTemplates[i].name) return true;
    return false;
}

Ref<Template> StockTemplates::Load(std::string name) {
    // The store also holds pictures and a font; this check keeps their names from being loaded as
    // templates.
    if (!Exists(name)) return nullptr;
    return Template::Load(name, Stock());
}

std::vector<std::string> StockTemplates::Names() {
    std::vector<std::string> names;
    for (int i = 0; i < StockContent::kStockTemplates_count; ++i)
        names.emplace_back(StockContent::kStockTemplates[i].name);
    std::sort(names.begin(), names.end());
    return names;
}

AssetLookup& StockTemplates::Assets() {
    return Stock();
}
