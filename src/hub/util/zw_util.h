// Yarlo::ZWUtil: the hub scripts' general helpers: the scrambler without compression (dropping a
// byte-order mark on the way back), digests, the hub's data paths and whole-file reads,
// conversions, random numbers, identifiers, number-base texts, child lookup and the network
// state. Static; main thread.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/object.h"
#include "engine/graphics/camera.h"
#include "engine/math/rect.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Yarlo {

class SCRIPT(JS) ZWUtil {
public:
    static std::optional<std::string> EncryptString(const std::optional<std::string>& input);
    /// FormatError for text that is no Base64.
    static std::optional<std::string> DecryptString(const std::optional<std::string>& input);
    static Engine::Bytes EncryptByte(const Engine::Bytes& rscBytes);
    static Engine::Bytes DecryptByte(const Engine::Bytes& rscBytes);

    static std::string md5(const std::string& source);
    /// Error "md5file() fail, error:..." on any failure, a missing file included.
    static std::string md5file(const std::string& file);

    /// <persistent>/Yarlo// on the phone.
    PROPERTY static std::string DataPath();
    static std::string GetRelativePath();
    static std::string AppContentPath();
    /// 0 outside the editor.
    static int CheckRuntimeFile();
    /// IoError for a missing file.
    static std::string GetFileText(const std::string& path);
    static Engine::Bytes ReadFileBytes(const std::string& Path);
    static std::optional<Engine::Bytes> FilterBOM(const std::optional<Engine::Bytes>& bytes);

    static int Int(const Engine::Value& o);
    static std::int64_t Long(const Engine::Value& o);
    /// Rounded to two decimals, half to even.
    static float Float(const Engine::Value& o);
    /// From min up to but excluding max.
    static int Random(int min, int max);
    static float Random(float min, float max);
    /// The part after the last "_".
    static std::string Uid(const std::string& uid);
    /// Milliseconds since 1970.
    static std::int64_t GetTime();
    static bool CheckEnvironment() { return true; }
    PROPERTY static bool NetAvailable();
    PROPERTY static bool IsWifi();
    static std::string StringToBinary(const std::string& str);
    static std::string StringToBinary2(const std::string& hexString);
    static std::string HexStringToDecimalString(const std::string& hexString);
    static Engine::Ref<Engine::SceneObject> Child(const Engine::Ref<Engine::SceneObject>& go,
                                                  const std::string& subnode);
    static Engine::Ref<Engine::SceneObject> Peer(const Engine::Ref<Engine::SceneObject>& go,
                                                 const std::string& subnode);
    static void ClearChild(const Engine::Ref<Engine::Transform>& go);
    /// The component of that type on the descendant at subnode below go (a scene object, a
    /// transform or a component); none when go is none or the descendant is missing.
    static Engine::Ref<Engine::Component> Get(const Engine::Ref<Engine::Object>& go,
                                              const std::string& subnode,
                                              const Engine::Reflect::TypeInfo* type);
    /// Destroys every component of that type on go (a scene object or a transform's object) and
    /// adds a new one; none when go is none.
    static Engine::Ref<Engine::Component> Add(const Engine::Ref<Engine::Object>& go,
                                              const Engine::Reflect::TypeInfo* type);
    /// The nearest canvas on the object or above it; none when there is none.
    static Engine::Ref<Engine::Canvas> GetCanvasInParent(const Engine::Ref<Engine::SceneObject>& go);
    static Engine::Ref<Engine::Canvas> AddLackedCanvas(const Engine::Ref<Engine::SceneObject>& go);
    static Engine::Ref<Engine::GraphicRaycaster>
    AddLackedGraphicRaycaster(const Engine::Ref<Engine::SceneObject>& go);
    /// The screen rectangle between the rectangle's lower-left and upper-right corners.
    static Engine::Rect ConvertRectTransformToRect(const Engine::Ref<Engine::RectTransform>& rt,
                                                   const Engine::Ref<Engine::Camera>& cam);
    static void GameExit();
    static void CaptureScreen(const std::string& fileName) {}
    /// Lets go of every asset that nothing holds, then collects the scripts' garbage.
    static void ClearMemory();
    /// Hands the address to the system (the browser), then blocks the calling thread 2 seconds.
    static void HttpDownload(const std::string& url);

private:
    /// The key of this class's scramble pass: that of ZWUtilEncrypt.
    static const std::array<std::uint8_t, 5>& _EncryptKeys();
};

} // namespace Yarlo
