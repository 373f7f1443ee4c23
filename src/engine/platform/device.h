// DeviceProfile: what stands in for the phone.
//
// The framework asks the device for its kind, hardware, screen, notch, network, language, time
// zone, battery and location. On the desktop these come from a profile: a JSON file given to the
// player (--device FILE) whose members override the defaults of a desktop run. The defaults
// describe this machine where it can tell (processors, memory, network interfaces, time zone,
// language) and a plain desktop elsewhere. Every member of the file is optional; docs/device.md
// lists them, with a phone as the example.
//
//     DeviceProfile phone = DeviceProfile::Load("devices/mid_phone.json");
//     DeviceProfile::SetCurrent(phone);
//     if (DeviceProfile::Current().IsMobile()) ...
//
// A profile is a plain value. The current one is set on the main thread before other threads
// start and may then be read from any thread; until then it is the desktop default.
#pragma once
#include "engine/reflect/annotations.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class SCRIPT() PlatformKind { Linux, Windows, MacOS, Android, IOS, Web };

/// "Linux", "Windows", "MacOS", "Android", "IOS" or "Web".
const char* PlatformKindName(PlatformKind kind) noexcept;

/// How the internet can be reached.
enum class SCRIPT() Reachability { NotReachable, Carrier, LocalNetwork };

/// "none", "carrier" or "localNetwork", as in profile files.
const char* ReachabilityName(Reachability reachability) noexcept;

struct SCRIPT() NetworkInterface {
    std::string name;    ///< as the system lists it, e.g. "wlan0"
    std::string address; ///< the hardware address as hexadecimal digits without separators; may be empty
};

/// Distances from the screen's edges that system bars and the notch cover, in screen pixels.
struct SCRIPT() SafeInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
};

/// The gravity that the gyroscope reports, in units of g in the device's frame: x to the right
/// of the screen, y up it, z out of it toward the viewer. Upright in portrait it is (0, -1, 0).
struct SCRIPT() DeviceGravity {
    float x = 0, y = -1, z = 0;
};

struct SCRIPT() DeviceLocation {
    bool enabled = false;           ///< whether the user allows location
    bool hasFix = true;             ///< false: the location service starts but fails to find a position
    double startSeconds = 0;        ///< how long the location service takes to start
    double latitude = 0;            ///< degrees
    double longitude = 0;           ///< degrees
    double altitude = 0;            ///< metres
    double horizontalAccuracy = 10; ///< metres
    double verticalAccuracy = 10;   ///< metres
};

/// Scripts read the current profile (DeviceProfile.Current()); only the player sets it.
struct SCRIPT() DeviceProfile {
    PlatformKind platform = PlatformKind::Linux;
    std::string model = "Desktop";
    std::string operatingSystem;  ///< e.g. "Android OS 13 / API-33"; the system's own on the desktop
    std::string uniqueIdentifier; ///< stable per device: 32 lower-case hexadecimal digits by default

    std::string graphicsInterface = "OpenGL ES 3.0";
    bool supportsHdrRenderTexture = true; ///< the default high-dynamic-range target format exists
    bool renderThread = true;             ///< graphics run on a render thread of their own
    int graphicsMemoryMB = 4096;
    int systemMemoryMB = 8192;
    int processorCount = 8;
    int processorFrequencyMHz = 2400;

    /// The network interfaces in the order the system lists them; none when the list is
    /// unavailable (which differs from a device that has none).
    std::optional<std::vector<NetworkInterface>> networkInterfaces;
    Reachability reachability = Reachability::LocalNetwork;

    /// The system language by its English name as the framework knows it: "English",
    /// "ChineseSimplified", "ChineseTraditional", "Japanese", ...
    std::string language = "English";
    int utcOffsetMinutes = 0; ///< of the local time zone now; the game's local clock keeps to it
    std::string timeZone = "UTC";

    int screenWidth = 1080;
    int screenHeight = 1920;
    float screenDpi = 96;
    /// The notch's height in screen pixels; 0 without one.
    float notchHeight = 0;
    /// Covered edges; the top is the notch's height unless the profile says otherwise.
    SafeInsets safeArea;
    /// Android's API level (the Java side's android.os.Build.VERSION.SDK_INT).
    int apiLevel = 33;
    /// How the window lays itself out around the notch (Android's layoutInDisplayCutoutMode:
    /// 0 default, 1 short edges, 2 never, 3 always).
    int layoutInDisplayCutoutMode = 0;
    /// A JSON file that scripts the AR services (support, camera, planes, images); empty: the
    /// device has no AR. A relative path in a profile file is taken from that file's folder.
    std::string arScript;

    float batteryLevel = -1; ///< 0 to 1; -1 when there is no battery or it is unknown
    bool batteryCharging = false;

    DeviceLocation location;
    /// Where gravity points at the start; Input::SetGravity changes it while the game runs.
    DeviceGravity gravity;

    bool IsMobile() const noexcept {
        return platform == PlatformKind::Android || platform == PlatformKind::IOS;
    }
    bool IsOpenGlEs2() const noexcept { return graphicsInterface.starts_with("OpenGL ES 2"); }

    /// A desktop run on this machine: the defaults above, with the processors, memory, network
    /// interfaces, time zone, language, system and identifier that this machine reports.
    static DeviceProfile Desktop();
    /// The desktop defaults overridden by the members of the JSON file. Throws IoError when it
    /// cannot be read and FormatError naming the file and the key for bad JSON or a wrong kind.
    NOSCRIPT static DeviceProfile Load(const std::filesystem::path& path);
    /// The same from text; source names it in errors.
    static DeviceProfile Parse(std::string_view text, std::string_view source);

    static const DeviceProfile& Current();
    /// Also fixes the local time zone of the game's clock (DateTime::Now, local times) at the
    /// profile's utcOffsetMinutes. Until it is called, the clock follows this machine's zone.
    NOSCRIPT static void SetCurrent(DeviceProfile profile);
};

} // namespace Engine
