// ZWApplicationChrome: how Android's status and navigation bars appear (visible, over the
// content, translucent over it, hidden), dimmed or not, in which colours. Every change computes
// the window flags and system-UI bits and sends those that changed to the activity's window, on
// the Android UI thread. Static; setters on the main thread.
//
//     ZWApplicationChrome::statusBarState(ZWApplicationChrome::States::Hidden);   // flags 0x500
#pragma once
#include "engine/reflect/annotations.h"

#include <cstdint>

class SCRIPT(JS) ZWApplicationChrome {
public:
    enum class SCRIPT(JS) States : std::int32_t {
        Unknown = 0,
        Visible = 1,
        VisibleOverContent = 2,
        TranslucentOverContent = 3,
        Hidden = 4
    };

    static constexpr std::uint32_t DEFAULT_BACKGROUND_COLOR = 0xFF000000;
    static constexpr std::int32_t VIEW_SYSTEM_UI_FLAG_VISIBLE = 0;
    static constexpr std::int32_t VIEW_SYSTEM_UI_FLAG_LOW_PROFILE = 1;
    static constexpr std::int32_t VIEW_SYSTEM_UI_FLAG_HIDE_NAVIGATION = 2;
    static constexpr std::int32_t VIEW_SYSTEM_UI_FLAG_FULLSCREEN = 4;
    static constexpr std::int32_t VIEW_SYSTEM_UI_FLAG_LAYOUT_STABLE = 0x100;
    static constexpr std::int32_t VIEW_SYSTEM_UI_FLAG_LAYOUT_HIDE_NAVIGATION = 0x200;
    static constexpr std::int32_t VIEW_SYSTEM_UI_FLAG_LAYOUT_FULLSCREEN = 0x400;
    static constexpr std::int32_t VIEW_SYSTEM_UI_FLAG_IMMERSIVE = 0x800;
    static constexpr std::int32_t VIEW_SYSTEM_UI_FLAG_IMMERSIVE_STICKY = 0x1000;
    static constexpr std::int32_t WINDOW_FLAG_FULLSCREEN = 0x400;
    static constexpr std::int32_t WINDOW_FLAG_FORCE_NOT_FULLSCREEN = 0x800;
    static constexpr std::int32_t WINDOW_FLAG_LAYOUT_IN_SCREEN = 0x100;
    static constexpr std::int32_t WINDOW_FLAG_TRANSLUCENT_STATUS = 0x4000000;
    static constexpr std::int32_t WINDOW_FLAG_TRANSLUCENT_NAVIGATION = 0x8000000;
    static constexpr std::int32_t WINDOW_FLAG_DRAWS_SYSTEM_BAR_BACKGROUNDS =
        static_cast<std::int32_t>(0x80000000u);

    PROPERTY static States statusBarState();
    PROPERTY static void statusBarState(States value);
    PROPERTY static States navigationBarState();
    PROPERTY static void navigationBarState(States value);
    PROPERTY static bool dimmed();
    PROPERTY static void dimmed(bool value);
    /// ARGB.
    PROPERTY static std::uint32_t statusBarColor();
    PROPERTY static void statusBarColor(std::uint32_t value);
    PROPERTY static std::uint32_t navigationBarColor();
    PROPERTY static void navigationBarColor(std::uint32_t value);

    /// The last flags and bits sent.
    NOSCRIPT static std::int32_t FlagsValue();
    NOSCRIPT static std::int32_t SystemUiVisibilityValue();
    /// Back to the first use's state (tests).
    NOSCRIPT static void Reset();
};
