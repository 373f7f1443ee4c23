// ZWDebug: the hub's log. Lines are written at plain level whatever the debug switch says; hub
// callers start their texts with "【Yarlo】" themselves.
#pragma once
#include "engine/base/log.h"

#include <cstdint>
#include <fmt/format.h>
#include <string>
#include <string_view>
#include <type_traits>

class ZWDebug {
public:
    /// Writes the text form of every value, each followed by a tab, and returns the line.
    template <class... V>
    static std::string Log(const V&... values) {
        std::string line;
        (Append(line, values), ...);
        Engine::Log::Plain(line);
        return line;
    }

    /// Writes "<color=#RRGGBBAA>message</color>"; color is any colour of four bytes r, g, b, a.
    template <class C>
        requires requires(const C& c) { c.r, c.g, c.b, c.a; }
    static void LogColor(std::string_view message, const C& color) {
        Engine::Log::Plain(ColorLine(message, static_cast<std::uint8_t>(color.r),
                                     static_cast<std::uint8_t>(color.g), static_cast<std::uint8_t>(color.b),
                                     static_cast<std::uint8_t>(color.a)));
    }

    /// The line LogColor writes.
    static std::string ColorLine(std::string_view message, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                 std::uint8_t a) {
        return fmt::format("<color=#{:02X}{:02X}{:02X}{:02X}>{}</color>", r, g, b, a, message);
    }

private:
    template <class V>
    static void Append(std::string& line, const V& value) {
        if constexpr (std::is_same_v<V, bool>) {
            line += value ? "True" : "False";
        } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
            if constexpr (std::is_pointer_v<V>) {
                if (value) line += value; // a null text writes nothing
            } else {
                line += std::string_view(value);
            }
        } else
            line += fmt::format("{}", value);
        line += '\t';
    }
};
