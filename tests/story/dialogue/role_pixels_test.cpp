// A dialogue role's fade and its blush, in pixels on the software driver. The role's art reads
// the opacity the role control writes ("GlobalAlpha"); the test brings such a shader of its own,
// as a game's art would, and a blush material whose colour's alpha the face control fades.
#include "core/time/time_task_manager.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "story/dialogue/role/role_presentation.h"
#include "support/pictures.h"
#include "support/scene_builders.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

struct Builders : TestScene::Builders {};

// The body fragment is pure white with GlobalAlpha as its alpha, so over the black background a
// pixel's brightness is the opacity itself: 0.5 gives 0.5 * 1 + 0.5 * 0 = 0.5. The property's
// default is 1, so without a control writing it the body would be opaque from the first frame.
const char* kRoleShader = R"(@shader Test/RoleArt
@queue Transparent
@skinning
@property GlobalAlpha float 1
@pass P
@blend SrcAlpha OneMinusSrcAlpha
@zwrite off
@cull Off
@vertex
void main() { gl_Position = ObjectToClipPos(in_Position); }
@fragment
uniform float GlobalAlpha;
out vec4 o;
void main() { o = vec4(1.0, 1.0, 1.0, GlobalAlpha); }
)";

// _Color starts as opaque red, so a reading below full red while the blush is active comes from a
// changed colour, not from the material's defaults.
const char* kBlushShader = R"(@shader Test/Blush
@queue Transparent
@property _Color color 1 0 0 1
@pass P
@blend SrcAlpha OneMinusSrcAlpha
@zwrite off
@cull Off
@vertex
void main() { gl_Position = ObjectToClipPos(in_Position); }
@fragment
uniform vec4 _Color;
out vec4 o;
void main() { o = _Color; }
)";

// Reads the last drawn frame, so a step must come before it. Each call captures the whole screen
// for one pixel. Green tells the white body from the background, and the red blush adds nothing to
// it.
float Grey(Vector2 at) {
    auto shot = ScreenCapture::CaptureScreenshotAsTexture();
    return shot->GetPixel(static_cast<int>(at.x), static_cast<int>(at.y)).g;
}
float Red(Vector2 at) {
    auto shot = ScreenCapture::CaptureScreenshotAsTexture();
    return shot->GetPixel(static_cast<int>(at.x), static_cast<int>(at.y)).r;
}

} // namespace

// Runs on a stepped clock of 0.1 s, so frame counts translate straight into seconds and the curves
// don't depend on the machine's speed. Body and blush are sampled at separate points, first
// through a fade in and out of the role, then through one blush.
TEST(RolePixels, ARoleFadesThroughGlobalAlphaAndABlushComesAndGoes) {
    Log::SetTerminal(false);
    Time::UseSteppedClock(0.1f);
    Time::Reset();
    GraphicsOptions o;
    o.width = 80;
    o.height = 40;
    GraphicsDevice::Open(o);
    SceneManager::CreateScene("Role");
    auto camObject = SceneObject::Create("Camera");
    camObject->transform()->position({0, 0, -5});
    auto cam = camObject->AddComponent<Camera>();
    cam->orthographic(true);
    cam->orthographicSize(1);
    cam->clearFlags(CameraClearFlags::SolidColor);
    cam->backgroundColor(Color(0, 0, 0, 1));

    // The role's body on the left, the blush on the right.
    auto role = SceneObject::Create("Role");
    auto bodyObject = SceneObject::Create("Body");
    bodyObject->transform()->SetParent(role->transform(), false);
    bodyObject->transform()->position({-1, 0, 0});
    auto body = bodyObject->AddComponent<SkinnedMeshRenderer>();
    body->sharedMesh(Builders::Quad(0.8f));
    body->sharedMaterial(MakeRef<Material>(Shader::FromSource(kRoleShader, "role_art.shader")));
    auto fade = role->AddComponent<DialogueRoleMatCtrl>();
    auto faceObject = SceneObject::Create("Face");
    faceObject->transform()->SetParent(role->transform(), false);
    auto face = faceObject->AddComponent<DialogueFaceControl>();
    auto blushMat = MakeRef<Material>(Shader::FromSource(kBlushShader, "blush.shader"));
    auto blush = Builders::Place(Builders::Quad(0.8f), blushMat, {1, 0, 0}, "Shy1");
    blush->transform()->SetParent(faceObject->transform(), true);
    // This decoy sits at y = 5, outside the camera's view of -1 to 1. If type 1 picked it instead
    // of the blush, the sampled pixel would stay black and the check on the peak would fail. It
    // has a material of its own, so the two blushes share no colour.
    auto other = Builders::Place(Builders::Quad(0.8f),
                                 MakeRef<Material>(Shader::FromSource(kBlushShader, "blush.shader")),
                                 {0, 5, 0}, "Shy0");
    other->transform()->SetParent(faceObject->transform(), true);
    face->LookShy = {Ref<Renderer>(other), Ref<Renderer>(blush)}; // type 1 is the second
    other->sceneObject()->SetActive(false);                       // the art starts without a blush
    blush->sceneObject()->SetActive(false);

    // Forty pixels cover two world units in height, so one unit is 20 pixels: the body is sampled
    // at about (20, 20) and the blush at (60, 20). The camera and both quads stay put, so the
    // points hold for the whole test.
    const Vector3 b = cam->WorldToScreenPoint({-1, 0, 0}), s = cam->WorldToScreenPoint({1, 0, 0});
    const Vector2 bodyAt{b.x, b.y}, blushAt{s.x, s.y};
    fade->SetAlphaDuration(1);
    fade->PlayFadeIn(nullptr);
    std::vector<float> seen;
    // A fade of 1 s takes ten steps of 0.1 s; twelve leave room for it to settle at its end value.
    for (int i = 0; i < 12; ++i) {
        FrameLoop::Step();
        seen.push_back(Grey(bodyAt));
    }
    ScreenCapture::WriteScreenshot(Testing::Picture("role_faded_in.png"));
    EXPECT_LT(seen.front(), 0.25f) << "the role starts see-through";
    // seen[4] follows the fifth step, about 0.5 s into the fade. The wide band from 0.3 to 0.7
    // tolerates a frame's shift in when the fade starts counting.
    EXPECT_GT(seen[4], 0.3f);
    EXPECT_LT(seen[4], 0.7f) << "half way";
    EXPECT_GT(seen.back(), 0.95f) << "and ends opaque";
    // A drop of up to 0.02 between frames is forgiven as rounding: 0.50 then 0.49 passes, 0.50
    // then 0.47 fails.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i] + 0.02f, seen[i - 1]) << "never darker";
    fade->PlayFadeOut(nullptr);
    for (int i = 0; i < 12; ++i) FrameLoop::Step();
    EXPECT_LT(Grey(bodyAt), 0.05f) << "faded out";

    // The blush of type 1: after 0.2 s it fades in over 0.3 s, stays 0.5 s, fades out over 0.3 s.
    face->PlayShyAnim(1, 0.2f, 0.3f, 0.5f, 0.3f);
    std::vector<float> red;
    // The phases add up to 0.2 + 0.3 + 0.5 + 0.3 = 1.3 s, or 13 steps; the 20 steps cover 2 s, so
    // the last sample lies well after the blush has gone.
    for (int i = 0; i < 20; ++i) {
        Util::TimeTaskManager::Instance()->Update(); // the application's root runs the timed tasks
        FrameLoop::Step();
        red.push_back(Red(blushAt));
    }
    const float top = *std::max_element(red.begin(), red.end());
    std::string trace;
    // Cuts each value to four characters, such as 0.53, so a failure prints the whole curve on one
    // line.
    for (float r : red) trace += std::to_string(r).substr(0, 4) + " ";
    EXPECT_GT(top, 0.9f) << "the blush shows";
    EXPECT_LT(red.front(), top - 0.3f) << "it fades in: " << trace;
    EXPECT_LT(red.back(), 0.05f) << "and out again";

    FrameLoop::Shutdown();
    EXPECT_EQ(GraphicsDevice::TakeErrors(), std::vector<std::string>{});
    GraphicsDevice::Close();
    Log::SetTerminal(true);
}
