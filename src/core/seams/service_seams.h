// The seams through which the core, the resources and the scripting host reach services that
// other parts of the framework provide (the network, the SDK bridge, audio, video, the hot
// update, the debug console). Each is a callback that the providing service sets
// when it starts; until then the seam answers as the platform would without that service (the
// default stated beside each), so the start sequence runs whatever has been built.
//
//     Util::Seams::Sdk::Channel() = [] { return SDKHelper::GetChannel(); };   // in the SDK bridge
//
// Main thread only.
#pragma once
#include "engine/base/callback.h"

#include <string>

namespace Util::Seams {

/// The platform SDK bridge.
struct Sdk {
    /// The distribution channel's name; "" until the Android side gives one.
    static Engine::Callback<std::string()>& Channel();
    /// The notch height in screen pixels; 0 when unknown.
    static Engine::Callback<float()>& FringeHeight();
    /// The device model, URL-escaped; the device profile's model by default.
    static Engine::Callback<std::string()>& DeviceModel();
    /// Binds and clears the Lua callbacks of the SDK answers (the Lua host calls both).
    static Engine::Callback<void()>& BindLuaAnswers();
    static Engine::Callback<void()>& ReleaseLuaAnswers();
};

/// The network services ticked by the application root every frame.
struct Net {
    static Engine::Callback<void()>& NetworkUpdate();
    static Engine::Callback<void()>& MessageUpdate();
    static Engine::Callback<void()>& UgcUpdate();
    /// The HTTP time-out sweep of the script utilities.
    static Engine::Callback<void()>& HttpSweep();
};

/// Services released by the reset.
struct Release {
    static Engine::Callback<void()>& Audio();
    static Engine::Callback<void()>& Dialogue();
};

/// The hot update.
struct HotUpdate {
    /// Deletes the hot-update cache (with the download cache too when asked). By default the
    /// update folder is cleared.
    static Engine::Callback<void(bool)>& DeleteCache();
    /// Whether the unzip worker may be writing the update folder; false by default.
    static Engine::Callback<bool()>& IsUnzipping();
    /// The path of a bundle in the store asset packs, or "" when they do not hold it.
    static Engine::Callback<std::string(const std::string&)>& AssetPackPath();
};

/// Video playback of the pre-login panel: the state of the first active video player below the
/// object: -1 none (or it failed), 0 not playing yet, 1 playing. Unset: -1, and the start goes on.
struct Video {
    static Engine::Callback<int(const Engine::Ref<Engine::Object>&)>& PlayerState();
};

/// The application root's main canvas object (its canvasMain), for UI that scales with it; set
/// by the root when it is made. Unset: none, and such UI goes by its own root canvas.
struct Ui {
    static Engine::Callback<Engine::Ref<Engine::Object>()>& MainCanvas();
};

/// The debug console.
struct Debug {
    static Engine::Callback<void()>& DebugManagerInit();
};

/// The dialogue service.
struct Dialogue {
    /// A subtitled voice line starts (true, its length in seconds) or ends (false, 0): the
    /// sound's clip name (the dialogue service takes its language suffix off).
    static Engine::Callback<void(std::string, bool, float)>& Subtitle();
};

} // namespace Util::Seams
