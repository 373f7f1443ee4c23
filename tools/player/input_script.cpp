#include "input_script.h"

#include "engine/base/error.h"
#include "engine/platform/input/input.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/time.h"

#include <fstream>
#include <sstream>

namespace Player {

namespace {
Engine::KeyCode KeyNamed(const std::string& n) {
    using K = Engine::KeyCode;
    static const std::pair<const char*, K> names[] = {{"Backspace", K::Backspace},
                                                      {"Delete", K::Delete},
                                                      {"Return", K::Return},
                                                      {"Escape", K::Escape},
                                                      {"Tab", K::Tab},
                                                      {"UpArrow", K::UpArrow},
                                                      {"DownArrow", K::DownArrow},
                                                      {"LeftArrow", K::LeftArrow},
                                                      {"RightArrow", K::RightArrow},
                                                      {"Home", K::Home},
                                                      {"End", K::End}};
    for (auto& [name, key] : names)
        if (n == name) return key;
    return K::None;
}
bool ParseNumber(const std::string& s, float& out) {
    try {
        std::size_t used = 0;
        out = std::stof(s, &used);
        return used == s.size();
    } catch (const std::exception&) {
        return false;
    }
}
bool ParseBool(const std::string& s, bool& out) {
    if (s == "true") return out = true, true;
    if (s == "false") return out = false, true;
    return false;
}
} // namespace

std::vector<InputEvent> LoadInputScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw Engine::ArgumentError("cannot read the input file '" + path + "'");
    std::vector<InputEvent> events;
    std::string line;
    int number = 0;
    double last = 0;
    while (std::getline(in, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        InputEvent e;
        e.line = number;
        std::string time;
        if (!(words >> time)) continue;
        auto where = [&] { return path + ":" + std::to_string(number) + ": "; };
        try {
            std::size_t used = 0;
            e.time = std::stod(time, &used);
            if (used != time.size() || e.time < 0) throw std::invalid_argument(time);
        } catch (const std::exception&) {
            throw Engine::ArgumentError(where() + "'" + time + "' is not a time in seconds");
        }
        if (e.time < last) throw Engine::ArgumentError(where() + "events must be in order of time");
        last = e.time;
        if (!(words >> e.kind)) throw Engine::ArgumentError(where() + "no event after the time");
        for (std::string w; words >> w;) e.args.push_back(w);
        bool b = false;
        if (e.kind == "focus" || e.kind == "pause") {
            if (e.args.size() != 1 || !ParseBool(e.args[0], b))
                throw Engine::ArgumentError(where() + e.kind + " takes true or false");
        } else if (e.kind == "touch") {
            float id = 0, x = 0, y = 0;
            if (e.args.size() != 4 || !ParseNumber(e.args[0], id) ||
                (e.args[1] != "down" && e.args[1] != "move" && e.args[1] != "up") ||
                !ParseNumber(e.args[2], x) || !ParseNumber(e.args[3], y))
                throw Engine::ArgumentError(where() + "touch takes a finger, down, move or up, and x y");
        } else if (e.kind == "text") {
            // The rest of the line as it stands, spaces included.
            auto at = line.find("text");
            e.args = {at + 5 <= line.size() ? line.substr(at + 5) : std::string()};
        } else if (e.kind == "key") {
            if (e.args.size() != 1 || KeyNamed(e.args[0]) == Engine::KeyCode::None)
                throw Engine::ArgumentError(
                    where() +
                    "key takes one of Backspace, Delete, Return, Escape, Tab, the arrows, Home, End");
        } else if (e.kind == "scroll") {
            float notches = 0;
            if (e.args.size() != 1 || !ParseNumber(e.args[0], notches))
                throw Engine::ArgumentError(where() + "scroll takes a number of notches");
        } else if (e.kind == "gravity") {
            float v = 0;
            if (e.args.size() != 3 || !ParseNumber(e.args[0], v) || !ParseNumber(e.args[1], v) ||
                !ParseNumber(e.args[2], v))
                throw Engine::ArgumentError(where() + "gravity takes x y z");
        } else if (e.kind == "lowmemory" || e.kind == "quit") {
            if (!e.args.empty()) throw Engine::ArgumentError(where() + e.kind + " takes no arguments");
        } else {
            throw Engine::ArgumentError(where() + "unknown event '" + e.kind + "'");
        }
        events.push_back(std::move(e));
    }
    return events;
}

void InputPlayer::Tick() {
    const double now = Engine::Time::unscaledTime();
    while (next_ < events_.size() && events_[next_].time <= now) {
        const InputEvent& e = events_[next_++];
        if (e.kind == "focus")
            Engine::Application::SendFocus(e.args[0] == "true");
        else if (e.kind == "pause")
            Engine::Application::SendPause(e.args[0] == "true");
        else if (e.kind == "lowmemory")
            Engine::Application::SendLowMemory();
        else if (e.kind == "quit")
            Engine::FrameLoop::Quit();
        else if (e.kind == "touch") {
            int id = static_cast<int>(std::stof(e.args[0]));
            Engine::Vector2 p{std::stof(e.args[2]), std::stof(e.args[3])};
            if (e.args[1] == "down")
                Engine::Input::PressTouch(id, p);
            else if (e.args[1] == "move")
                Engine::Input::MoveTouch(id, p);
            else
                Engine::Input::ReleaseTouch(id, p);
        } else if (e.kind == "text") {
            Engine::Input::TypeText(e.args[0]);
        } else if (e.kind == "key") {
            Engine::Input::PressKey(KeyNamed(e.args[0]));
            Engine::Input::ReleaseKey(KeyNamed(e.args[0]));
        } else if (e.kind == "scroll") {
            Engine::Input::ScrollMouse(std::stof(e.args[0]));
        } else if (e.kind == "gravity") {
            Engine::Input::SetGravity({std::stof(e.args[0]), std::stof(e.args[1]), std::stof(e.args[2])});
        }
    }
}

} // namespace Player
