// Small routines the hub's scripts and shell call: ZWUtils (texts, assertion, identifiers,
// device record, time stamps, Android calls), ZWUtilColor, ZWUtilDeviceId, ZWUtilPlatform and
// the sequence host ZWUtilCoroutine. Static; main thread (ReplaceChars shares one buffer).
#pragma once
#include "engine/base/object.h"
#include "engine/graphics/texture.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SCRIPT(JS) DeviceInfo {
    std::string deviceId;
    std::string deviceModel;
    std::string deviceSystem;
};

enum class SCRIPT(JS) ZWOSPlatform {
    UNKOWN = 0,
    ANDROID = 1,
    IOS = 2,
    WSA = 3,
    WIN = 4,
    LINUX = 5,
    MACOS = 6,
    STEAM = 7,
    WEB = 8
};

class SCRIPT(JS) ZWUtils {
public:
    /// The first length characters (UTF-16 units); the whole text for a negative or long length.
    static std::string Trunc(const std::string& str, int length);
    /// Each character equal to oldValues[i] becomes newValues[i]; ArgumentError for lists of
    /// different lengths.
    static std::string ReplaceChars(const std::optional<std::string>& str,
                                    const std::vector<char32_t>& oldValues,
                                    const std::vector<char32_t>& newValues);
    /// Apostrophe, backslash and slash become "*".
    static std::string ReplaceJsonSpecialChars(const std::optional<std::string>& str);
    /// "1.00;.50;12.35".
    static std::string Vector3ToString(const Engine::Vector3& v);
    static Engine::Vector3 StringToVector3(const std::optional<std::string>& sVector3,
                                           const std::string& seperator = ";");
    /// Fails for none, "" and false: "ASSERT ERROR: " + errmsg (or "Assert Error").
    static void Assert(const Engine::Value& obj, const std::optional<std::string>& errmsg = std::nullopt);
    static std::string UUID();
    /// Base64 of the working folder's path.
    static std::string GetProjectKey();
    static std::string GetMD5(const std::optional<std::string>& str);
    PROPERTY static ::DeviceInfo DeviceInfo();
    /// Milliseconds since the class was first used.
    PROPERTY static int Tick();
    /// Seconds (bflag) or milliseconds since 1970, rounded half to even.
    static std::int64_t GetTimeStamp(bool bflag = true);
    static std::string Text(const Engine::Value& text, const std::string& str, bool useHinduNumber = true) {
        return str;
    }
    static bool IsWebgl() { return false; }
    static void QuitGame();
    static void Vibrate();
    /// android.os.Build$VERSION.SDK_INT; 2147483647 (logged) on failure.
    PROPERTY static int AndroidApiLevel();
    static void AndroidCall(const std::string& methodName, const std::vector<Engine::Value>& args);
    static void AndroidCallStatic(const std::string& className, const std::string& methodName,
                                  const std::vector<Engine::Value>& args);
    /// A readable RGBA copy of any texture, drawn through a temporary target. The target that was
    /// active before stays active.
    static Engine::Ref<Engine::Texture2D> TexToTex2D(const Engine::Ref<Engine::Texture>& tex);
    /// "stackTrace:" and the native frames, innermost first, joined by a line feed and "<- ".
    static std::string GetStackTrace();
};

class SCRIPT(JS) ZWUtilColor {
public:
    /// "#RRGGBB" gives the colour, opaque; anything else (0, 0, 0, 0).
    static Engine::Color GetColorFromHexWithoutAlpha(const std::string& hexColor);
    /// "#RRGGBBAA"; anything else opaque white.
    static Engine::Color HexStringToColorRGBA(const std::string& hexColor);
};

class SCRIPT(JS) ZWUtilDeviceId {
public:
    static std::string Get();
};

/// The constants of the Android build.
class SCRIPT(JS) ZWUtilPlatform {
public:
    PROPERTY static ZWOSPlatform OSPlatform() { return ZWOSPlatform::ANDROID; }
    PROPERTY static bool IsIL2CPP() { return true; }
    PROPERTY static bool IsEditor() { return false; }
    PROPERTY static bool IsPC() { return false; }
    PROPERTY static bool IsMobile() { return true; }
    PROPERTY static bool IsWeb() { return false; }
    static void EditorRefreshAssetDatabase() {}
    static void EditorSetCookie(const std::string& key, const std::string& value) {}
};

/// The hub's sequence host, on the root object "ZWGameObject" (StateError without it).
class SCRIPT(JS) ZWUtilCoroutine final : public Engine::Component {
public:
    PROPERTY static Engine::Ref<ZWUtilCoroutine> inst();
    PROPERTY static void inst(Engine::Ref<ZWUtilCoroutine> ignored) {}
    /// Starts a script's generator (next gives each wait, done ends it) on the host.
    static Engine::Ref<Engine::SequenceRun> DoCoroutine(Engine::Callback<Engine::Value()> next,
                                                        Engine::Callback<bool()> done);
};

/// A component whose steps do nothing.
class SCRIPT(JS) ZWUtilVideo final : public Engine::Component {};

/// The sorting depth of an object: a canvas of its own at sortingOrder depth (and sibling place
/// depth) for UI, else the sorting order of every renderer below it. SetDepth applies its values
/// every time, also to a component that has refreshed before.
class SCRIPT(JS) ZWUtilDepth final : public Engine::Component {
public:
    static void SetDepth(const Engine::Ref<Engine::SceneObject>& go, bool isUI, int depth);

    STORED() bool isUI = false;
    STORED() int depth = 0;

protected:
    void OnEnable() override { Refresh(); }

private:
    void Refresh();
    bool _haveRefresh = false;
};
