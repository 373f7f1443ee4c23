// UtilHelper's values and text, scene objects, frame timing, tweens, rendering and files.
#include "scripting/util/util_helper.h"

#include "core/app/game_start.h"
#include "core/async/sequence_hosts.h"
#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/format.h"
#include "engine/base/html_color.h"
#include "engine/base/regex.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/light.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/system_info.h"
#include "engine/platform/folders.h"
#include "engine/scene/sequence.h"
#include "engine/scene/transform.h"
#include "net/host/network_helper.h"
#include "scripting/util/util_host.h"

#include <charconv>
#include <cmath>
#include <filesystem>

namespace Util {

using DebugTools::DebugHelper;
using Engine::Ref;

namespace Detail {

// Finds the component that runs the timing sequences. The application root is asked for on every
// call; the fallback object is made only when there is no root, and is then reused. Sequences
// already started on the fallback stay there if a root appears later.
Ref<Engine::Component> SequenceHost() {
    if (auto root = ::GameStart::Instance()) return root;
    // Allocated and never freed, so no destructor touches the engine while the program exits.
    static auto& host = *new Ref<Coroutine_Runner>();
    if (!host) {
        auto object = Engine::SceneObject::Create("UtilHelper");
        // A scene load would otherwise take the object away together with the sequences waiting on
        // it.
        object->KeepAcrossLoads();
        host = object->AddComponent<Coroutine_Runner>();
    }
    return host;
}

} // namespace Detail

namespace {

// The one slot that SaveCapturedTexture and DestroyCapturedTexture share; it is returned by
// reference so that they can fill or clear it.
Ref<Engine::Texture2D>& savedCaptureTexture() {
    static auto& t = *new Ref<Engine::Texture2D>();
    return t;
}

/// Rounds to 2 decimals, halves to even, and prints without trailing zeros.
std::string TwoDecimals(double v) {
    const double scaled = v * 100;
    double r = std::nearbyint(scaled); // the default rounding mode: halves to even
    // F2 writes the point and two digits in every case, so stripping zeros stops at the point: 100
    // becomes "100.00", then "100.", then "100", and 1.5 becomes "1.5".
    std::string s = Engine::Format("{0:F2}", r / 100);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// The callback is taken by value, here and in the two sequences below, because the body resumes
// after the caller has returned; a reference would dangle by then.
Engine::Sequence After(float seconds, UtilHelper::OnDone f) {
    co_await Engine::Seconds(seconds);
    f();
}
Engine::Sequence AtEndOfFrame(UtilHelper::OnDone f) {
    co_await Engine::EndOfFrame();
    f();
}
Engine::Sequence InNextFrame(UtilHelper::OnDone f) {
    co_await Engine::NextFrame();
    f();
}

} // namespace

// --- Values and text ---------------------------------------------------------------------

std::int32_t UtilHelper::DaysInMonth(std::int32_t y, std::int32_t m) {
    // Must come before the table lookup, which uses m - 1 as an index into twelve entries.
    if (m < 1 || m > 12 || y < 1 || y > 9999)
        throw Engine::ArgumentError("no such month: " + std::to_string(y) + "-" + std::to_string(m));
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2024 and 2000 are leap years, 1900 is not.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

Engine::Color UtilHelper::GetStringColor(const std::string& color) {
    float rgba[4];
    if (!Engine::ParseHtmlColor(color, rgba)) return Engine::Color(0, 0, 0, 0);
    return Engine::Color(rgba[0], rgba[1], rgba[2], rgba[3]);
}

bool UtilHelper::DoRegex(const std::string& str, const std::string& key) {
    return Engine::Regex(key).IsMatch(str);
}

std::string UtilHelper::Unescape(std::optional<std::string> str) {
    // A missing text is treated as an empty one.
    return Engine::Regex::Unescape(str.value_or(""));
}

std::string UtilHelper::SameNumberStr(std::int32_t number) {
    // The larger unit is tested first, since such numbers would also pass the second test.
    // 123456789 gives "1.23亿" and 15000 gives "1.5万"; 99999999 stays in the second branch and
    // rounds to "10000万". Negative numbers reach neither branch and are printed in full.
    if (number >= 100000000)
        return Engine::Format("{0}亿",
                              TwoDecimals(static_cast<double>(static_cast<float>(number) / 100000000.0f)));
    if (number >= 10000)
        return Engine::Format("{0}万",
                              TwoDecimals(static_cast<double>(static_cast<float>(number) / 10000.0f)));
    return std::to_string(number);
}

std::string UtilHelper::GetMac() {
    return Util::Network::NetworkHelper::Instance()->GetMacAddress();
}

// --- Scene objects -----------------------------------------------------------------------

void UtilHelper::SetParent(Ref<Engine::Transform> f, Ref<Engine::Transform> c) {
    // The parent is set first, because the local values below are measured from it; they overwrite
    // whatever placement c had.
    c->SetParent(f);
    c->localPosition(Engine::Vector3(0, 0, 0));
    c->localScale(Engine::Vector3(1, 1, 1));
    c->localRotation(Engine::Quaternion::identity());
}

std::vector<Ref<Engine::SceneObject>> UtilHelper::GetAllChild(Ref<Engine::SceneObject> target) {
    std::vector<Ref<Engine::SceneObject>> out;
    std::vector<Ref<Engine::Transform>> stack{target->transform()};
    while (!stack.empty()) {
        auto t = stack.back();
        stack.pop_back();
        out.push_back(t->sceneObject());
        // Children are pushed last to first, so the first is popped next. With A holding B and C,
        // and B holding D, the result is A, B, D, C. The explicit stack keeps deep trees off the
        // call stack.
        for (int i = t->childCount() - 1; i >= 0; --i) stack.push_back(t->GetChild(i));
    }
    return out;
}

bool UtilHelper::RectangleContainsScreenPoint(Ref<Engine::RectTransform> rect, Engine::Vector2 screenPos,
                                              Ref<Engine::Camera> uiCamera) {
    return Engine::RectTransformUtility::RectangleContainsScreenPoint(*rect, screenPos, uiCamera.Get());
}

// --- Frame timing ------------------------------------------------------------------------

void UtilHelper::DelayInvoke(OnDone onCallBack, float delayTime) {
    Detail::SequenceHost()->StartSequence(After(delayTime, std::move(onCallBack)));
}
void UtilHelper::InvokeEndOfFrame(OnDone onCallBack) {
    Detail::SequenceHost()->StartSequence(AtEndOfFrame(std::move(onCallBack)));
}
void UtilHelper::InvokeNextFrame(OnDone onCallBack) {
    Detail::SequenceHost()->StartSequence(InNextFrame(std::move(onCallBack)));
}

// --- Tweens ------------------------------------------------------------------------------

Ref<Engine::Tween> UtilHelper::TweenTo(float start, float end, float duration,
                                       Engine::Callback<void(float)> doingCallback, OnDone complateCallback) {
    // Both functions below outlive this call, so the current number is on the heap and shared by
    // them.
    auto value = std::make_shared<float>(start);
    auto t = Engine::DOTween::To([value] { return *value; },
                                 [value, doingCallback](float v) {
                                     *value = v;
                                     // Runs after the number is stored, so the getter is already
                                     // up to date while the script's callback runs.
                                     doingCallback(v);
                                 },
                                 end, duration);
    t->OnComplete(complateCallback);
    return t;
}

Ref<Engine::Tween> UtilHelper::TweenToVector3(Engine::Vector3 start, Engine::Vector3 end, float duration,
                                              Engine::Callback<void(Engine::Vector3)> doingCallback,
                                              OnDone complateCallback) {
    // Unlike in TweenTo, no running value is kept: the getter answers with the fixed start
    // throughout, and the script's callback is itself the setter.
    auto t = Engine::DOTween::ToVector3([start] { return start; }, doingCallback, end, duration);
    t->OnComplete(complateCallback);
    return t;
}

// --- Rendering and capture ---------------------------------------------------------------

void UtilHelper::SetRenderColor(const std::string& key, const std::string& colorstr) {
    // A colour text that cannot be parsed still changes the material, to transparent black.
    if (auto sky = Engine::RenderSettings::skybox()) sky->SetColor(key, GetStringColor(colorstr));
}

void UtilHelper::SetSkyBoxTexture(const std::string& name, Ref<Engine::Texture> texture) {
    if (auto sky = Engine::RenderSettings::skybox()) sky->SetTexture(name, texture);
}

void UtilHelper::SetKeyWord(const std::string& keyword, bool enbale) {
    if (enbale)
        Engine::Shader::EnableKeyword(keyword);
    else
        Engine::Shader::DisableKeyword(keyword);
}

bool UtilHelper::IsSupportASTC() {
    // The device probes one 6x6 ASTC format, which stands for the RGB, RGBA and HDR forms.
    const bool all = Engine::SystemInfo::SupportsTextureFormat(Engine::TextureFormat::ASTC_6x6);
    DebugHelper::Log(Engine::Format("-----------IsSupportASTC {0}", all ? "True" : "False"));
    return all;
}

void UtilHelper::StartCapture3DScene() {
    // Only raises a flag; no picture is taken during this call, so SaveCapturedTexture has to wait
    // until a frame has been drawn.
    Engine::PostProcessPass::CaptureTexture = true;
}

Ref<Engine::Texture2D> UtilHelper::SaveCapturedTexture(std::int32_t downSample) {
    Ref<Engine::RenderTexture> capture = Engine::PostProcessPass::capturedTexture();
    if (!capture) return nullptr;
    // Zero and negative values become 1, which also keeps the divisions below from dividing by
    // zero. They drop the remainder: 1081 at 4 gives 270.
    const int d = std::max(downSample, 1);
    const int width = capture->width() / d, height = capture->height() / d;
    auto& saved = savedCaptureTexture();
    // Clears the same slot that saved refers to, so the test below then makes a texture of the new
    // size. References handed out earlier are left with a destroyed texture.
    if (saved && (saved->width() != width || saved->height() != height)) DestroyCapturedTexture();
    if (!saved) {
        saved = Engine::MakeRef<Engine::Texture2D>(width, height, Engine::TextureFormat::RGB24, false);
        saved->name("savedCaptureTexture");
    }
    // Scaled by drawing it into a target of the new size, then read back.
    auto scaled = Engine::RenderTexture::GetTemporary(width, height);
    Engine::Graphics::Blit(capture, scaled);
    // ReadPixels reads from the active target, so the scaled one is made active for the copy. The
    // former target is put back before the release, so that the released one does not stay active.
    auto before = Engine::RenderTexture::active();
    Engine::RenderTexture::active(scaled);
    saved->ReadPixels(Engine::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), 0, 0);
    saved->Apply(false);
    Engine::RenderTexture::active(before);
    Engine::RenderTexture::ReleaseTemporary(scaled);
    // The next call of the same size writes over these pixels, so a caller who needs to keep the
    // picture must copy it.
    return saved;
}

void UtilHelper::DestroyCapturedTexture() {
    auto& saved = savedCaptureTexture();
    // Destroyed explicitly, since other references may still exist; the slot is then emptied so
    // that the next save makes a new texture.
    if (saved) saved->Destroy();
    saved = nullptr;
}

void UtilHelper::SetRecordUIVideo(bool state) {
    Engine::ForwardRenderer::recordUIVideo = state;
}

Ref<ArfoundationController> UtilHelper::GetArfoundationController() {
    return ARHelper::_ArfoundationController();
}

Ref<Engine::Texture2D> UtilHelper::CaptureScreenshot(float x, float y, std::int32_t width,
                                                     std::int32_t height) {
    // A new texture on every call, which the caller owns and has to destroy, as
    // CaptureScreenshotAndSave does.
    auto t = Engine::MakeRef<Engine::Texture2D>(width, height, Engine::TextureFormat::RGB24, false);
    t->ReadPixels(Engine::Rect(x, y, static_cast<float>(width), static_cast<float>(height)), 0, 0);
    t->Apply();
    return t;
}

void UtilHelper::CaptureScreenshotAndSave(float x, float y, std::int32_t width, std::int32_t height,
                                          const std::string& savePath) {
    auto t = CaptureScreenshot(x, y, width, height);
    Engine::WriteFileAtomically(savePath, t->EncodeToJPG(75));
    // The texture served only for encoding; without this each saved shot would leave one behind.
    t->Destroy();
}

// --- Files -------------------------------------------------------------------------------

std::string UtilHelper::GetTemporaryCachePath(const std::string& name) {
    const auto folder = Engine::Folders::Temporary();
    std::error_code ec;
    // A failure is not reported here: the path is returned all the same, and the later use of the
    // file fails instead. The file itself is not created.
    std::filesystem::create_directories(folder, ec);
    return (folder / name).string();
}

void UtilHelper::DeleteFile(const std::string& path) {
    std::error_code ec;
    // The error code form does not throw for a missing or locked file, and the result is dropped,
    // so the caller cannot tell whether anything was deleted. An empty folder is removed too.
    std::filesystem::remove(path, ec);
}

} // namespace Util
