/*
 * Collects the hub's general helpers: text and number conversion, device facts, calls into Java,
 * texture copies, video frame capture, colours, the sequence host and sorting depth. Most of them
 * are independent of each other and work on their arguments alone. A few keep state between calls:
 * the cached device info, the start time behind Tick, the character buffer of ReplaceChars, the
 * coroutine host and the single FrameCapture record. That record drives the longest path:
 * GetOneFrameTex fills it and starts the player, OnFrameReady counts frames against it, and
 * EndCapture detaches the player before the picture is handed over.
 */
#include "hub/util/zw_utils.h"

#include "engine/base/base64.h"
#include "engine/base/error.h"
#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/base/text.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/render_texture.h"
#include "engine/io/cipher.h"
#include "engine/platform/device.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/platform/services/handheld.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <execinfo.h>
#include <filesystem>
#include <regex>

namespace {

std::string Cut(const std::string& s, int n) {
    return ZWUtils::Trunc(s, n);
}

// Only none, bool, int, float and string can cross; other kinds throw ArgumentError. An Int is
// narrowed to 32 bits, so larger values don't keep their number.
Engine::JavaValue ToJava(const Engine::Value& v) {
    switch (v.GetKind()) {
    case Engine::Value::Kind::None:
        return nullptr;
    case Engine::Value::Kind::Bool:
        return v.AsBool();
    case Engine::Value::Kind::Int:
        return static_cast<std::int32_t>(v.AsInt());
    case Engine::Value::Kind::Float:
        return v.AsFloat();
    case Engine::Value::Kind::String:
        return v.AsString();
    default:
        throw Engine::ArgumentError("this value cannot be passed to Java");
    }
}

std::vector<Engine::JavaValue> ToJava(const std::vector<Engine::Value>& args) {
    std::vector<Engine::JavaValue> out;
    for (const auto& a : args) out.push_back(ToJava(a));
    return out;
}

} // namespace

// Length counts UTF-16 units, not bytes, so the limit doesn't depend on how many UTF-8 bytes a
// character takes. A negative length means no limit: ("abcdef", 4) gives "abcd", ("abcdef", -1)
// the whole text.
std::string ZWUtils::Trunc(const std::string& str, int length) {
    if (length < 0 || static_cast<std::size_t>(length) >= Engine::Utf16Length(str)) return str;
    return std::string(Engine::Utf16Substring(str, 0, static_cast<std::size_t>(length)));
}

// Replaces characters pairwise: oldValues[i] becomes newValues[i]. The lists are compared before
// the text is looked at, so unequal sizes throw even for a none or empty text. Matching goes by
// single UTF-16 units, so an old value above 0xFFFF never matches.
std::string ZWUtils::ReplaceChars(const std::optional<std::string>& str,
                                  const std::vector<char32_t>& oldValues,
                                  const std::vector<char32_t>& newValues) {
    if (oldValues.size() != newValues.size())
        throw Engine::ArgumentError("length of oldValues and newVaules are not same");
    if (!str || str->empty()) return "";
    _replaceBuilder = Engine::ToUtf16(*str);
    for (char16_t& u : _replaceBuilder)
        for (std::size_t i = 0; i < oldValues.size(); ++i)
            if (u == oldValues[i]) {
                u = static_cast<char16_t>(newValues[i]);
                // Stops at the first match so that a replacement isn't replaced in turn: with a to
                // b and b to a, "ab" becomes "ba".
                break;
            }
    return Engine::FromUtf16(_replaceBuilder);
}

// The two tables are matched by position and must stay the same length, or every call throws.
std::string ZWUtils::ReplaceJsonSpecialChars(const std::optional<std::string>& str) {
    return ReplaceChars(str, _jsonSpecialChars, _jsonReplaces);
}

namespace {
// The ".00" number form: two decimals, no zero before the point.
std::string TwoDecimals(float f) {
    // Large enough for any float: the biggest has 39 digits before the point, plus sign, point,
    // two decimals and the terminator.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(f));
    std::string s = buffer;
    // Only a lone leading zero goes: 0.5 gives ".50" and -0.25 gives "-.25", while 10 stays
    // "10.00".
    if (s.starts_with("0."))
        s.erase(0, 1);
    else if (s.starts_with("-0."))
        s.erase(1, 1);
    return s;
}
} // namespace

// (0.5, 1, -2) gives ".50;1.00;-2.00", which StringToVector3 reads back with its ';' separator.
// Anything past two decimals is lost.
std::string ZWUtils::Vector3ToString(const Engine::Vector3& v) {
    return TwoDecimals(v.x) + ";" + TwoDecimals(v.y) + ";" + TwoDecimals(v.z);
}

// Fails in two ways: an empty text or a wrong number of parts is logged and gives a default
// vector, while a part that is no number throws FormatError. Only the first character of seperator
// is used, and an empty one means ';'.
Engine::Vector3 ZWUtils::StringToVector3(const std::optional<std::string>& sVector3,
                                         const std::string& seperator) {
    if (!sVector3 || sVector3->empty()) {
        Engine::Log::Error("err!");
        return {};
    }
    std::string text(Engine::Trim(*sVector3));
    char sep = seperator.empty() ? ';' : seperator[0];
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    if (parts.size() != 3) {
        Engine::Log::Error("ERROR! 坐标错误！需要用英文分号分隔为3个部分，当前坐标:" + text);
        return {};
    }
    float xyz[3];
    for (int i = 0; i < 3; ++i) {
        // from_chars doesn't skip leading spaces, so each part is trimmed to let "1; 2; 3"
        // through.
        std::string p(Engine::Trim(parts[static_cast<std::size_t>(i)]));
        auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), xyz[i]);
        if (ec != std::errc() || end != p.data() + p.size() || p.empty())
            throw Engine::FormatError("Input string was not in a correct format.");
    }
    return {xyz[0], xyz[1], xyz[2]};
}

// None, an empty string and false fail. Numbers pass, 0 included, as does every other kind of
// value.
void ZWUtils::Assert(const Engine::Value& obj, const std::optional<std::string>& errmsg) {
    bool fails = obj.IsNone() || (obj.GetKind() == Engine::Value::Kind::String && obj.AsString().empty()) ||
                 (obj.GetKind() == Engine::Value::Kind::Bool && !obj.AsBool());
    if (fails)
        throw Engine::Error("ASSERT ERROR: " +
                            (errmsg && !errmsg->empty() ? *errmsg : std::string("Assert Error")));
}

std::string ZWUtils::UUID() {
    Engine::Bytes b = Engine::RandomBytes(16);
    // Sets the version and variant bits of a random (version 4) UUID: 0xAB in byte 6 becomes 0x4B,
    // and 0xFF in byte 8 becomes 0xBF. The other 122 bits stay random.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    std::string hex = Engine::ToHex(b);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20);
}

// The key is the working directory in Base64, so it changes when the process runs from another
// folder.
std::string ZWUtils::GetProjectKey() {
    return Engine::Base64Encode(std::filesystem::current_path().string());
}

std::string ZWUtils::GetMD5(const std::optional<std::string>& str) {
    // None and empty text give an empty string, not the MD5 of empty input.
    if (!str || str->empty()) return "";
    return Engine::Md5Hex(*str);
}

// Compacts in place and keeps the order: write marks the next free slot while read runs ahead, so
// [a, none, b] becomes [a, b]. The resize then drops the leftover tail.
void ZWUtils::RemoveListNullItems(std::vector<Engine::Value>& list) {
    std::size_t write = 0;
    for (std::size_t read = 0; read < list.size(); ++read)
        if (!list[read].IsNone()) {
            if (write != read) list[write] = std::move(list[read]);
            ++write;
        }
    list.resize(write);
}

std::vector<Engine::Value> ZWUtils::ToList(const std::vector<Engine::Value>& ienum) {
    return ienum;
}

// Returns the component already there and adds one only when there is none, so repeated calls
// don't pile up copies.
Engine::Ref<Engine::Component> ZWUtils::RequireComponent(const Engine::Ref<Engine::SceneObject>& gameObject,
                                                         const Engine::Reflect::TypeInfo* type) {
    auto c = gameObject.Checked()->GetComponent(type);
    return c ? c : gameObject->AddComponent(type);
}

DeviceInfo ZWUtils::DeviceInfo() {
    if (!_deviceInfo) {
        const auto& d = Engine::DeviceProfile::Current();
        // The leading :: is needed because inside this method the plain name DeviceInfo means the
        // method, not the type. The values are read once, and later calls return the stored copy.
        _deviceInfo = ::DeviceInfo{Cut(ReplaceJsonSpecialChars(d.uniqueIdentifier), 127),
                                   Cut(ReplaceJsonSpecialChars(d.model), 127),
                                   Cut(ReplaceJsonSpecialChars(d.operatingSystem), 127)};
    }
    return *_deviceInfo;
}

double ZWUtils::_start() {
    // The real-time clock of the frame loop: the wall clock, or the stepped one under tests.
    static const double start = Engine::Time::realtimeSinceStartup();
    return start;
}

// Milliseconds since _start() was first called, not since launch, so the first use reads about 0.
// An int holds roughly 24.8 days of them.
int ZWUtils::Tick() {
    const double start = _start();
    return static_cast<int>((static_cast<double>(Engine::Time::realtimeSinceStartup()) - start) * 1000);
}

// True gives seconds, false milliseconds. The value is rounded to the nearest unit, not cut, so
// 1.6 s reads as 2.
std::int64_t ZWUtils::GetTimeStamp(bool bflag) {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    double units = bflag ? std::chrono::duration<double>(now).count()
                         : std::chrono::duration<double, std::milli>(now).count();
    return static_cast<std::int64_t>(std::nearbyint(units));
}

void ZWUtils::QuitGame() {
    Engine::FrameLoop::Quit();
}

void ZWUtils::Vibrate() {
    Engine::Handheld::Current().Vibrate();
}

int ZWUtils::AndroidApiLevel() {
    try {
        auto& java = Engine::JavaBridge::Current();
        return java.GetStatic(java.FindClass("android.os.Build$VERSION"), "SDK_INT").AsInt();
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("AndroidApiLevel: ") + e.what());
        // The largest int stands for an unknown level, so a check of the form "level >= n" passes
        // when the lookup fails.
        return 2147483647;
    }
}

// Without a current activity the call is dropped silently. Only the activity lookup is guarded:
// errors from converting the arguments or from the Java call itself reach the caller.
void ZWUtils::AndroidCall(const std::string& methodName, const std::vector<Engine::Value>& args) {
    Engine::Log::Plain("AndroidCall: " + methodName);
    auto& java = Engine::JavaBridge::Current();
    Engine::JavaRef activity;
    try {
        activity = java.CurrentActivity();
    } catch (const Engine::Error&) {
        return;
    }
    if (!activity) return;
    Engine::Log::Plain("AndroidCall activity: " + java.ClassName(activity));
    Engine::Log::Plain("AndroidCall call: " + methodName);
    // Converted before the call, so an unsupported argument throws without the Java method having
    // run.
    auto jargs = ToJava(args);
    java.Call(activity, methodName, jargs);
}

void ZWUtils::AndroidCallStatic(const std::string& className, const std::string& methodName,
                                const std::vector<Engine::Value>& args) {
    Engine::Log::Plain("AndroidCallStatic: " + methodName);
    auto& java = Engine::JavaBridge::Current();
    auto jargs = ToJava(args);
    java.CallStatic(java.FindClass(className), methodName, jargs);
}

// Draws the source into a temporary render target and reads the pixels back from there, which
// gives an independent RGBA32 texture of the same size without mipmaps.
Engine::Ref<Engine::Texture2D> ZWUtils::TexToTex2D(const Engine::Ref<Engine::Texture>& tex) {
    if (!tex) throw Engine::ArgumentNullError("tex is none");
    const int w = tex->width(), h = tex->height();
    auto copy = Engine::MakeRef<Engine::Texture2D>(w, h, Engine::TextureFormat::RGBA32, false);
    auto target = Engine::RenderTexture::GetTemporary(w, h, 0);
    // Remembered before the blit and the switch below, so that the caller's target can be put
    // back.
    auto previous = Engine::RenderTexture::active();
    Engine::Graphics::Blit(tex, target);
    // ReadPixels takes its pixels from the active target, so the switch has to come first.
    Engine::RenderTexture::active(target);
    copy->ReadPixels(Engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
    copy->Apply();
    // The temporary target goes back to the pool: it must not stay the active one.
    Engine::RenderTexture::active(previous);
    Engine::RenderTexture::ReleaseTemporary(target);
    return copy;
}

ZWUtils::FrameCapture& ZWUtils::Capture() {
    // Never destroyed: a capture may still be waiting when the process ends.
    static FrameCapture& capture = *new FrameCapture();
    return capture;
}

// Detaches the captured player and stops it; does nothing when no capture is running. The record's
// player is cleared before Stop, so a frame event arriving in between is turned away by
// OnFrameReady. TexAction is left to the caller.
void ZWUtils::EndCapture(FrameCapture& capture) {
    Engine::Ref<Engine::VideoPlayer> player = std::move(capture.player);
    capture.player = nullptr;
    if (!player) return;
    player->frameReady().Remove(capture.onFrame);
    player->sendFrameReadyEvents(false);
    player->Stop();
}

// Plays filePath on the player and hands a copy of one frame to action. Frames are counted from 1
// as their events arrive, so frameIndex must be at least 1, and 3 means the third event. Starting
// a new capture overwrites a waiting one, whose action is then never called.
void ZWUtils::GetOneFrameTex(const Engine::Ref<Engine::VideoPlayer>& player, const std::string& filePath,
                             int frameIndex, Engine::Callback<void(Engine::Ref<Engine::Texture>)> action) {
    player.Checked();
    FrameCapture& capture = Capture();
    // One capture at a time: the one before would otherwise keep counting into this one.
    if (capture.player && capture.player != player) EndCapture(capture);
    // Restarting on the same player: the old handler must go first, or each frame would be counted
    // twice.
    if (capture.player) capture.player->frameReady().Remove(capture.onFrame);
    capture.FrameIndex = frameIndex;
    capture.frameValue = 0;
    capture.TexAction = std::move(action);
    capture.player = player;
    capture.onFrame = [](const Engine::Ref<Engine::VideoPlayer>& source, std::int64_t) {
        OnFrameReady(source);
    };
    // The record is complete before the player starts, so even the first event finds its counter
    // and action in place.
    player->url(filePath);
    player->sendFrameReadyEvents(true);
    player->frameReady().Add(capture.onFrame);
    player->Play();
}

void ZWUtils::OnFrameReady(const Engine::Ref<Engine::VideoPlayer>& source) {
    FrameCapture& capture = Capture();
    // Drops events from a player that has been replaced or detached.
    if (source != capture.player) return;
    if (++capture.frameValue != capture.FrameIndex) return;
    // The player's picture changes in place as it plays: hand over a copy of this one.
    Engine::Ref<Engine::Texture2D> frame;
    // A player without a picture leaves the frame none, and the action is still called with it.
    if (const auto& picture = source->texture()) {
        frame = Engine::MakeRef<Engine::Texture2D>(picture->width(), picture->height(),
                                                   Engine::TextureFormat::RGBA32, false);
        frame->LoadRawTextureData(picture->ToRgba());
        frame->Apply();
    }
    // The action is moved out and the record closed before it runs, so it may itself call
    // GetOneFrameTex without its new capture being wiped afterwards.
    auto action = std::move(capture.TexAction);
    capture.TexAction = nullptr;
    EndCapture(capture);
    action(frame);
}

// Adds up the glyph advances of the text at the component's font size, as if on a single line. A
// Text without a font is measured with the default one.
int ZWUtils::CalculateOfText(const std::string& msg, const Engine::Ref<Engine::Text>& text) {
    Engine::Ref<Engine::Font> font = text.Checked()->font();
    if (!font) font = Engine::Font::Default();
    const int size = text->fontSize();
    const Engine::FontStyle style = text->fontStyle();
    const bool bold = style == Engine::FontStyle::Bold || style == Engine::FontStyle::BoldAndItalic;
    const bool italic = style == Engine::FontStyle::Italic || style == Engine::FontStyle::BoldAndItalic;
    int width = 0;
    for (char16_t unit : Engine::ToUtf16(msg)) {
        // Characters outside the basic plane are measured as their halves, one advance each.
        const Engine::Font::Glyph glyph = font->Resolve(unit);
        font->Render(glyph, size, bold, italic);
        // Rounded glyph by glyph, not at the end: ten advances of 7.4 give 70, not 74.
        width += static_cast<int>(std::lround(font->Advance(glyph, size, false, false)));
    }
    return width;
}

std::string ZWUtils::GetStackTrace() {
    // Deeper stacks are cut at 64 frames, counted from the innermost call.
    void* frames[64];
    int n = backtrace(frames, 64);
    char** names = backtrace_symbols(frames, n);
    std::string text = "stackTrace:";
    for (int i = 0; i < n; ++i) text += (i ? "\n<- " : "") + std::string(names ? names[i] : "?");
    // backtrace_symbols returns one allocated block, so a single free releases every name. It can
    // also return null, in which case each frame shows as "?".
    std::free(names);
    return text;
}

namespace {
// Reads "#" plus exactly 6 or 8 hex digits into channels from 0 to 1; other text gives nullopt.
// "#FF8000" becomes 1, 128 / 255 (about 0.502) and 0. The pattern check also guarantees that stoi
// below only sees valid digits.
std::optional<std::vector<float>> HexChannels(const std::string& text, std::size_t digits) {
    static const std::regex six("^#([0-9a-fA-F]{6})$"), eight("^#([0-9a-fA-F]{8})$");
    if (!std::regex_match(text, digits == 6 ? six : eight)) return std::nullopt;
    std::vector<float> out;
    for (std::size_t i = 1; i < text.size(); i += 2)
        out.push_back(static_cast<float>(std::stoi(text.substr(i, 2), nullptr, 16)) / 255.0f);
    return out;
}
} // namespace

Engine::Color ZWUtilColor::GetColorFromHexWithoutAlpha(const std::string& hexColor) {
    auto c = HexChannels(hexColor, 6);
    // Alpha is fixed at 1 for a valid colour; a malformed text gives fully transparent black.
    return c ? Engine::Color{(*c)[0], (*c)[1], (*c)[2], 1} : Engine::Color{0, 0, 0, 0};
}

Engine::Color ZWUtilColor::HexStringToColorRGBA(const std::string& hexColor) {
    auto c = HexChannels(hexColor, 8);
    // The digits run red, green, blue, alpha. Malformed text gives opaque white here, unlike the
    // six-digit form.
    return c ? Engine::Color{(*c)[0], (*c)[1], (*c)[2], (*c)[3]} : Engine::Color{1, 1, 1, 1};
}

// Builds the same text as the first field of ZWUtils::DeviceInfo, but reads the profile on each
// call instead of using the cached copy.
std::string ZWUtilDeviceId::Get() {
    return ZWUtils::Trunc(ZWUtils::ReplaceJsonSpecialChars(Engine::DeviceProfile::Current().uniqueIdentifier),
                          127);
}

// Finds or adds the component on ZWGameObject and keeps it for later calls. When the root object
// is missing it throws and stores nothing, so a later call searches again.
Engine::Ref<ZWUtilCoroutine> ZWUtilCoroutine::inst() {
    static Engine::Ref<ZWUtilCoroutine>& host = *new Engine::Ref<ZWUtilCoroutine>();
    if (host) return host;
    auto root = Engine::SceneObject::Find("ZWGameObject");
    if (!root) throw Engine::StateError("the hub's root object ZWGameObject does not exist");
    host = root->GetComponent<ZWUtilCoroutine>();
    if (!host) host = root->AddComponent<ZWUtilCoroutine>();
    return host;
}

Engine::Ref<Engine::SequenceRun> ZWUtilCoroutine::DoCoroutine(Engine::Callback<Engine::Value()> next,
                                                              Engine::Callback<bool()> done) {
    return inst()->StartGenerator(std::move(next), std::move(done));
}

Engine::Ref<Engine::SequenceRun>
ZWUtilCoroutine::DoCoroutine(const Engine::Ref<Engine::PendingSequence>& sequence) {
    // Checked before inst(), so a none sequence is reported as such even when the root object is
    // missing.
    if (!sequence) throw Engine::ArgumentNullError("DoCoroutine: no sequence given");
    return inst()->StartSequence(sequence->Take());
}

// Can be called again to change the depth: the component is reused, and clearing its flag makes
// Refresh apply the new values.
void ZWUtilDepth::SetDepth(const Engine::Ref<Engine::SceneObject>& go, bool isUI, int depth) {
    auto d = go->GetComponent<ZWUtilDepth>();
    if (!d) d = go->AddComponent<ZWUtilDepth>();
    d->isUI = isUI;
    d->depth = depth;
    // An added component refreshed at its enabling, before the fields were set: apply them now.
    d->_haveRefresh = false;
    d->Refresh();
}

// Applies the depth once and then returns early until SetDepth clears the flag, so changing the
// fields alone has no effect after the first run.
void ZWUtilDepth::Refresh() {
    if (_haveRefresh) return;
    _haveRefresh = true;
    auto object = sceneObject();
    if (isUI) {
        auto canvas = object->GetComponent<Engine::Canvas>();
        if (!canvas) canvas = object->AddComponent<Engine::Canvas>();
        // A nested canvas needs its own raycaster, or the elements under it stop receiving pointer
        // input.
        if (!object->GetComponent<Engine::GraphicRaycaster>())
            object->AddComponent<Engine::GraphicRaycaster>();
        // Without the override a nested canvas follows its parent's sorting, and the order set
        // next would not count.
        canvas->overrideSorting(true);
        canvas->sortingOrder(depth);
        canvas->transform()->SetSiblingIndex(depth);
    } else {
        // Every renderer found gets the same number, which replaces any order they had among
        // themselves.
        for (const auto& r : object->GetComponentsInChildren<Engine::Renderer>(false)) r->sortingOrder(depth);
    }
}
