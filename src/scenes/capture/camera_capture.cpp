/*
 * Renders a camera into a texture, or a target turned step by step into a sheet, and can write the
 * result as a PNG. With a target, capture first has Layout run Turn twice, which fills
 * listRenderValue and fixes the sheet's size. It then replays that list, posing the target and
 * having RenderInto draw each cell. The plan must be complete first, because the sheet texture is
 * allocated from its size. Layout also stores the target's starting pose, which Turn and the end
 * of capture rely on.
 */
#include "scenes/capture/camera_capture.h"

#include "engine/base/date_time.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/screen.h"
#include "engine/platform/folders.h"
#include "engine/scene/scene_object.h"

#include <algorithm>
#include <cmath>

using namespace Engine;

namespace {

constexpr int kRowLimit = 10800;
// Eight steps make 180 degrees, so each turn covers half a circle, and both contain the 0 and 180
// degree views.
constexpr float kStep = 22.5f;

} // namespace

void CameraCapture::ResetCamera(const Ref<Camera>& camera) {
    if (camera) targetCamera = camera;
}

Ref<Texture2D> CameraCapture::capture(const Ref<Camera>& camera) {
    return capture(camera, Screen::width(), Screen::height());
}

void CameraCapture::RenderInto(Camera& camera, Texture2D& result, int width, int height, int x, int y) {
    // Eight samples, or as many as the device draws with.
    auto rt = MakeRef<RenderTexture>(width, height, 24);
    rt->antiAliasing(8);
    camera.targetTexture(rt);
    try {
        camera.Render();
        // ReadPixels is given no source, so rt has to be the active target before it runs.
        RenderTexture::active(rt);
        result.ReadPixels(Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), x, y);
    } catch (...) {
        // A failed render must not leave the camera or the active target on a released texture, so
        // both are unset before the rethrow.
        camera.targetTexture(nullptr);
        RenderTexture::active(nullptr);
        rt->Release();
        throw;
    }
    result.filterMode(FilterMode::Point);
    camera.targetTexture(nullptr);
    RenderTexture::active(nullptr);
    rt->Release();
}

// With the pivot at (5, 0, 2) and the visual centre at (4, 1, 3) this gives x 1, z -1 and w 1. A
// centre whose z is below the pivot's gives z 0.
Vector4 CameraCapture::CenterOffset() const {
    Vector3 p = targetObject->position();
    // The extent of what the target draws; a target that draws nothing is its own centre.
    bool any = false;
    Bounds extent(p, {});
    for (auto& r : targetObject->sceneObject()->GetComponentsInChildren<Renderer>(false)) {
        if (!r->enabled()) continue;
        if (!any) {
            extent = r->bounds();
            any = true;
        } else {
            extent.Encapsulate(r->bounds());
        }
    }
    Vector3 c = extent.center;
    return {p.x - c.x, 0, p.z - std::max(c.z, p.z), std::fabs(p.x - c.x)};
}

void CameraCapture::Turn(int width, int height, float sign, int& x, int& rowWidest) {
    for (int i = 0; i <= 8; ++i) {
        Vector3 angles{rotat.x, rotat.y + sign * static_cast<float>(i) * kStep, rotat.z};
        targetObject->position(worldPos);
        // The renderers' bounds change with the rotation, so the target is really posed before
        // CenterOffset measures it.
        targetObject->localEulerAngles(angles);
        Vector4 o = CenterOffset();
        double centreTerm = std::trunc(static_cast<double>(o.w) * width * 1.3);
        // A view of a target thousands of units off its centre: no wider than a texture may be.
        centreTerm = std::clamp(centreTerm, 0.0, 16384.0);
        // Views 0 to 4 get no extra width, views 5 to 8 get 200 to 800. For width 256, an x offset
        // of 0.5 and i = 8 this is 256 + 800 + 166 = 1222.
        int w = width + std::max(0, i - 4) * 200 + static_cast<int>(centreTerm);
        if (x + w > kRowLimit) {
            rtWidth = std::max(rtWidth, x);
            ++heightLayer;
            x = 0;
        }
        RenderValue v;
        v.pos = Vector3{o.x, o.y, o.z} + worldPos;
        v.rotat = angles;
        v.width = w;
        v.height = height;
        v.offsetWidth = x;
        v.offsetHeight = height * heightLayer;
        v.rect = Rect(0, 0, static_cast<float>(w), static_cast<float>(height));
        listRenderValue.push_back(v);
        x += w;
        rowWidest = std::max(rowWidest, x);
    }
}

void CameraCapture::Layout(const Ref<Camera>& camera, int width, int height) {
    listRenderValue.clear();
    if (!camera) {
        isRender = false;
        return;
    }
    // Read before Turn runs, because Turn moves and rotates the target.
    worldPos = targetObject->position();
    rotat = targetObject->localEulerAngles();
    pos = targetObject->localPosition();
    isRender = true;
    rtWidth = width;
    rtheight = height;
    heightLayer = 0;
    int x = 0, widest = 0;
    Turn(width, height, 1, x, widest);
    rtWidth = std::max(rtWidth, x);
    ++heightLayer;
    x = 0;
    Turn(width, height, -1, x, widest);
    rtWidth = std::max({rtWidth, x, widest});
    // heightLayer is the index of the last row, hence the + 1. At 1920 x 1080 with a centred
    // target, five cells reach 9600 and the sixth, 2120 wide, starts a new row, so each turn takes
    // two rows and the sheet is 9680 x 4320.
    rtheight = height * (heightLayer + 1);
}

Ref<Texture2D> CameraCapture::capture(const Ref<Camera>& camera, int width, int height) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw ArgumentError("CameraCapture: a capture of " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels");
    if (!targetObject) {
        if (!camera) throw ArgumentNullError("CameraCapture: no camera to capture");
        auto result = MakeRef<Texture2D>(width, height, TextureFormat::RGBA32, false, true);
        RenderInto(*camera, *result, width, height, 0, 0);
        // Set only once the drawing has succeeded, so an exception leaves the last result as it
        // was.
        texture = result;
        return result;
    }
    Layout(camera, width, height);
    if (!isRender) {
        Log::Plain("不能出图！！！！");
        return nullptr;
    }
    auto result = MakeRef<Texture2D>(rtWidth, rtheight, TextureFormat::RGBA32, false, true);
    for (const auto& v : listRenderValue) {
        targetObject->position(v.pos);
        targetObject->localEulerAngles(v.rotat);
        RenderInto(*camera, *result, v.width, v.height, v.offsetWidth, v.offsetHeight);
    }
    // This is not the starting pose: only the z angle and the local x and z survive, so a local
    // position of (2, 1.5, 3) becomes (2, 0, 3).
    targetObject->localEulerAngles({0, 0, rotat.z});
    targetObject->localPosition({pos.x, 0, pos.z});
    texture = result;
    return result;
}

// Nothing is put between savePath and the time stamp, so savePath has to bring its own closing
// slash.
std::string CameraCapture::SavePathAt(const DateTime& localTime) const {
    return Folders::Data().string() + "/" + savePath + localTime.ToString("MMddyyHHmmssfff") + fileName;
}

void CameraCapture::saveCapture() {
    int width = 0, height = 0;
    switch (captureSize) {
    case CaptureSize::ScreenResolution:
        width = Screen::width();
        height = Screen::height();
        break;
    case CaptureSize::CameraSize:
        if (!targetCamera) throw ArgumentNullError("CameraCapture: no targetCamera");
        width = targetCamera->pixelWidth();
        height = targetCamera->pixelHeight();
        break;
    case CaptureSize::FixedSize: {
        // Clamping to just outside 1 to 16384 keeps the cast in range and still lets capture
        // reject the size: 20000 becomes 16385, and NaN becomes 0.
        auto whole = [](float v) {
            return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1.0f, 16385.0f)) : 0;
        };
        width = whole(pixelSize.x);
        height = whole(pixelSize.y);
        break;
    }
    }
    std::string path = SavePathAt(DateTime::Now());
    auto shot = capture(targetCamera, width, height);
    if (!shot) return;
    saveTexture(path, shot);
}

void CameraCapture::saveTexture(const std::string& path, const Ref<Texture2D>& texture) {
    if (!texture) throw ArgumentNullError("CameraCapture.saveTexture: no texture");
    WriteFileAtomically(path, texture->EncodeToPNG());
}
