// ZWDebug: the hub's log. Lines are written at plain level whatever the debug switch says; hub
// callers start their texts with "【Yarlo】" themselves.
#pragma once
#include "engine/base/format.h"
#include "engine/base/html_color.h"
#include "engine/base/log.h"
#include "engine/math/color.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SCRIPT(JS) ZWDebug {
public:
    /// Writes the text form of every value, each followed by a tab, and returns the line.
    template <class... V>
    static std::string Log(const V&... values) {
        std::string line;
        (Append(line, values), ...);
        Engine::Log::Plain(line);
        return line;
    }

    /// The same for scripts: any values (none writes an empty field, an object its class).
    static std::string Log(VARIADIC std::vector<Engine::Value> values);

    /// Writes "<color=#RRGGBBAA>message</color>" with the colour's four bytes r, g, b, a.
    static void LogColor(std::string_view message, Engine::Color32 color) {
        Engine::Log::Plain(ColorLine(message, color.r, color.g, color.b, color.a));
    }

    /// The line LogColor writes.
    static std::string ColorLine(std::string_view message, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                 std::uint8_t a) {
        return "<color=#" + Engine::ToHtmlRGBA(r, g, b, a) + ">" + std::string(message) + "</color>";
    }

private:
    template <class V>
    static void Append(std::string& line, const V& value) {
        Engine::FormatTo(line, "{0}\t",
                         std::span<const Engine::FormatArg>(std::array{Engine::FormatArg(value)}));
    }
};
