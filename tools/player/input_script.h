// The timed input file of kalvet-player: what a finger and the phone would do, at set times.
//
// One event a line, "SECONDS EVENT [ARGUMENTS]", in order of time; '#' starts a comment:
//     0.5  focus false
//     0.6  pause true
//     1.0  pause false
//     1.2  lowmemory
//     2.0  touch 1 down 540 960      finger 1 comes down at (540, 960) screen pixels from the lower left
//     2.1  touch 1 move 540 1200
//     2.2  touch 1 up 540 1200
//     2.5  text 你好                 typed text (the rest of the line)
//     2.6  key Return                Backspace, Delete, Return, Escape, Tab, arrows, Home, End
//     2.7  scroll -2                 the mouse wheel turns two notches toward the user
//     2.8  gravity 1 0 0             the gyroscope's gravity (g, screen frame): here landscape right
//     3.0  quit
// Times are seconds of unscaled game time since start.
#pragma once
#include <string>
#include <vector>

namespace Player {

struct InputEvent {
    double time = 0;
    std::string kind; // focus, pause, lowmemory, touch, text, key, scroll, gravity, quit
    std::vector<std::string> args;
    int line = 0;
};

/// Reads and checks the file; throws Engine::ArgumentError naming file and line.
std::vector<InputEvent> LoadInputScript(const std::string& path);

/// Plays the events as the loop's unscaled clock reaches them.
class InputPlayer {
public:
    explicit InputPlayer(std::vector<InputEvent> events)
        : events_(std::move(events)) {}
    /// Called once per frame, before the updates.
    void Tick();

private:
    std::vector<InputEvent> events_;
    std::size_t next_ = 0;
};

} // namespace Player
