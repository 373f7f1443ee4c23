#include "engine/platform/input/input.h"

#include "engine/base/error.h"
#include "engine/platform/device.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/time.h"

#include <algorithm>
#include <optional>

namespace Engine {

namespace {

struct Fed {
    enum class Kind {
        Press,
        Move,
        Release,
        Cancel,
        MouseMove,
        MouseDown,
        MouseUp,
        Text,
        KeyDown,
        KeyUp,
        Scroll,
        Gravity
    } kind;
    int id = 0;
    Vector2 position;
    std::string text;
    Vector3 value{};
};

struct State {
    std::vector<Touch> touches;
    std::vector<float> changed; // time of each touch's last change
    std::vector<Fed> queue;
    std::vector<Fed> taking;
    Vector2 mouse;
    bool buttons[3] = {}, down[3] = {}, up[3] = {};
    std::vector<KeyCode> keys, keysDown, keysUp;
    std::string typed;
    bool ime = false;
    bool hooked = false;
    float mouseX = 0, scroll = 0; // the axes of this frame
    std::optional<Vector3> gravity;
};

State& S() {
    static State s;
    return s;
}

void Hook() {
    State& s = S();
    if (s.hooked) return;
    s.hooked = true;
    FrameLoop::BeforeUpdate().Add([] { Input::BeginFrame(); });
}

void Feed(Fed f) {
    Hook();
    S().queue.push_back(std::move(f));
}

Touch* Find(int id) {
    for (auto& t : S().touches)
        if (t.fingerId == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
    return nullptr;
}

void ApplyPress(int id, Vector2 p, float now) {
    State& s = S();
    if (Touch* t = Find(id)) {
        t->deltaPosition = t->deltaPosition + (p - t->position);
        t->position = p;
        if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        return;
    }
    // A finger that ended in this very frame comes back as a new touch in the next one.
    for (auto& t : s.touches)
        if (t.fingerId == id) return void(s.taking.push_back({Fed::Kind::Press, id, p, {}}));
    Touch t;
    t.fingerId = id;
    t.position = t.rawPosition = p;
    t.phase = TouchPhase::Began;
    s.touches.push_back(t);
    s.changed.push_back(now);
}

void ApplyMove(int id, Vector2 p) {
    Touch* t = Find(id);
    if (!t) return;
    if (p == t->position) return;
    t->deltaPosition = t->deltaPosition + (p - t->position);
    t->position = p;
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void ApplyEnd(int id, Vector2 p, bool cancel, bool hasPosition) {
    Touch* t = Find(id);
    if (!t) return;
    if (hasPosition && p != t->position) {
        t->deltaPosition = t->deltaPosition + (p - t->position);
        t->position = p;
    }
    // A finger that began and lifted between two frames still shows Began once: it ends next frame.
    if (t->phase == TouchPhase::Began)
        S().taking.push_back({cancel ? Fed::Kind::Cancel : Fed::Kind::Release, id, t->position, {}});
    else
        t->phase = cancel ? TouchPhase::Canceled : TouchPhase::Ended;
}

} // namespace

void Input::BeginFrame() {
    State& s = S();
    const float now = Time::unscaledTime();
    // Last frame's ended fingers leave; the others settle.
    for (std::size_t i = 0; i < s.touches.size();) {
        Touch& t = s.touches[i];
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            s.touches.erase(s.touches.begin() + static_cast<std::ptrdiff_t>(i));
            s.changed.erase(s.changed.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
        ++i;
    }
    for (int b = 0; b < 3; ++b) s.down[b] = s.up[b] = false;
    s.keysDown.clear();
    s.keysUp.clear();
    s.typed.clear();
    s.scroll = 0;
    // The pointer's movement: moves count, a finger coming down elsewhere does not.
    float moved = 0;

    std::vector<Fed> queue;
    queue.swap(s.queue);
    // Events held back from the last frame (a press and release between two frames) go first.
    std::vector<Fed> held;
    held.swap(s.taking);
    queue.insert(queue.begin(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
    for (Fed& f : queue) {
        switch (f.kind) {
        case Fed::Kind::Press:
            ApplyPress(f.id, f.position, now);
            s.mouse = f.position;
            break;
        case Fed::Kind::Move:
            ApplyMove(f.id, f.position);
            moved += f.position.x - s.mouse.x;
            s.mouse = f.position;
            break;
        case Fed::Kind::Release:
            ApplyEnd(f.id, f.position, false, true);
            moved += f.position.x - s.mouse.x;
            s.mouse = f.position;
            break;
        case Fed::Kind::Cancel:
            ApplyEnd(f.id, {}, true, false);
            break;
        case Fed::Kind::MouseMove:
            moved += f.position.x - s.mouse.x;
            s.mouse = f.position;
            if (s.buttons[0]) ApplyMove(kMouseFinger, f.position);
            break;
        case Fed::Kind::MouseDown:
            s.mouse = f.position;
            if (f.id >= 0 && f.id < 3 && !s.buttons[f.id]) s.buttons[f.id] = s.down[f.id] = true;
            if (f.id == 0) ApplyPress(kMouseFinger, f.position, now);
            break;
        case Fed::Kind::MouseUp:
            s.mouse = f.position;
            if (f.id >= 0 && f.id < 3 && s.buttons[f.id]) s.buttons[f.id] = false, s.up[f.id] = true;
            if (f.id == 0) ApplyEnd(kMouseFinger, f.position, false, true);
            break;
        case Fed::Kind::Text:
            s.typed += f.text;
            break;
        case Fed::Kind::KeyDown: {
            auto k = static_cast<KeyCode>(f.id);
            if (std::find(s.keys.begin(), s.keys.end(), k) == s.keys.end()) s.keys.push_back(k);
            s.keysDown.push_back(k);
            break;
        }
        case Fed::Kind::KeyUp: {
            auto k = static_cast<KeyCode>(f.id);
            std::erase(s.keys, k);
            s.keysUp.push_back(k);
            break;
        }
        case Fed::Kind::Scroll:
            s.scroll += f.value.x * 0.1f;
            break;
        case Fed::Kind::Gravity:
            s.gravity = f.value;
            break;
        }
    }
    s.mouseX = moved * 0.1f;
    for (std::size_t i = 0; i < s.touches.size(); ++i) {
        Touch& t = s.touches[i];
        if (t.phase != TouchPhase::Stationary) {
            t.deltaTime = now - s.changed[i];
            s.changed[i] = now;
        }
    }
    if (!queue.empty()) {
        // Give the vector's storage back so that feeding allocates nothing in the steady state.
        queue.clear();
        if (s.queue.empty()) s.queue.swap(queue);
    }
}

void Input::EnsureHooked() {
    Hook();
}

void Input::Reset() {
    State& s = S();
    bool hooked = s.hooked;
    s = State();
    s.hooked = hooked;
}

int Input::touchCount() noexcept {
    return static_cast<int>(S().touches.size());
}
Touch Input::GetTouch(int index) {
    if (index < 0 || index >= touchCount())
        throw OutOfRangeError("GetTouch: index " + std::to_string(index) + " of " +
                              std::to_string(touchCount()) + " touches");
    return S().touches[static_cast<std::size_t>(index)];
}
std::vector<Touch> Input::touches() {
    return S().touches;
}
const std::vector<Touch>& Input::Touches() noexcept {
    return S().touches;
}
Vector2 Input::mousePosition() noexcept {
    return S().mouse;
}
bool Input::GetMouseButton(int b) noexcept {
    return b >= 0 && b < 3 && S().buttons[b];
}
bool Input::GetMouseButtonDown(int b) noexcept {
    return b >= 0 && b < 3 && S().down[b];
}
bool Input::GetMouseButtonUp(int b) noexcept {
    return b >= 0 && b < 3 && S().up[b];
}
float Input::GetAxis(const std::string& name) {
    if (name == "Mouse X") return S().mouseX;
    if (name == "Mouse ScrollWheel") return S().scroll;
    throw ArgumentError("GetAxis: there is no input axis named '" + name + "'");
}
Vector3 Input::gravity() noexcept {
    State& s = S();
    if (s.gravity) return *s.gravity;
    const DeviceGravity& g = DeviceProfile::Current().gravity;
    return {g.x, g.y, g.z};
}
bool Input::GetKey(KeyCode k) noexcept {
    const auto& v = S().keys;
    return std::find(v.begin(), v.end(), k) != v.end();
}
bool Input::GetKeyDown(KeyCode k) noexcept {
    const auto& v = S().keysDown;
    return std::find(v.begin(), v.end(), k) != v.end();
}
bool Input::GetKeyUp(KeyCode k) noexcept {
    const auto& v = S().keysUp;
    return std::find(v.begin(), v.end(), k) != v.end();
}
std::string Input::inputString() {
    return S().typed;
}
bool Input::imeRequested() noexcept {
    return S().ime;
}
void Input::imeRequested(bool on) noexcept {
    S().ime = on;
}

void Input::PressTouch(int id, Vector2 p) {
    Feed({Fed::Kind::Press, id, p, {}});
}
void Input::MoveTouch(int id, Vector2 p) {
    Feed({Fed::Kind::Move, id, p, {}});
}
void Input::ReleaseTouch(int id, Vector2 p) {
    Feed({Fed::Kind::Release, id, p, {}});
}
void Input::CancelTouch(int id) {
    Feed({Fed::Kind::Cancel, id, {}, {}});
}
void Input::MoveMouse(Vector2 p) {
    Feed({Fed::Kind::MouseMove, 0, p, {}});
}
void Input::PressMouse(int button, Vector2 p) {
    Feed({Fed::Kind::MouseDown, button, p, {}});
}
void Input::ReleaseMouse(int button, Vector2 p) {
    Feed({Fed::Kind::MouseUp, button, p, {}});
}
void Input::ScrollMouse(float notches) {
    Fed f{Fed::Kind::Scroll, 0, {}, {}};
    f.value.x = notches;
    Feed(std::move(f));
}
void Input::SetGravity(Vector3 g) {
    Fed f{Fed::Kind::Gravity, 0, {}, {}};
    f.value = g;
    Feed(std::move(f));
}
void Input::TypeText(std::string text) {
    Feed({Fed::Kind::Text, 0, {}, std::move(text)});
}
void Input::PressKey(KeyCode k) {
    Feed({Fed::Kind::KeyDown, static_cast<int>(k), {}, {}});
}
void Input::ReleaseKey(KeyCode k) {
    Feed({Fed::Kind::KeyUp, static_cast<int>(k), {}, {}});
}

} // namespace Engine
