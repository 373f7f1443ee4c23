// Any text parses as markup without failing; the characters account for every UTF-16 unit of
// the text; laying it out (wrapped, cut, measured) gives one quad per unit.
#include "engine/base/text.h"
#include "engine/ui/markup.h"
#include "engine/ui/text_generator.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Engine::MarkupChar> chars;
    for (bool rich : {true, false}) {
        Engine::Markup::Parse(text, rich, chars);
        std::size_t units = 0;
        for (const auto& c : chars) {
            if (c.units != (c.codePoint > 0xFFFF ? 2 : 1)) std::abort();
            if (!rich && c.tag) std::abort();
            units += c.units;
        }
        if (units != Engine::Utf16Length(text)) std::abort();
    }
    static Engine::Ref<Engine::TextGenerator> gen = Engine::MakeRef<Engine::TextGenerator>();
    Engine::TextGenerationSettings s;
    s.generationExtents = {static_cast<float>(size % 300), static_cast<float>(size % 97)};
    s.fontSize = 32;
    s.verticalOverflow = Engine::VerticalWrapMode::Overflow;
    gen->Populate(text, s);
    if (gen->vertexCount() != gen->characterCount() * 4) std::abort();
    (void)gen->GetPreferredWidth(text, s);
    (void)gen->GetPreferredHeight(text, s);
    return 0;
}
