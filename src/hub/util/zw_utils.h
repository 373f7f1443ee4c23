// Small routines the hub's scripts and shell call: ZWUtils (texts, assertion, lists, component
// lookup, identifiers, device record, time stamps, Android calls, frame and texture capture, text
// width), ZWUtilColor, ZWUtilDeviceId, ZWUtilPlatform, the sequence host ZWUtilCoroutine, the
// extension classes and the dialogue data's vectors SVector2 and SVector3. Static; main thread
// (ReplaceChars shares one buffer, and one frame capture runs at a time).
#pragma once
#include "core/values/s_vector.h"
#include "engine/base/object.h"
#include "engine/graphics/texture.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/media/video_player.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"
#include "engine/ui/text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// A device's identity for the hub's scripts, which may also make one.
struct SCRIPT(JS) DeviceInfo {
    std::string deviceId;
    std::string deviceModel;
    std::string deviceSystem;
    DeviceInfo() = default;
    DeviceInfo(std::string id, std::string model, std::string system)
        : deviceId(std::move(id))
        , deviceModel(std::move(model))
        , deviceSystem(std::move(system)) {}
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
    /// Takes out every none, keeping the order of the rest (scripts get the list back).
    static void RemoveListNullItems(std::vector<Engine::Value>& list);
    static std::vector<Engine::Value> ToList(const std::vector<Engine::Value>& ienum);
    /// The object's component of that type, added when it has none.
    static Engine::Ref<Engine::Component> RequireComponent(const Engine::Ref<Engine::SceneObject>& gameObject,
                                                           const Engine::Reflect::TypeInfo* type);
    template <class T>
    NOSCRIPT static Engine::Ref<T> RequireComponent(const Engine::Ref<Engine::SceneObject>& gameObject) {
        auto c = gameObject.Checked()->GetComponent<T>();
        return c ? c : gameObject->AddComponent<T>();
    }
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
    /// Plays filePath on player and hands action the frameIndex-th picture that it shows
    /// (counting from 1), as a readable RGBA texture; then stops the player. A capture started
    /// before the last one has finished takes its place: the earlier player stops reporting
    /// and stops.
    static void GetOneFrameTex(const Engine::Ref<Engine::VideoPlayer>& player, const std::string& filePath,
                               int frameIndex, Engine::Callback<void(Engine::Ref<Engine::Texture>)> action);
    /// The width in pixels of msg in the text's font and size: the sum of the characters'
    /// advances in the normal style.
    static int CalculateOfText(const std::string& msg, const Engine::Ref<Engine::Text>& text);
    /// "stackTrace:" and the native frames, innermost first, joined by a line feed and "<- ".
    static std::string GetStackTrace();

private:
    // The one running frame capture.
    struct FrameCapture {
        int FrameIndex = 0;
        int frameValue = 0;
        Engine::Callback<void(Engine::Ref<Engine::Texture>)> TexAction;
        Engine::Ref<Engine::VideoPlayer> player;
        Engine::Callback<void(const Engine::Ref<Engine::VideoPlayer>&, std::int64_t)> onFrame;
    };
    static FrameCapture& Capture();
    static void OnFrameReady(const Engine::Ref<Engine::VideoPlayer>& source);
    static void EndCapture(FrameCapture& capture);

    static inline const std::vector<char32_t> _jsonSpecialChars{U'\'', U'\\', U'/'};
    static inline const std::vector<char32_t> _jsonReplaces{U'*', U'*', U'*'};
    static inline std::u16string _replaceBuilder;
    static inline std::optional<::DeviceInfo> _deviceInfo;
    static double _start();
};

/// Component lookup as a method of scene objects.
class SCRIPT(JS) ZWGameObjectExt {
public:
    EXTENSION static Engine::Ref<Engine::Component>
    ZWRequireComponent(const Engine::Ref<Engine::SceneObject>& go, const Engine::Reflect::TypeInfo* type) {
        return ZWUtils::RequireComponent(go, type);
    }
};

/// True for none and for an object already destroyed.
class SCRIPT(JS) UnityObjectExt {
public:
    static bool IsNull(const Engine::Ref<Engine::Object>& o) { return !o; }
};

/// The same check under the name older scripts use.
class SCRIPT(JS) ObjectExtention {
public:
    static bool IsNull(const Engine::Ref<Engine::Object>& o) { return !o; }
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
    /// Starts a sequence made earlier (ZWPuertsCoroutine.Generator); one already started is a
    /// StateError, none an ArgumentNullError.
    static Engine::Ref<Engine::SequenceRun> DoCoroutine(const Engine::Ref<Engine::PendingSequence>& sequence);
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
