// The options of kalvet-player.
//
//   kalvet-player APP [--data DIR] [--headless] [--size WxH] [--frames N] [--step SECONDS]
//                     [--device FILE] [--input FILE] [--screenshot FILE] [--stage-shots DIR]
//                     [--frame-times]
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Player {

struct Options {
    std::string app;  // the app folder (holds app.json)
    std::string data; // persistent data folder; empty: the default for the app
    bool headless = false;
    int width = 1080, height = 1920;
    std::int64_t frames = 0; // 0: until the app quits
    float step = 0;          // fixed frame time; 0: the real clock
    std::string device;      // device profile file
    std::string input;       // timed input file
    std::string screenshot;  // PNG written after the last frame
    std::string stageShots;  // folder of PNGs: the frame of each logged "...: stage NAME" line
    bool frameTimes = false; // at the end, one line of how long the frames took (without waits)
    bool help = false;
};

/// Parses the command line (without the program name). Throws Engine::ArgumentError with a
/// one-line reason for anything it cannot use.
Options ParseOptions(const std::vector<std::string>& args);

const char* Usage();

} // namespace Player
