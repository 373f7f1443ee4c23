/*
 * Turns the player's argument list into an Options value in a single left-to-right pass. Options
 * that take a number go through small parsers that check syntax and range together, while file and
 * folder names are stored without a look at the disk. The first bad argument ends the pass with an
 * ArgumentError, so a caller gets either a complete Options or none.
 */
#include "player_options.h"

#include "engine/base/error.h"

#include <charconv>
#include <cmath>

namespace Player {

namespace {
using Engine::ArgumentError;

std::int64_t ParseCount(const std::string& option, const std::string& text) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Comparing end with the end of the text rejects trailing characters, as in "12x". Zero is
    // refused too, so the "until the app quits" default of frames comes only from leaving the
    // option out.
    if (ec != std::errc() || end != text.data() + text.size() || v <= 0)
        throw ArgumentError(option + " takes a positive whole number, not '" + text + "'");
    return v;
}

float ParseSeconds(const std::string& option, const std::string& text) {
    float v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars accepts "nan", and NaN passes both range comparisons, so isfinite has to catch
    // it.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v <= 0 || v > 10)
        throw ArgumentError(option + " takes seconds above 0 and at most 10, not '" + text + "'");
    return v;
}

void ParseSize(const std::string& text, Options& o) {
    // Splits at the first 'x': "1x2x3" leaves "2x3" as the height, which ParseCount rejects.
    auto x = text.find('x');
    if (x == std::string::npos) throw ArgumentError("--size takes WIDTHxHEIGHT, not '" + text + "'");
    auto w = ParseCount("--size", text.substr(0, x));
    auto h = ParseCount("--size", text.substr(x + 1));
    // Must precede the casts, as the 64-bit counts may not fit an int.
    if (w > 16384 || h > 16384) throw ArgumentError("--size is at most 16384x16384");
    o.width = static_cast<int>(w);
    o.height = static_cast<int>(h);
}
} // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size() || args[i + 1].empty()) throw ArgumentError(a + " needs a value");
            // Moves i onto the value, so the loop's own increment then steps past it; a still
            // refers to the option's name.
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--data") {
            o.data = value();
        } else if (a == "--size") {
            ParseSize(value(), o);
        } else if (a == "--frames") {
            o.frames = ParseCount(a, value());
        } else if (a == "--step") {
            o.step = ParseSeconds(a, value());
        } else if (a == "--device") {
            o.device = value();
        } else if (a == "--input") {
            o.input = value();
        } else if (a == "--screenshot") {
            o.screenshot = value();
        } else if (a == "--stage-shots") {
            o.stageShots = value();
        } else if (a == "--frame-times") {
            o.frameTimes = true;
        } else if (a.starts_with("-")) {
            // Has to follow the known options, since they start with a dash too.
            throw ArgumentError("unknown option '" + a + "'");
        } else if (o.app.empty()) {
            o.app = a;
        } else {
            throw ArgumentError("one app only: '" + o.app + "' and '" + a + "'");
        }
    }
    // Help lifts only the need for an app; a bad argument beside it still throws.
    if (!o.help && o.app.empty()) throw ArgumentError("no app folder given");
    return o;
}

const char* Usage() {
    return "usage: kalvet-player APP [--data DIR] [--headless] [--size WxH] [--frames N] [--step SECONDS]\n"
           "                     [--device FILE] [--input FILE] [--screenshot FILE] [--stage-shots DIR]\n"
           "                     [--frame-times]\n";
}

} // namespace Player
