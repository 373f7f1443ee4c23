// Scene effect components on the stepped clock: the light and its bearers, the scatter, timed
// removal, render queues and the self-drawing UI line.
#include "effects/scene/scene_effects.h"
#include "effects/scene/zw_ui_line.h"

#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/texture.h"
#include "engine/math/random.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Besides device, scene and clock, the fixture records the text of each logged notice, because
// some components report what they did only through the log.
class SceneEffects : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        GraphicsOptions o;
        o.width = o.height = 32;
        GraphicsDevice::Open(o);
        Time::UseSteppedClock(0.05f);
        Time::Reset();
        SceneManager::CreateScene("Scene");
        lines = [this](const std::string& text, const std::string&, LogLevel) { logged.push_back(text); };
        Log::Notice().Add(lines);
    }
    void TearDown() override {
        // The handler captures this, so it must leave the log before the fixture is gone. It is
        // kept as a member because Remove needs the same handler that was added.
        Log::Notice().Remove(lines);
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
        Log::SetTerminal(true);
    }
    void Seconds(float s) {
        // Runs whole frames until the time is reached. The 0.001 s taken off absorbs rounding: for
        // 0.45 s, nine steps may add up to slightly less than 0.45, and without the margin a tenth
        // would run and cross the 0.5 s that the removal test waits for.
        const float end = Time::time() + s - 0.001f;
        while (Time::time() < end) FrameLoop::Step();
    }
    bool Logged(const std::string& text) const {
        return std::find(logged.begin(), logged.end(), text) != logged.end();
    }
    std::vector<std::string> logged;
    Event<const std::string&, const std::string&, LogLevel>::Handler lines;
};

} // namespace

TEST_F(SceneEffects, TheLightFollowsTheBearerEnabledLastAndNoneAfterIt) {
    auto lamp = SceneObject::Create("Lamp");
    auto light = lamp->AddComponent<Light>();
    // The source has to exist before any bearer: bearers find it through Instance, and one enabled
    // without it does nothing, as the last line of the test shows.
    auto source = lamp->AddComponent<LightSource>();
    ASSERT_EQ(LightSource::Instance(), source);
    auto bearer = [](const char* name, Vector3 at, Color c) {
        auto o = SceneObject::Create(name);
        o->transform()->position(at);
        o->transform()->eulerAngles({30, 45, 0});
        // The bearer registers while it is being added, before its colour and intensity are set.
        // The light takes those values in the next frame, so setting them afterwards is early
        // enough.
        auto b = o->AddComponent<LightBearer>();
        b->color = c;
        b->intensity = 2;
        return b;
    };
    auto a = bearer("A", {1, 2, 3}, Color(1, 0, 0, 1));
    auto b = bearer("B", {4, 5, 6}, Color(0, 0, 1, 1));
    // B was enabled after A and so displaced it. A stays enabled as a component but is no longer
    // the active bearer.
    EXPECT_EQ(source->ActivatedBearer, b);
    EXPECT_FALSE(a->active);
    FrameLoop::Step();
    EXPECT_EQ(lamp->transform()->position(), Vector3(4, 5, 6));
    // The angles pass through a rotation and back, so they are compared with a tolerance, while
    // the position must be exact.
    EXPECT_LT((lamp->transform()->eulerAngles() - Vector3(30, 45, 0)).magnitude(), 1e-3f);
    EXPECT_EQ(light->color(), Color(0, 0, 1, 1));
    EXPECT_EQ(light->intensity(), 2);
    b->enabled(false);
    EXPECT_FALSE(source->ActivatedBearer) << "not A: nobody takes over";
    // Being enabled is not enough to carry the light; the act of enabling is. Switching A off and
    // on makes it the latest.
    a->enabled(false);
    a->enabled(true);
    EXPECT_EQ(source->ActivatedBearer, a);
    // B is not the active bearer at this point, so its end must lower the count without clearing
    // A.
    SceneObject::DestroyImmediate(b->sceneObject());
    EXPECT_EQ(source->ActivatedBearer, a) << "another bearer's end leaves it";
    EXPECT_EQ(source->bearerCount(), 1);
    SceneObject::DestroyImmediate(a->sceneObject());
    EXPECT_FALSE(source->ActivatedBearer);
    SceneObject::DestroyImmediate(lamp);
    EXPECT_FALSE(LightSource::Instance());
    bearer("C", {0, 0, 0}, Color(1, 1, 1, 1)); // without a light: nothing
}

TEST_F(SceneEffects, TheScatterPlacesSpinsAndScrollsItsCopies) {
    auto white = MakeRef<Texture2D>(2, 2, TextureFormat::RGBA32, false);
    auto prefab = Template::Parse(R"({"name": "Leaf", "roots": [{"name": "Leaf",
        "components": [{"$type": "Engine.MeshFilter"}, {"$type": "Engine.MeshRenderer"}]}]})",
                                  "leaf.json");
    auto textured = MakeRef<Material>(Shader::Find("Kalvet/Unlit"));
    textured->mainTexture(white);
    auto plain = MakeRef<Material>(Shader::Find("Kalvet/Unlit"));
    struct Case {
        int num;
        float range;
    } cases[] = {{0, 0}, {4, 0}, {6, 3}};
    for (auto [num, range] : cases) {
        auto creatorObject = SceneObject::Create("Creator");
        // Adding a component to an active object would start it at once. Kept inactive, the
        // creator gets its template, count and ranges first and makes the copies when it is
        // switched on.
        creatorObject->SetActive(false);
        creatorObject->transform()->position({5, 0, 0});
        auto creator = creatorObject->AddComponent<AutoCreater>();
        creator->m_obj = prefab;
        creator->m_num = num;
        creator->m_range = range;
        // Equal lower and upper limits leave nothing to chance, so one frame of 0.05 s must scroll
        // by 0.5 x 0.05 = 0.025 and turn by 90 x 0.05 = 4.5 degrees.
        creator->m_uvMinSpeed = creator->m_uvMaxSpeed = {0.5f, 0};
        creator->m_minRotationSpeed = creator->m_maxRotationSpeed = 90;
        creatorObject->SetActive(true);
        auto copies = creator->copies();
        ASSERT_EQ(static_cast<int>(copies.size()), num);
        for (auto& c : copies) {
            const float off = (c->transform()->position() - Vector3(5, 0, 0)).magnitude();
            EXPECT_LE(off, range + 1e-4f);
            const float scale = c->transform()->localScale().x;
            EXPECT_GE(scale, 1);
            EXPECT_LE(scale, 2);
        }
        if (num == 4) {
            auto unit = copies[0]->GetComponent<AutoUnit>();
            auto renderer = copies[0]->GetComponent<MeshRenderer>();
            // Replaced after the copy was made, so the unit has to look at the materials its
            // renderer has now. One has a texture and one has none, to show which of them scrolls.
            renderer->sharedMaterials({textured, plain});
            // Only the change in angle is checked, so the test holds whatever angle the copy
            // started from.
            const float angle = unit->m_angle;
            FrameLoop::Step();
            auto ms = renderer->materials();
            EXPECT_NEAR(ms[0]->GetTextureOffset("_MainTex").x, 0.025f, 1e-5f);
            EXPECT_EQ(ms[1]->GetTextureOffset("_MainTex").x, 0) << "only the textured one scrolls";
            EXPECT_NEAR(unit->m_angle - angle, 4.5f, 1e-3f);
        }
        SceneObject::DestroyImmediate(creatorObject);
        for (auto& c : copies) EXPECT_FALSE(c) << "the copies go with their creator";
    }
    auto empty = SceneObject::Create("Empty")->AddComponent<AutoCreater>();
    FrameLoop::Step();
    EXPECT_FALSE(empty) << "without a template it removes itself";
}

TEST_F(SceneEffects, TimedRemovalAndRenderQueues) {
    auto timed = SceneObject::Create("Timed");
    timed->AddComponent<KalvetEngine::Destroy>()->m_time = 0.5f;
    // Nine frames bring the time to 0.45 s, one short of the limit. The next three pass it and end
    // at 0.6 s.
    Seconds(0.45f);
    EXPECT_TRUE(timed);
    Seconds(0.15f);
    EXPECT_FALSE(timed);
    EXPECT_TRUE(Logged("Time over."));

    // Added to an active object, so it runs at once, finds no renderer and says so in the log
    // without needing a frame.
    SceneObject::Create("Bare")->AddComponent<Assets::Src::UIQueue>();
    EXPECT_TRUE(Logged("not render"));
    auto quad = SceneObject::Create("Quad");
    // Inactive while it is put together, so the queue number is in place before the component
    // applies it.
    quad->SetActive(false);
    quad->AddComponent<MeshFilter>();
    auto r = quad->AddComponent<MeshRenderer>();
    auto shared = MakeRef<Material>(Shader::Find("Kalvet/Unlit"));
    r->sharedMaterial(shared);
    quad->AddComponent<Assets::Src::UIQueue>()->m_renderQueue = 3100;
    quad->SetActive(true);
    // Read back from the renderer, since the material there is no longer the one it was given.
    // Writing to the shared one would move every other object that uses it into the same queue.
    EXPECT_EQ(r->sharedMaterial()->renderQueue(), 3100);
    EXPECT_NE(shared->renderQueue(), 3100) << "its own copy";

    // The footprint pool: one object for every owner; none placed.
    auto feet = SceneObject::Create("Hero")->AddComponent<KalvetEngine::FootPrintCollect>();
    // A second owner must not create a second pool: the pool is static, and the object found by
    // its name is that same one.
    SceneObject::Create("Other")->AddComponent<KalvetEngine::FootPrintCollect>();
    FrameLoop::Step();
    EXPECT_EQ(feet->footAssetName(), "FootPrintCollect_Cube");
    auto pool = KalvetEngine::FootPrintCollect::rootPool();
    ASSERT_TRUE(pool);
    EXPECT_EQ(SceneObject::Find("FootPrintPool"), pool);
    EXPECT_EQ(KalvetEngine::FootPrintCollect::inUse(), 0);
    // The pool is shared by all owners, so the test destroys it itself and leaves none behind for
    // the next.
    SceneObject::DestroyImmediate(pool);
}

TEST_F(SceneEffects, AnAnimatedLineIsWholeAfterItsTimeAndCallsOnce) {
    auto panel = UI::CreateObject("Panel");
    int calls = 0;
    auto line = Yarlo::ZWUILine::CreateAnimLine(panel, [&calls] { ++calls; }, 0.5f);
    EXPECT_EQ(line->name(), "UILine");
    EXPECT_EQ(line->transform()->parent(), panel);
    EXPECT_EQ(line->endRatio(), 0);
    Seconds(0.25f);
    // Half the time has passed, but the share is only required to be well inside the range, so the
    // check does not depend on how the animation is eased.
    EXPECT_GT(line->endRatio(), 0.1f);
    EXPECT_LT(line->endRatio(), 0.9f);
    Seconds(0.3f);
    // 0.55 s have passed, and the share must stop at exactly 1. The later half second shows that
    // the callback is not repeated once the line is whole.
    EXPECT_EQ(line->endRatio(), 1);
    EXPECT_EQ(calls, 1);
    Seconds(0.5f);
    EXPECT_EQ(calls, 1);
    // Destroyed while it draws: nobody is called.
    auto gone = Yarlo::ZWUILine::CreateAnimLine(nullptr, [&calls] { ++calls; }, 0.5f);
    SceneObject::DestroyImmediate(gone->sceneObject());
    // Twice the animation's length: a callback that outlived its line would have raised the count
    // to 2 by now.
    Seconds(1);
    EXPECT_EQ(calls, 1);
    // Drawn along the default spline, up to the drawn share of its length.
    auto canvas = SceneObject::Create("Canvas")->AddComponent<Canvas>();
    // Made under a canvas, so that a frame builds the mesh whose vertices are read next.
    auto whole = Yarlo::ZWUILine::CreateLine(canvas->transform());
    FrameLoop::Step();
    const auto& mesh = whole->builtMesh();
    // An assertion and not an expectation, because back() on an empty list is undefined.
    ASSERT_GT(mesh.currentVertCount(), 50);
    EXPECT_NEAR(mesh.positions.back().x, 100, 3);
    whole->endRatio(0.5f);
    FrameLoop::Step();
    // The default spline runs from x = -100 to 100 and is cut by length, so half of it ends near
    // 0. The mesh is fetched again because the frame rebuilt it.
    EXPECT_NEAR(whole->builtMesh().positions.back().x, 0, 3) << "half its length: the middle";
    auto spline = Yarlo::ZWUILineSpline::Default();
    EXPECT_EQ(spline->Evaluate(0), Vector2(-100, 0));
    EXPECT_EQ(spline->Evaluate(1), Vector2(100, 0));
    // Evaluate takes the curve's parameter and not a share of its length. A third of the way, it
    // must hit the inner point exactly, without cutting the corner.
    EXPECT_EQ(spline->Evaluate(1.0f / 3), Vector2(-50, 40)) << "through its points";
}

TEST_F(SceneEffects, SkinnedMeshesGetAStaticMirrorBakedEveryFrame) {
    auto parent = SceneObject::Create("Stage");
    auto root = SceneObject::CreateChild("Hero", parent->transform());
    root->transform()->position({3, 0, 0});
    auto body = SceneObject::CreateChild("Body", root->transform());
    auto meshes = SceneObject::CreateChild("Meshes", body->transform());
    auto skinObject = SceneObject::CreateChild("Skin", meshes->transform());
    auto hip = SceneObject::CreateChild("Hip", root->transform());
    auto mesh = MakeRef<Mesh>();
    mesh->vertices({{-0.2f, 0, 0}, {0.2f, 0, 0}, {-0.2f, -1, 0}});
    mesh->triangles({0, 1, 2});
    // Each vertex follows bone 0 with full weight, so any move of the hip must appear unchanged in
    // all three.
    mesh->boneWeights({{1, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}});
    // Taken while the hip is still in its rest pose; bone and bind matrix then cancel out, and the
    // mesh is deformed only once the hip moves.
    mesh->bindposes({hip->transform()->worldToLocalMatrix()});
    auto skin = skinObject->AddComponent<SkinnedMeshRenderer>();
    skin->sharedMesh(mesh);
    skin->bones({hip->transform()});
    skin->sharedMaterial(MakeRef<Material>(Shader::Find("Kalvet/Unlit")));
    // Added last, when the skin already has its mesh, bones and material to convert.
    auto converter = root->AddComponent<SkinMeshConverter>();
    FrameLoop::Step();
    auto mirror = converter->mirror();
    ASSERT_TRUE(mirror);
    EXPECT_EQ(mirror->name(), "Hero_Simple");
    // The mirror stands beside the hero under the same parent, not inside it, and so must take
    // over the hero's position.
    EXPECT_EQ(mirror->transform()->parent(), parent->transform());
    EXPECT_EQ(mirror->transform()->position(), Vector3(3, 0, 0));
    // The chain repeats the names from the converter's object down to the renderer's grandparent.
    auto copy = mirror->transform()->Find("Hero/Body/Skin");
    ASSERT_TRUE(copy);
    auto baked = copy->sceneObject()->GetComponent<MeshFilter>()->sharedMesh();
    ASSERT_EQ(baked->vertexCount(), 3);
    // Kept as a plain number, because the next bake may write into the same mesh and change what
    // it holds.
    const float before = baked->vertices()[2].y;
    hip->transform()->localPosition({0, 2, 0});
    FrameLoop::Step();
    EXPECT_NEAR(copy->sceneObject()->GetComponent<MeshFilter>()->sharedMesh()->vertices()[2].y - before, 2,
                1e-4f)
        << "baked again in the new pose";
    // The second bake must reuse the copied chain; adding another one each frame would make the
    // mirror grow without end.
    EXPECT_EQ(mirror->transform()->childCount(), 1) << "rebuilt in place";
    // The argument asks for a reset. The old mirror is then destroyed, and a different object
    // takes its place within the next frame.
    converter->SimpleSkinMesh(true);
    FrameLoop::Step();
    EXPECT_FALSE(mirror) << "a reset makes the mirror anew";
    EXPECT_TRUE(converter->mirror());
}
