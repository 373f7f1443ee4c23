// The club map in the packed test game. Lua walks the hero round a crate on a mesh baked in the
// background, by destination and by a tap on the ground, with the camera rig following; the
// occlusion ray finds the crate. The map maker's harness walks the hero by the joystick, names
// furniture through its own Lua environment and dumps the layout as worked out by hand.
#include "game_fixture.h"

#include "engine/animation/animator.h"
#include "engine/camera/virtual_camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/lua/lua_env.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/collider.h"
#include "scenes/society/society.h"
#include "scripting/ui_events/ui_event_mediator.h"

using namespace Engine;

namespace {

// The fixture adds a small graphics device, a record of log lines and builders for the map and the
// hero to the packed game. Each test puts its own scene together from these, and only the first
// one fills env.
class SocietyTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The listener is added before packing, so lines holds everything logged from then on. It
        // captures this fixture, so TearDown has to remove it before the fixture is gone.
        Log::Notice().Add(logged_);
        GraphicsOptions o;
        // The size matters to the tap test, whose second tap uses x = 48, the middle of a view 96
        // wide.
        o.width = 96;
        o.height = 64;
        GraphicsDevice::Open(o);
        Pack();
    }
    void TearDown() override {
        // These handlers are static and would outlive the scene. Left set, they could call into a
        // harness that has been destroyed.
        UIEventMediator::OnJoyStickMove = nullptr;
        UIEventMediator::OnJoyStickMoveEnd = nullptr;
        // The environment goes before the base class tears down the game, because its globals
        // refer to scene objects and components. The test for null is needed since the harness
        // test never makes one here.
        if (env) env->Dispose();
        env = nullptr;
        GameTest::TearDown();
        GraphicsDevice::Close();
        Log::Notice().Remove(logged_);
    }

    // A block is both a collider, which rays can hit, and a source for the mesh bake. Its layer
    // lets a ray pick it out. The map's root stays at the origin, so a place given here is the
    // same in the world and under the parent.
    static Ref<SceneObject> Block(const std::string& name, const Ref<SceneObject>& parent, Vector3 at,
                                  Vector3 size, int layer) {
        auto o = SceneObject::Create(name);
        o->transform()->SetParent(parent->transform(), false);
        o->transform()->position(at);
        o->AddComponent<BoxCollider>()->size(size);
        o->AddComponent<NavMeshSource>();
        o->layer(layer);
        return o;
    }
    // A floor 12 wide a little off the origin (so no sample of the harness falls on its edge),
    // a crate in the middle on layer 9, and the map's builder on the root.
    Ref<SceneObject> Map(float floorSize = 12) {
        auto map = SceneObject::Create("Map");
        Block("Floor", map, {0.1f, -0.5f, 0.1f}, {floorSize, 1, floorSize}, 17);
        Block("Crate", map, {0, 0.75f, 0}, {2, 1.5f, 2}, 9);
        map->AddComponent<NavMeshBuilder>()->agentRadius(0.3f);
        return map;
    }
    // All three states share one looping clip of 1 s, as the tests ask only which state is
    // playing. The names have to match those the Lua script and the harness play.
    static Ref<AnimatorController> Moves() {
        auto clip = MakeRef<AnimationClip>();
        clip->length = 1;
        clip->loop = true;
        auto c = MakeRef<AnimatorController>();
        AnimatorControllerLayer layer;
        layer.name = "Base";
        for (const char* s : {"Idle", "Player_action_walk", "Player_action_stay"})
            layer.states.push_back({s, "", clip, 1, {}});
        c->layers.push_back(layer);
        return c;
    }
    // The hero: an agent, an animator run by an animation control, an assembled character
    // listing that control, and the club's player component.
    Ref<SceneObject> Hero(Vector3 at) {
        auto hero = SceneObject::Create("Hero");
        hero->transform()->position(at);
        hero->AddComponent<NavMeshAgent>()->speed(3);
        auto animator = hero->AddComponent<Animator>();
        animator->runtimeAnimatorController(Moves());
        auto control = hero->AddComponent<AnimationControl>();
        control->m_animator = animator;
        hero->AddComponent<AssembledCharacter>()->AnimationControlList.push_back(control);
        hero->AddComponent<SocietyPlayer>();
        return hero;
    }
    // Steps frames until done() says so after a frame, as a script's Update would ask.
    static bool Frames(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            FrameLoop::Step();
            if (done()) return true;
        }
        return false;
    }

    // Only the Lua test makes an environment of its own. In the harness test this stays null.
    Ref<LuaEnv> env;
    std::vector<std::string> lines;
    Callback<void(const std::string&, const std::string&, LogLevel)> logged_{
        [this](const std::string& text, const std::string&, LogLevel) { lines.push_back(text); }};
};

TEST_F(SocietyTest, LuaWalksTheHeroRoundACrateOnABackgroundMeshAndTheRigFollows) {
    auto map = Map();
    auto societyMap = map->AddComponent<SocietyMap>();
    auto hero = Hero({-4, 0, 0});
    auto rigObj = SceneObject::Create("Rig");
    auto rig = rigObj->AddComponent<VirtualCamera>();
    // The rig sits 6 above and 6 behind the hero. No position is set for the camera itself, since
    // the brain places it from the rig.
    rig->body({{0, 6, -6}});
    rig->lookAtTarget(hero->transform());
    rigObj->AddComponent<VirtualCameraOffset>();
    auto camObj = SceneObject::Create("Main Camera");
    camObj->tag("MainCamera");
    auto camera = camObj->AddComponent<Camera>();
    camObj->AddComponent<CameraBrain>();

    // The script reaches the scene only through these globals. It stores map, player and walkTo as
    // globals in turn, so the later chunks can use them, while E is local and has to be declared
    // again in each chunk.
    env = MakeRef<LuaEnv>();
    env->SetGlobal("Map", Value(Ref<Object>(map)));
    env->SetGlobal("Hero", Value(Ref<Object>(hero)));
    env->SetGlobal("Rig", Value(Ref<Object>(rig)));
    env->SetGlobal("Cam", Value(Ref<Object>(camera)));
    // The assertion that the bake is pending has to run in the same chunk that starts it, before a
    // frame can bring the result in. walkTo makes the first arrival check itself: that one answers
    // false after a new destination, so the waiting loops below cannot end before the hero has
    // moved.
    env->DoString(R"lua(
        local E = Native.Engine
        map = Map:GetComponent(Native.SocietyMap)
        player = Hero:GetComponent(Native.SocietyPlayer)
        map.m_VirtualCamera = Rig
        map:SetTarget(Hero.transform)
        map:SetCameraOffset(0.5, 0, 0)
        map:InitNavMesh(true)
        assert(Map:GetComponent(E.NavMeshBuilder).bakePending, "baking on a worker")
        assert(E.NavMesh.avoidancePredictionTime <= 0.01)
        player:Init(Hero)
        function walkTo(x, y, z)
            player:SetDestination(x, y, z)
            assert(not player:CheckArrive(), "the first check after a move waits")
            player:Play("Player_action_walk")
        end
    )lua",
                  "club");
    auto builder = map->GetComponent<NavMeshBuilder>();
    // The walk has to wait for the mesh. If the bake does not arrive within 60 frames the test
    // stops here, as nothing after it could work.
    ASSERT_TRUE(Frames([&] { return !builder->bakePending(); }, 60)) << "the background bake came in";

    // The hero stands at x = -4, so the straight line to x = 4 runs through the middle of the
    // crate.
    env->DoString("walkTo(4, 0, 0)");
    EXPECT_TRUE(hero->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Player_action_walk"));
    float widest = 0;
    ASSERT_TRUE(Frames(
        [&] {
            // The greatest sideways distance is kept on every frame, because at the end of the
            // walk z is back near 0 and would tell nothing of the way taken.
            widest = std::max(widest, std::fabs(hero->transform()->position().z));
            return env->DoString("return player:CheckArrive()")[0].AsBool();
        },
        300));
    Vector3 at = hero->transform()->position();
    EXPECT_NEAR(at.x, 4, 0.15f);
    EXPECT_NEAR(at.z, 0, 0.15f);
    // A path through the crate would stay near z = 0. Round it, the hero has to clear a half width
    // of 1 plus its radius of 0.3, so 1.1 separates the two cases with some slack.
    EXPECT_GT(widest, 1.1f) << "round the crate, not through it";
    // One more frame lets the rig and the brain catch up with the hero's last step before the
    // positions are compared.
    FrameLoop::Step();
    // The camera should be at the hero plus the body offset plus 0.5 along its own right. With the
    // hero at (4, 0, 0) that is (4.5, 6, -6).
    Vector3 expected =
        hero->transform()->position() + Vector3{0, 6, -6} + camObj->transform()->right() * 0.5f;
    EXPECT_LT((camObj->transform()->position() - expected).magnitude(), 0.05f)
        << "the rig follows with its offset";

    // A tap on the ground where the camera sees (-3, 0, 3).
    env->DoString(R"lua(
        local E = Native.Engine
        local s = Cam:WorldToScreenPoint(E.Vector3(-3, 0, 3))
        tapped = map:GetTouched3DPosition(Cam, E.Vector2(s.x, s.y))
        assert(math.abs(tapped.x + 3) < 0.05 and math.abs(tapped.z - 3) < 0.05, tostring(tapped))
        assert(map.touchPos.x == tapped.x)
        walkTo(tapped.x, tapped.y, tapped.z)
        local up = map:GetTouched3DPosition(Cam, E.Vector2(48, 5000))
        assert(up.x == 0 and up.y == 0 and up.z == 0, "above the horizon: nothing")
    )lua");
    ASSERT_TRUE(Frames([&] { return env->DoString("return player:CheckArrive()")[0].AsBool(); }, 300));
    // The margin of 0.2 covers both the 0.05 allowed for the tapped point and the 0.15 allowed for
    // stopping.
    EXPECT_LT((hero->transform()->position() - Vector3{-3, 0, 3}).magnitude(), 0.2f);

    // Where the crate hides a player at z = -5 from a camera line along z, seen from the line.
    env->DoString(R"lua(
        local E = Native.Engine
        local hit = map:GetRaycastOcclusionPoint(E.Vector3(0, 0.5, -10), E.Vector3(0, 0.5, 10), E.Vector3(0, 0.5, -5), 9)
        assert(math.abs(hit.z + 1) < 1e-3 and math.abs(hit.x) < 1e-3, tostring(hit))
        local again = map:GetRaycastOcclusionPoint(E.Vector3(20, 0.5, -10), E.Vector3(20, 0.5, 10), E.Vector3(20, 0.5, -5), 9)
        assert(again.z == hit.z, "a miss answers the last hit")
        local other = map:GetRaycastOcclusionPoint(E.Vector3(0, 0.5, -10), E.Vector3(0, 0.5, 10), E.Vector3(0, 0.5, -5), 3)
        assert(other.z == hit.z, "another layer sees no crate")
        local ok, err = pcall(function() map:GetRaycastOcclusionPoint(E.Vector3(), E.Vector3(), E.Vector3(), 32) end)
        assert(not ok and tostring(err):find("outside 0 to 31"), tostring(err))

        player:MoveForward()
        assert(not player:CheckArrive())
        player:StopMove()
        player:EnableAgent(false)
        player:StopMove() -- off the mesh: nothing
        player:EnableAgent(true)
        local d = Native.SocietyPlayer.GetTargetPositionByCamera(Cam.transform, E.Vector2(0, 1))
        local f = Cam.transform.forward
        local flat = E.Vector3(f.x, 0, f.z).normalized
        assert(math.abs(d.x - flat.x) < 1e-4 and math.abs(d.z - flat.z) < 1e-4 and d.y == 0)
    )lua");
    // The script switched the agent off and on again, and called StopMove in between while it was
    // off the mesh. The agent has to come out of that enabled.
    EXPECT_TRUE(hero->GetComponent<NavMeshAgent>()->enabled());
}

TEST_F(SocietyTest, TheHarnessWalksByJoystickNamesFurnitureAndDumpsTheLayout) {
    // The table has to be on disk before the harness is added, because it reads the furniture
    // names when it starts. Attic, with SocietyFurniture = 0, is there to be left out.
    CreateFolders(work / "app" / "Res" / "Config");
    WriteFileAtomically(work / "app" / "Res" / "Config" / "GalleryFurniture.lua", R"(return {
        [1] = { id = 101, res = "Sofa", SocietyFurniture = 1 },
        [2] = { id = 102, res = "Lamp", SocietyFurniture = 2 },
        [3] = { id = 103, res = "Attic", SocietyFurniture = 0 },
    })");
    // A floor of 6 spans -2.9 to 3.1, smaller than the area that the harness samples, so some
    // samples fall beside it.
    auto map = Map(6);
    map->AddComponent<SocietyMap>();
    // The harness is handed nothing but the player, so ResNode, CellNode and its Grid have to be
    // under the map before the component is added.
    auto resNode = SceneObject::Create("ResNode");
    resNode->transform()->SetParent(map->transform(), false);
    auto cell = SceneObject::Create("CellNode");
    cell->transform()->SetParent(map->transform(), false);
    auto grid = SceneObject::Create("Grid");
    grid->transform()->SetParent(cell->transform(), false);
    // At z = -2 the hero's way along x passes in front of the crate, whose near side is at z = -1,
    // so nothing stops the walk by joystick.
    auto hero = Hero({-2, 0, -2});
    auto camObj = SceneObject::Create("Main Camera");
    camObj->tag("MainCamera");
    // The camera looks along +z and down, which makes its right the world's +x. The stick test
    // relies on that direction.
    camObj->transform()->position({0, 8, -8});
    camObj->transform()->LookAt({0, 0, 0});
    camObj->AddComponent<Camera>();

    auto edit = map->AddComponent<SocietyEditMap>();
    edit->societyPlayer = hero->GetComponent<SocietyPlayer>();
    auto builder = map->GetComponent<NavMeshBuilder>();
    // A cell size other than 0 shows that the harness has started. Waiting for the bake alone
    // would not do, since before the start none is pending.
    ASSERT_TRUE(Frames([&] { return edit->cellSize != 0 && !builder->bakePending(); }, 60))
        << "the harness started and baked";
    EXPECT_EQ(edit->cellSize, 144);
    EXPECT_EQ(edit->mapBottomLeft.x, -18);
    // The first argument moves the hundreds and the second the units: 1, 19 and 37 give 100, 200
    // and 300, and 20 in second place gives 2, hence 302 for (37, 20).
    EXPECT_EQ(edit->GetAreaIndexByPos(1, 1), 101);
    EXPECT_EQ(edit->GetAreaIndexByPos(19, 1), 201);
    EXPECT_EQ(edit->GetAreaIndexByPos(37, 20), 302);
    // Attic is missing because its SocietyFurniture is 0. The other two names map to their ids,
    // not to their place in the table.
    EXPECT_EQ(edit->societyFurnitureDic, (std::map<std::string, int>{{"Lamp", 102}, {"Sofa", 101}}));

    // The stick walks the hero one unit at a time toward the camera's right; release stands it.
    auto animator = hero->GetComponent<Animator>();
    for (int i = 0; i < 20; ++i) {
        // The static handler that the harness listens on is called directly, once a frame, like a
        // stick that is held to the right.
        UIEventMediator::OnJoyStickMove(Vector2{1, 0});
        FrameLoop::Step();
    }
    // The animator may still be blending into the walk, so the state counts whether it is the
    // current one or the next.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Player_action_walk") ||
                animator->GetNextAnimatorStateInfo(0).IsName("Player_action_walk"));
    // The hero began at x = -2, so passing 0 means it covered more than two units.
    EXPECT_GT(hero->transform()->position().x, 0) << "it walked toward the camera's right";
    UIEventMediator::OnJoyStickMoveEnd();
    // Ten frames give the blend time to finish, because the check below accepts only the current
    // state.
    for (int i = 0; i < 10; ++i) FrameLoop::Step();
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Player_action_stay"));
    EXPECT_EQ(edit->lastAnimationName, "Player_action_stay");

    // An empty ResNode dumps an empty line; then two configured pieces and one unknown.
    edit->Save();
    EXPECT_EQ(edit->LastDump(), "");
    // Returning the new object lets the calls nest, with the innermost made first. The line below
    // builds ResNode, Room, Inner and Group, one under the other, and the pieces hang below Group.
    auto level = [](const std::string& name, const Ref<SceneObject>& parent) {
        auto o = SceneObject::Create(name);
        o->transform()->SetParent(parent->transform(), false);
        return o;
    };
    auto group = level("Group", level("Inner", level("Room", resNode)));
    // The suffix " (2)" is not part of the furniture's name: the piece has to come out as Sofa,
    // with id 101.
    auto sofa = level("Sofa (2)", group);
    sofa->transform()->position({1.5f, 0, 2});
    // The dump turns angles into quarter turns. 359.9 / 90 is just under 4 and gives 360, which is
    // not wrapped to 0. 46.5 / 90 = 0.52 gives 90, and the exact half at 45 gives 0.
    sofa->transform()->rotation(Quaternion::Euler(0, 359.9f, 0));
    auto lamp = level("Lamp", group);
    lamp->transform()->position({-2, 0, -3.25f});
    lamp->transform()->rotation(Quaternion::Euler(0, 46.5f, 0));
    level("Ghost", group);
    auto chair = level("Lamp (1)", group);
    chair->transform()->rotation(Quaternion::Euler(0, 45, 0));
    edit->Save();
    // Each piece is its id, then the position, then the rotation, closed by a semicolon. Ghost has
    // no entry, so it adds nothing here and shows up only in the log.
    EXPECT_EQ(edit->LastDump(), "101,1.5,0,2,0,360,0;102,-2,0,-3.25,0,90,0;102,0,0,0,0,0,0;");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "没有找到Ghost对应的社团家具配置"), lines.end());

    // The 37 x 37 samples run from -4.75 to 4.25 in x and z; the floor spans -2.9 to 3.1, so 24
    // of 37 in each direction lie over it.
    edit->Calculate();
    // The samples are 0.25 apart. Those over the floor run from -2.75 to 3, which is 5.75 / 0.25 +
    // 1 = 24 in each direction, so 1369 - 576 = 793 lie beside it, and that count is logged.
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::to_string(37 * 37 - 24 * 24)), lines.end());
    // The first two samples differ in their second number, so z runs fastest, starting from the
    // lowest corner.
    EXPECT_TRUE(edit->LastDump().starts_with("-4.75,-4.75;-4.75,-4.5;"))
        << edit->LastDump().substr(0, 40) << " / " << lines[lines.size() - 2];

    // The call is a toggle on an active grid, so the first call hides it and the second brings it
    // back.
    edit->ChangeGrid();
    EXPECT_FALSE(grid->activeSelf());
    edit->ChangeGrid();
    EXPECT_TRUE(grid->activeSelf());
    // The file is changed on disk while the harness still holds the old table, so only a newly
    // made environment can show Desk.
    WriteFileAtomically(work / "app" / "Res" / "Config" / "GalleryFurniture.lua",
                        "return { { id = 7, res = \"Desk\", SocietyFurniture = 1 } }");
    edit->RefreshLuaEnv();
    EXPECT_EQ(edit->societyFurnitureDic, (std::map<std::string, int>{{"Desk", 7}}));
    // The dictionary is replaced on a refresh but this set only grows. Attic is absent here too,
    // as it was left out from the start.
    EXPECT_EQ(edit->furnitureHash, (std::set<std::string>{"Desk", "Lamp", "Sofa"})) << "names accumulate";
}

} // namespace
