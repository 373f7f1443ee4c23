/*
 * Controls the look of Android's status and navigation bars. The setters go through Change, which
 * stores the wish in one shared State and then recomputes the window flags and system UI bits from
 * scratch. Values that differ from the last ones sent are posted to the Android UI thread, where
 * the window is changed. The getters answer from State and do not ask the window.
 */
#include "hub/sdk/zw_application_chrome.h"

#include "engine/platform/java/java_bridge.h"
#include "engine/platform/services/handheld.h"

namespace {

using C = ZWApplicationChrome;

// Holds the requested looks, the remembered translucency of each bar and the last flag values sent
// to the window. The sent values start at 0, so a first result of 0 posts nothing.
struct State {
    C::States status = C::States::Unknown, navigation = C::States::Unknown;
    bool dimmed = false;
    std::uint32_t statusColor = C::DEFAULT_BACKGROUND_COLOR, navigationColor = C::DEFAULT_BACKGROUND_COLOR;
    bool isStatusBarTranslucent = false, isNavigationBarTranslucent = false;
    std::int32_t flagsValue = 0, systemUiVisibilityValue = 0;
    bool applied = false;
};

State& S() {
    // Allocated once and never freed, so it stays usable while other static objects are destroyed
    // at exit.
    static State& s = *new State();
    return s;
}

// Each call runs on the Android UI thread, through the activity.
void OnUiThread(std::function<void(Engine::JavaBridge&, const Engine::JavaRef&)> work) {
    // The runnable may run after this function has returned, so it holds its own copies of the
    // bridge, the activity and the work.
    auto bridge = Engine::JavaBridge::CurrentShared();
    Engine::JavaRef activity = bridge->CurrentActivity();
    bridge->Call(activity, "runOnUiThread",
                 {bridge->MakeRunnable([bridge, activity, work] { work(*bridge, activity); })});
}

void ApplyStates();
void ApplyColors();

void FirstUse() {
    State& s = S();
    if (s.applied) return;
    // Until the first setter call nothing has been sent. With default values ApplyStates then
    // finds both results 0 and posts nothing, while ApplyColors posts the default colours.
    s.applied = true;
    ApplyStates();
    ApplyColors();
}

void ApplyStates() {
    State& s = S();
    // Android draws custom bar colours only with this flag, so one non-default colour is enough to
    // request it for the window.
    std::int32_t flags =
        (s.statusColor != C::DEFAULT_BACKGROUND_COLOR || s.navigationColor != C::DEFAULT_BACKGROUND_COLOR)
            ? C::WINDOW_FLAG_DRAWS_SYSTEM_BAR_BACKGROUNDS
            : 0;
    std::int32_t bits = s.dimmed ? C::VIEW_SYSTEM_UI_FLAG_LOW_PROFILE : 0;
    switch (s.status) {
    case C::States::Visible:
        s.isStatusBarTranslucent = false;
        flags |= C::WINDOW_FLAG_FORCE_NOT_FULLSCREEN;
        break;
    case C::States::VisibleOverContent:
        s.isStatusBarTranslucent = false;
        flags |= C::WINDOW_FLAG_FORCE_NOT_FULLSCREEN | C::WINDOW_FLAG_LAYOUT_IN_SCREEN;
        bits |= C::VIEW_SYSTEM_UI_FLAG_LAYOUT_FULLSCREEN;
        break;
    case C::States::TranslucentOverContent:
        s.isStatusBarTranslucent = true;
        flags |= C::WINDOW_FLAG_FORCE_NOT_FULLSCREEN | C::WINDOW_FLAG_LAYOUT_IN_SCREEN |
                 C::WINDOW_FLAG_TRANSLUCENT_STATUS;
        bits |= C::VIEW_SYSTEM_UI_FLAG_LAYOUT_FULLSCREEN;
        break;
    case C::States::Hidden:
        flags |= C::WINDOW_FLAG_FULLSCREEN | C::WINDOW_FLAG_LAYOUT_IN_SCREEN;
        // Hidden does not touch the remembered translucency: after TranslucentOverContent the flag
        // stays set while the bar is hidden, after Visible it stays off. The navigation bar
        // follows the same rule.
        if (s.isStatusBarTranslucent) flags |= C::WINDOW_FLAG_TRANSLUCENT_STATUS;
        break;
    // Unknown adds no flags of its own and leaves the remembered translucency as it was.
    case C::States::Unknown:
        break;
    }
    switch (s.navigation) {
    case C::States::Visible:
        s.isNavigationBarTranslucent = false;
        bits |= C::VIEW_SYSTEM_UI_FLAG_LAYOUT_STABLE;
        break;
    case C::States::VisibleOverContent:
        s.isNavigationBarTranslucent = false;
        bits |= C::VIEW_SYSTEM_UI_FLAG_LAYOUT_STABLE | C::VIEW_SYSTEM_UI_FLAG_LAYOUT_HIDE_NAVIGATION;
        break;
    case C::States::TranslucentOverContent:
        s.isNavigationBarTranslucent = true;
        bits |= C::VIEW_SYSTEM_UI_FLAG_LAYOUT_STABLE | C::VIEW_SYSTEM_UI_FLAG_LAYOUT_HIDE_NAVIGATION;
        flags |= C::WINDOW_FLAG_TRANSLUCENT_NAVIGATION;
        break;
    case C::States::Hidden:
        bits |= C::VIEW_SYSTEM_UI_FLAG_IMMERSIVE_STICKY | C::VIEW_SYSTEM_UI_FLAG_FULLSCREEN |
                C::VIEW_SYSTEM_UI_FLAG_HIDE_NAVIGATION;
        if (s.isNavigationBarTranslucent) flags |= C::WINDOW_FLAG_TRANSLUCENT_NAVIGATION;
        break;
    case C::States::Unknown:
        break;
    }
    auto& handheld = Engine::Handheld::Current();
    // The engine's own full-screen mode is switched off on every pass, also when the flags below
    // are unchanged.
    if (handheld.FullScreen()) handheld.FullScreen(false);
    if (flags != s.flagsValue) {
        s.flagsValue = flags;
        // The task gets the values, not the fields: the UI thread must not read the main thread's state.
        OnUiThread([flags](Engine::JavaBridge& java, const Engine::JavaRef& activity) {
            // The mask -1 has all bits set, so the call replaces the window's whole flag set,
            // including flags put there by other code.
            java.Call(java.Call(activity, "getWindow", {}).AsObject(), "setFlags", {flags, std::int32_t(-1)});
        });
    }
    if (bits != s.systemUiVisibilityValue) {
        s.systemUiVisibilityValue = bits;
        OnUiThread([bits](Engine::JavaBridge& java, const Engine::JavaRef& activity) {
            auto window = java.Call(activity, "getWindow", {}).AsObject();
            java.Call(java.Call(window, "getDecorView", {}).AsObject(), "setSystemUiVisibility", {bits});
        });
    }
}

void ApplyColors() {
    // Java has no unsigned int, so the colour keeps its bits and changes its reading: 0xFF000000
    // is passed as -16777216.
    auto status = static_cast<std::int32_t>(S().statusColor),
         navigation = static_cast<std::int32_t>(S().navigationColor);
    OnUiThread([status, navigation](Engine::JavaBridge& java, const Engine::JavaRef& activity) {
        auto window = java.Call(activity, "getWindow", {}).AsObject();
        java.Call(window, "setStatusBarColor", {status});
        java.Call(window, "setNavigationBarColor", {navigation});
    });
}

template <class T>
void Change(T& field, T value, bool colors) {
    // Must come before the comparison, so that the first setter call applies the state even when
    // its value equals the default.
    FirstUse();
    if (field == value) return;
    field = value;
    if (colors) ApplyColors();
    // Needed after a colour change too, because the flag for drawing bar backgrounds depends on
    // both colours.
    ApplyStates();
}

} // namespace

C::States ZWApplicationChrome::statusBarState() {
    return S().status;
}
void ZWApplicationChrome::statusBarState(States value) {
    Change(S().status, value, false);
}
C::States ZWApplicationChrome::navigationBarState() {
    return S().navigation;
}
void ZWApplicationChrome::navigationBarState(States value) {
    Change(S().navigation, value, false);
}
bool ZWApplicationChrome::dimmed() {
    return S().dimmed;
}
void ZWApplicationChrome::dimmed(bool value) {
    Change(S().dimmed, value, false);
}
std::uint32_t ZWApplicationChrome::statusBarColor() {
    return S().statusColor;
}
void ZWApplicationChrome::statusBarColor(std::uint32_t value) {
    Change(S().statusColor, value, true);
}
std::uint32_t ZWApplicationChrome::navigationBarColor() {
    return S().navigationColor;
}
void ZWApplicationChrome::navigationBarColor(std::uint32_t value) {
    Change(S().navigationColor, value, true);
}
std::int32_t ZWApplicationChrome::FlagsValue() {
    // This is the value last handed to the UI thread; the window may not have received it yet.
    return S().flagsValue;
}
std::int32_t ZWApplicationChrome::SystemUiVisibilityValue() {
    return S().systemUiVisibilityValue;
}
void ZWApplicationChrome::Reset() {
    // Forgets the state without touching the window. Because applied is false again, the next
    // setter call goes through the first-use step once more.
    S() = State{};
}
