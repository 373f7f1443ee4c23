// CameraCapture: renders a camera into a texture and writes it as a PNG file.
//
// Without a target object it takes one picture of what the camera sees. With one it makes a
// turnaround sheet: the target is turned in 22.5° steps, nine one way and nine the other, each
// view drawn into its own cell, the cells packed in rows of at most 10800 pixels (a row that
// reaches exactly 10800 is not full); the second turn starts a new row. Each view shifts the
// target so that its visual centre sits at its pivot's x and no farther forward than the pivot,
// and views of a target far off centre get wider cells. Afterwards the target stands upright on
// its local ground.
//
//     capture.targetCamera = camera
//     capture.targetObject = model.transform
//     local sheet = capture:capture(camera, 256, 256)   -- 18 views
//     capture:saveCapture()   -- <app folder>/StreamingAssets/<MMddyyHHmmssfff>cameraCapture.png
//
// The sheet stays in memory until something draws it. Main thread only.
#pragma once
#include "engine/base/date_time.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/texture.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

#include <string>
#include <vector>

class SCRIPT(Lua) CameraCapture final : public Engine::Component {
public:
    enum class SCRIPT(Lua) CaptureSize { CameraSize = 0, ScreenResolution = 1, FixedSize = 2 };

    /// One view of a sheet: where the target goes and the cell it is drawn into.
    struct SCRIPT(Lua) RenderValue {
        Engine::Vector3 pos{};   ///< world position given to the target
        Engine::Vector3 rotat{}; ///< local Euler angles given to it
        int width = 0;
        int height = 0;
        int offsetWidth = 0;  ///< the cell's x in the sheet
        int offsetHeight = 0; ///< the cell's y in the sheet
        Engine::Rect rect{};  ///< the region read from the view's render target
    };

    STORED() Engine::Ref<Engine::Camera> targetCamera;
    STORED() Engine::Ref<Engine::Transform> targetObject;
    /// Kept for the scripts; the capture does not read it.
    STORED() float offsetHeight = 0;
    STORED() CaptureSize captureSize = CaptureSize::CameraSize;
    STORED() Engine::Vector2 pixelSize {};
    /// A folder below the app folder.
    STORED() std::string savePath = "StreamingAssets/";
    STORED() std::string fileName = "cameraCapture.png";

    /// Sets targetCamera; an unset camera keeps the one there is.
    void ResetCamera(const Engine::Ref<Engine::Camera>& camera);
    /// At the screen's size.
    Engine::Ref<Engine::Texture2D> capture(const Engine::Ref<Engine::Camera>& camera);
    /// A picture, or with targetObject a sheet; none (and a log line) for a sheet without camera.
    Engine::Ref<Engine::Texture2D> capture(const Engine::Ref<Engine::Camera>& camera, int width, int height);
    /// Captures targetCamera at the size captureSize chooses and writes the PNG below the app
    /// folder; an IoError naming the path when it cannot be written.
    void saveCapture();
    static void saveTexture(const std::string& path, const Engine::Ref<Engine::Texture2D>& texture);

    /// The views of the last sheet.
    PROPERTY const std::vector<RenderValue>& RenderValues() const noexcept { return listRenderValue; }
    /// The last result.
    PROPERTY Engine::Ref<Engine::Texture2D> LastTexture() const noexcept { return texture; }
    /// The path saveCapture writes at a moment (local time).
    NOSCRIPT std::string SavePathAt(const Engine::DateTime& localTime) const;

private:
    /// x, y, z: how far the target's visual centre is from its pivot; w: |x|.
    Engine::Vector4 CenterOffset() const;
    void Layout(const Engine::Ref<Engine::Camera>& camera, int width, int height);
    void Turn(int width, int height, float sign, int& x, int& rowWidest);
    static void RenderInto(Engine::Camera& camera, Engine::Texture2D& result, int width, int height, int x,
                           int y);

    std::vector<RenderValue> listRenderValue;
    Engine::Ref<Engine::Texture2D> texture;
    Engine::Vector3 worldPos{}, pos{}, rotat{};
    int heightLayer = 0;
    int rtWidth = 0, rtheight = 0;
    bool isRender = false;
};
