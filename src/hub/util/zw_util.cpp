#include "hub/util/zw_util.h"

#include "engine/math/random.h"

#include "engine/assets/bundle/bundle.h"
#include "engine/base/base64.h"
#include "engine/base/error.h"
#include "engine/io/cipher.h"
#include "engine/io/stream.h"
#include "engine/js/environment.h"
#include "engine/platform/device.h"
#include "engine/platform/folders.h"
#include "engine/platform/services/web_view.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "hub/util/zw_util_encrypt.h"
#include "hub/util/zw_util_file.h"
#include "hub/util/zw_utils.h"

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>

namespace Yarlo {

std::optional<std::string> ZWUtil::EncryptString(const std::optional<std::string>& input) {
    if (!input || input->empty()) return input;
    return Engine::Base64Encode(EncryptByte(Engine::Bytes(input->begin(), input->end())));
}

std::optional<std::string> ZWUtil::DecryptString(const std::optional<std::string>& input) {
    if (!input || input->empty()) return input;
    auto plain = FilterBOM(DecryptByte(Engine::Base64Decode(*input)));
    return Engine::TextEncoding::UTF8()->GetString(*plain);
}

const std::array<std::uint8_t, 5>& ZWUtil::_EncryptKeys() {
    return ZWUtilEncrypt::_dvEncryptKeys(); // the same five bytes
}

Engine::Bytes ZWUtil::EncryptByte(const Engine::Bytes& rscBytes) {
    return ZWUtilEncrypt::Scramble(rscBytes, _EncryptKeys());
}
Engine::Bytes ZWUtil::DecryptByte(const Engine::Bytes& rscBytes) {
    return EncryptByte(rscBytes);
}

std::string ZWUtil::md5(const std::string& source) {
    return Engine::Md5Hex(source);
}

std::string ZWUtil::md5file(const std::string& file) {
    try {
        auto hex = ZWUtilFile::GetMD5HashFromFileIO(file);
        if (!hex) throw Engine::IoError("Could not find file '" + file + "'.");
        return *hex;
    } catch (const Engine::Error& e) {
        throw Engine::Error("md5file() fail, error:" + e.Message());
    }
}

std::string ZWUtil::DataPath() {
    return Engine::Folders::Persistent().string() + "/Yarlo/" + "/";
}
std::string ZWUtil::GetRelativePath() {
    if (ZWUtilPlatform::IsEditor()) {
        std::string cwd = std::filesystem::current_path().string();
        std::replace(cwd.begin(), cwd.end(), '\\', '/');
        return "file://" + cwd + "/Assets/";
    }
    if (ZWUtilPlatform::IsMobile()) return "file:///" + DataPath();
    return "file://" + ZWUtilPath::GetStreamAssetsPathIO() + "/";
}
std::string ZWUtil::AppContentPath() {
    const std::string data = Engine::Folders::Data().string();
    switch (ZWUtilPlatform::OSPlatform()) {
    case ZWOSPlatform::ANDROID:
        return "jar:file://" + data + "!/assets/";
    case ZWOSPlatform::IOS:
        return data + "/Raw/";
    default:
        return data + "/";
    }
}
int ZWUtil::CheckRuntimeFile() {
    if (!ZWUtilPlatform::IsEditor()) return 0;
    // The editor runs from the project's sources: the packed list and the generated bindings
    // must be there.
    const std::filesystem::path data = Engine::Folders::Data().string();
    const auto missingOrEmpty = [](const std::filesystem::path& dir) {
        std::error_code ec;
        return !std::filesystem::is_directory(dir, ec) || std::filesystem::is_empty(dir, ec);
    };
    const std::filesystem::path streaming = data.string() + "/StreamingAssets/";
    if (missingOrEmpty(streaming) || !std::filesystem::exists(streaming / "files.txt")) return -1;
    if (missingOrEmpty(data.string() + "/Yarlo/Source/Generate/")) return -2;
    return 0;
}

std::string ZWUtil::GetFileText(const std::string& path) {
    Engine::Bytes bytes = ReadFileBytes(path);
    return Engine::TextEncoding::UTF8()->GetString(*ZWUtilFile::FilterBOM(bytes));
}

Engine::Bytes ZWUtil::ReadFileBytes(const std::string& Path) {
    auto bytes = ZWUtilFile::IOReadBytes(Path);
    if (!bytes) throw Engine::IoError("Could not find file '" + Path + "'.");
    return *bytes;
}

std::optional<Engine::Bytes> ZWUtil::FilterBOM(const std::optional<Engine::Bytes>& bytes) {
    return ZWUtilFile::FilterBOM(bytes);
}

namespace {
double Number(const Engine::Value& o) {
    switch (o.GetKind()) {
    case Engine::Value::Kind::None:
        return 0;
    case Engine::Value::Kind::Bool:
        return o.AsBool() ? 1 : 0;
    case Engine::Value::Kind::Int:
    case Engine::Value::Kind::Float:
        return o.AsFloat();
    case Engine::Value::Kind::String: {
        const std::string& s = o.AsString();
        std::size_t used = 0;
        double d = 0;
        try {
            d = std::stod(s, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != s.size())
            throw Engine::FormatError("Input string was not in a correct format.");
        return d;
    }
    default:
        throw Engine::ArgumentError("the value cannot be converted to a number");
    }
}
} // namespace

int ZWUtil::Int(const Engine::Value& o) {
    double d = std::nearbyint(Number(o));
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) // also NaN
        throw Engine::OverflowError("Value was either too large or too small for an Int32.");
    return static_cast<int>(d);
}

std::int64_t ZWUtil::Long(const Engine::Value& o) {
    if (o.GetKind() == Engine::Value::Kind::Int) return o.AsInt();
    double d = std::nearbyint(Number(o));
    if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18))
        throw Engine::OverflowError("Value was either too large or too small for an Int64.");
    return static_cast<std::int64_t>(d);
}

float ZWUtil::Float(const Engine::Value& o) {
    return static_cast<float>(std::nearbyint(Number(o) * 100) / 100);
}

int ZWUtil::Random(int min, int max) {
    return Engine::Random::Range(min, max);
}

float ZWUtil::Random(float min, float max) {
    return Engine::Random::Range(min, max);
}

std::string ZWUtil::Uid(const std::string& uid) {
    std::size_t at = uid.rfind('_');
    return at == std::string::npos ? uid : uid.substr(at + 1);
}

std::int64_t ZWUtil::GetTime() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool ZWUtil::NetAvailable() {
    return Engine::DeviceProfile::Current().reachability != Engine::Reachability::NotReachable;
}
bool ZWUtil::IsWifi() {
    return Engine::DeviceProfile::Current().reachability == Engine::Reachability::LocalNetwork;
}

namespace {
std::uint32_t ParseHex32(const std::string& hex) {
    if (hex.empty() || hex.size() > 8) throw Engine::FormatError("Could not find any recognizable digits.");
    std::size_t used = 0;
    unsigned long v = std::stoul(hex, &used, 16);
    if (used != hex.size()) throw Engine::FormatError("Could not find any recognizable digits.");
    return static_cast<std::uint32_t>(v);
}
} // namespace

std::string ZWUtil::StringToBinary(const std::string& str) {
    std::string bits = std::bitset<32>(ParseHex32(str)).to_string();
    bits.erase(0, std::min(bits.find('1'), bits.size() - 1));
    std::size_t width = str.size() * 4;
    if (bits.size() < width) bits.insert(0, width - bits.size(), '0');
    return bits;
}

std::string ZWUtil::StringToBinary2(const std::string& hexString) {
    std::string out;
    for (char c : hexString) out += std::bitset<4>(ParseHex32(std::string(1, c))).to_string();
    return out;
}

std::string ZWUtil::HexStringToDecimalString(const std::string& hexString) {
    return std::to_string(static_cast<std::int32_t>(ParseHex32(hexString)));
}

Engine::Ref<Engine::SceneObject> ZWUtil::Child(const Engine::Ref<Engine::SceneObject>& go,
                                               const std::string& subnode) {
    if (!go) return nullptr;
    auto t = go->transform()->Find(subnode);
    return t ? t->sceneObject() : nullptr;
}

Engine::Ref<Engine::SceneObject> ZWUtil::Peer(const Engine::Ref<Engine::SceneObject>& go,
                                              const std::string& subnode) {
    if (!go) return nullptr;
    auto parent = go->transform()->parent();
    if (!parent) return nullptr;
    auto t = parent->Find(subnode);
    return t ? t->sceneObject() : nullptr;
}

void ZWUtil::ClearChild(const Engine::Ref<Engine::Transform>& go) {
    if (!go) return;
    for (int i = go->childCount() - 1; i >= 0; --i)
        Engine::SceneObject::Destroy(go->GetChild(i)->sceneObject());
}

Engine::Ref<Engine::Canvas> ZWUtil::GetCanvasInParent(const Engine::Ref<Engine::SceneObject>& go) {
    for (auto t = go ? go->transform() : nullptr; t; t = t->parent())
        if (auto canvas = t->sceneObject()->GetComponent<Engine::Canvas>()) return canvas;
    return nullptr;
}

Engine::Ref<Engine::Canvas> ZWUtil::AddLackedCanvas(const Engine::Ref<Engine::SceneObject>& go) {
    auto canvas = go->GetComponent<Engine::Canvas>();
    return canvas ? canvas : go->AddComponent<Engine::Canvas>();
}

Engine::Ref<Engine::GraphicRaycaster>
ZWUtil::AddLackedGraphicRaycaster(const Engine::Ref<Engine::SceneObject>& go) {
    auto raycaster = go->GetComponent<Engine::GraphicRaycaster>();
    return raycaster ? raycaster : go->AddComponent<Engine::GraphicRaycaster>();
}

Engine::Rect ZWUtil::ConvertRectTransformToRect(const Engine::Ref<Engine::RectTransform>& rt,
                                                const Engine::Ref<Engine::Camera>& cam) {
    Engine::Vector3 corners[4];
    rt->GetWorldCorners(corners);
    Engine::Vector2 a = Engine::RectTransformUtility::WorldToScreenPoint(cam.Get(), corners[0]);
    Engine::Vector2 b = Engine::RectTransformUtility::WorldToScreenPoint(cam.Get(), corners[2]);
    return Engine::Rect(a.x, a.y, b.x - a.x, b.y - a.y);
}

namespace {
// The scene object that a scene object, a transform or a component stands for.
Engine::Ref<Engine::SceneObject> ObjectOf(const Engine::Ref<Engine::Object>& o) {
    if (!o) return nullptr;
    if (auto go = Engine::Cast<Engine::SceneObject>(o)) return go;
    if (auto c = Engine::Cast<Engine::Component>(o)) return c->sceneObject();
    throw Engine::ArgumentError("a scene object, a transform or a component is wanted");
}
} // namespace

Engine::Ref<Engine::Component> ZWUtil::Get(const Engine::Ref<Engine::Object>& go, const std::string& subnode,
                                           const Engine::Reflect::TypeInfo* type) {
    auto object = ObjectOf(go);
    if (!object) return nullptr;
    auto node = Child(object, subnode);
    return node ? node->GetComponent(type) : nullptr;
}

Engine::Ref<Engine::Component> ZWUtil::Add(const Engine::Ref<Engine::Object>& go,
                                           const Engine::Reflect::TypeInfo* type) {
    auto object = ObjectOf(go);
    if (!object) return nullptr;
    for (const auto& old : object->GetComponents(type)) Engine::SceneObject::DestroyImmediate(old);
    return object->AddComponent(type);
}

void ZWUtil::GameExit() {
    Engine::FrameLoop::Quit();
}

void ZWUtil::ClearMemory() {
    Engine::Bundle::UnloadUnusedAssets();
    (void)Engine::Js::GetStats(true); // the full collection is all that is wanted here
}

void ZWUtil::HttpDownload(const std::string& url) {
    Engine::UrlOpener::Current().Open(url);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
}

} // namespace Yarlo
