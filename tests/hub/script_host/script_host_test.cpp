// The road of the hub's scripts: a served bundle is fetched (from the second address after the
// first fails), checked, unpacked and run; its modules require enciphered files and tick every
// frame; a second launch downloads nothing; a bundle with one altered byte never runs.
#include "core/settings/zw_player_prefs.h"
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/io/cipher.h"
#include "engine/io/http_client.h"
#include "engine/io/zip_archive.h"
#include "engine/js/environment.h"
#include "engine/platform/folders.h"
#include "engine/platform/input/input.h"
#include "engine/platform/scratch.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "hub/script_host/js_anim_event.h"
#include "hub/script_host/js_ref.h"
#include "hub/script_host/zw_puerts_manager.h"
#include "hub/script_host/zw_puerts_version.h"
#include "hub/util/zw_util_encrypt.h"
#include "hub/util/zw_util_file.h"
#include "hub/util/zw_utils.h"
#include "hub_bundle.h"
#include "support/test_http_server.h"
#include "ui/widgets/zw_alert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const char* kAppInit = R"(
const logic = require("zwCode/logic.js");
globalThis.frames = 0;
globalThis.events = [];
globalThis.logicAnswer = logic.answer();
Native.ZWPuertsManager.inited = true;
)";

const char* kFunctionCaller = R"(
export function jSUpdate() { globalThis.frames++; }
export function jSFixedUpdate() {}
export function appActiveTrue() { globalThis.events.push("active"); }
export function appBeginLoading() { globalThis.events.push("loading"); }
export function appDestroy() { globalThis.events.push("destroy"); }
export function appInitJsBehaviour(name, ref) {
    const behaviour = { name, OnHit(id, param) { globalThis.events.push(name + " hit " + id + " " + param); } };
    ref.SetJSObject(behaviour);
    ref.JsAwake = () => globalThis.events.push(name + " awake");
    ref.JsStart = () => globalThis.events.push(name + " start");
    ref.JsOnDestroy = () => globalThis.events.push(name + " destroy");
    ref.JsOnTriggerFunc = (func, e) => { globalThis.events.push(name + " " + func); return true; };
    const T = Native.Engine.EventTriggerType;
    const click = Native.JSTrigger2D.Create(ref.sceneObject, T.PointerClick, (e) => globalThis.events.push(name + " click"));
    const drag = Native.JSTrigger2D.Create(ref.sceneObject, T.Drag, (e) => globalThis.events.push(name + " drag"));
}
)";

const char* kLogic =
    R"(module.exports = { answer: () => "deciphered " + require("zwCode/deep/more.js").n };)";
const char* kMore = R"(module.exports = { n: 42 };)";

class HubScripts : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        dir =
            fs::temp_directory_path() /
            ("kalvet_hubjs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / "app" / "resources" / "puerts");
        fs::create_directories(dir / "app" / "resources" / "zwCode");
        Engine::Folders::Setup(dir / "app", "hub.scripts", dir / "data");
        Engine::PackagedResources::SetFolder(dir / "app" / "resources");
        Write(dir / "app" / "resources" / "puerts" / "appInit.mjs", kAppInit);
        Write(dir / "app" / "resources" / "zwCode" / "functionCaller.mjs", kFunctionCaller);
        ZWPlayerPrefs::DeleteAll();
        Engine::Time::Reset();
        Engine::Time::UseSteppedClock(0.1f);
        Engine::SceneManager::CreateScene("Test");
        auto root = Engine::SceneObject::Create("ZWGameObject");
        version = root->AddComponent<ZWPuertsVersion>();
        bundle = MakeBundle();
    }
    void TearDown() override {
        if (auto host = ZWPuertsManager::inst()) host->DestroySelf();
        server.Stop();
        Engine::FrameLoop::Shutdown();
        ZWPlayerPrefs::DeleteAll();
        fs::remove_all(dir);
        Engine::Log::SetTerminal(true);
    }

    static void Write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string Sealed(const std::string& text) {
        return *ZWUtilEncrypt::ZWEncrypt(std::optional<std::string>(text));
    }

    std::string MakeBundle() {
        fs::path zip = dir / "made.zip";
        {
            Engine::ZipWriter out(zip);
            out.AddBytes("zwCode/logic.js", Sealed(kLogic));
            out.AddBytes("zwCode/deep/more.js", Sealed(kMore));
            out.Close();
        }
        std::ifstream in(zip, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void Frame() {
        Engine::FrameLoop::Step();
        Engine::HttpClient::Main().Wait(0.002);
    }
    bool FramesUntil(const std::function<bool()>& done, int limit = 20000) {
        for (int i = 0; i < limit && !done(); ++i) Frame();
        return done();
    }
    bool AlertShowing() {
        auto box = ZWAlertBox::GetInstance();
        return box && box->sceneObject()->activeSelf();
    }

    void Begin(int codeVersion, const std::string& md5, std::vector<std::string> urls) {
        ok = false;
        failure.clear();
        version->Begin(
            codeVersion, md5, std::move(urls), [this] { ok = true; },
            [this](std::string why) { failure = why; }, [this](float p) { lastProgress = p; });
    }

    fs::path dir;
    std::string bundle;
    Engine::Testing::TestHttpServer server;
    Engine::Ref<ZWPuertsVersion> version;
    bool ok = false;
    std::string failure;
    float lastProgress = -1;
};

TEST_F(HubScripts, FetchedFromTheNextAddressCheckedUnpackedAndRun) {
    server.Route("/broken", [](const Engine::Testing::TestHttpRequest&) {
        return Engine::Testing::TestHttpReply{.status = 500};
    });
    server.ServeFile("/zwjs.bundle", bundle);
    std::string md5 = Engine::Md5Hex(bundle);
    for (char& c : md5) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c))); // either case

    Begin(7, md5, {server.Url("/broken"), server.Url("/zwjs.bundle")});
    ASSERT_TRUE(FramesUntil([&] { return AlertShowing(); }));
    EXPECT_FALSE(ok);
    ZWAlertBox::GetInstance()->OnBtnClickOk(); // retry, two seconds later, with the next address
    ASSERT_TRUE(FramesUntil([&] { return ok; }));
    EXPECT_EQ(lastProgress, 1.0f);
    EXPECT_EQ(server.RequestCount("/zwjs.bundle"), 1u);
    EXPECT_EQ(ZWPuertsVersion::GetLocalCodeVersion(), "7");
    // The unpacked scripts stay enciphered on disk.
    auto stored = ZWUtilFile::IOReadUTF8(ZWUtilPath::JSDownloadDir() + "/zwCode/logic.js");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find("module.exports"), std::string::npos);

    ZWPuertsManager::Init(false);
    auto host = ZWPuertsManager::inst();
    ASSERT_TRUE(host);
    EXPECT_TRUE(ZWPuertsManager::inited());
    EXPECT_EQ(host->ZWEval<std::string>("globalThis.logicAnswer", ""), "deciphered 42");
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(host->ZWEval<int>("globalThis.frames", ""), 5);

    // Entering again while the host lives makes no second environment.
    ZWPuertsManager::Init(false);
    EXPECT_EQ(ZWPuertsManager::inst(), host);
    EXPECT_EQ(host->ZWEval<std::string>("globalThis.events.join()", ""), "active,loading");

    // A second launch with the same version and digest downloads nothing.
    host->DestroySelf();
    EXPECT_FALSE(ZWPuertsManager::inst());
    Begin(7, Engine::Md5Hex(bundle), {server.Url("/zwjs.bundle")});
    ASSERT_TRUE(FramesUntil([&] { return ok; }));
    EXPECT_EQ(server.RequestCount("/zwjs.bundle"), 1u);
}

TEST_F(HubScripts, AnAlteredBundleNeverRuns) {
    std::string altered = bundle;
    altered[altered.size() / 2] ^= 0x01;
    server.ServeFile("/zwjs.bundle", altered);
    Begin(8, Engine::Md5Hex(bundle), {server.Url("/zwjs.bundle")});
    ASSERT_TRUE(FramesUntil([&] { return AlertShowing(); }));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fs::exists(ZWUtilPath::JSDownloadPath()));
    EXPECT_FALSE(fs::exists(ZWUtilPath::JSDownloadDir() + "/zwCode/logic.js"));
    EXPECT_EQ(ZWPuertsVersion::GetLocalCodeVersion(), "");
}

TEST_F(HubScripts, PackagedBundleAndDamagedArchive) {
    fs::create_directories(dir / "app" / "streaming" / "yarlo_release");
    Write(dir / "app" / "streaming" / "yarlo_release" / "zwjs.bundle", bundle);
    Begin(0, "", {""});
    EXPECT_TRUE(ok);
    EXPECT_EQ(ZWPuertsVersion::GetLocalCodeVersion(), "0");
    EXPECT_EQ(ZWPlayerPrefs::GetString("HOT_CODE_LOCAL_PATH"), (dir / "data" / "zwjs.bundle").string());

    // An archive that cannot be unpacked is a failure, and nothing stays stored.
    Write(dir / "app" / "streaming" / "yarlo_release" / "zwjs.bundle", "not a zip");
    Begin(0, "", {""});
    EXPECT_FALSE(ok);
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(ZWPuertsVersion::GetLocalCodeVersion(), "");

    fs::remove(dir / "app" / "streaming" / "yarlo_release" / "zwjs.bundle");
    Begin(0, "", {""});
    EXPECT_EQ(failure, "没有找到本地资源，服务器需要配置热更代码版本");
    EXPECT_EQ(ZWPuertsVersion::SpeedText(1024), "1024.00KB/s");
    EXPECT_EQ(ZWPuertsVersion::SpeedText(2048), "2.00MB/s");
}

TEST_F(HubScripts, LoaderRulesAndFlatMemory) {
    fs::create_directories(ZWUtilPath::JSDownloadDir() + "/zwCode/deep");
    ZWUtilFile::IOWriteUTF8(ZWUtilPath::JSDownloadDir() + "/zwCode/logic.js", Sealed(kLogic));
    ZWUtilFile::IOWriteUTF8(ZWUtilPath::JSDownloadDir() + "/zwCode/deep/more.js", Sealed(kMore));

    auto loader = Engine::MakeRef<ZWPuertsLoader>(false);
    EXPECT_EQ(ZWPuertsLoader::PathToUse("puerts/appInit.mjs"), "puerts/appInit");
    EXPECT_EQ(loader->ProcessPath("puerts/x.js"), ZWUtilPath::JSDownloadDir() + "/frame/Puerts/x.js");
    EXPECT_TRUE(loader->FileExists("puerts/appInit.mjs"));
    EXPECT_FALSE(loader->FileExists("zwCode/none.js"));
    std::string debug;
    EXPECT_EQ(loader->ReadFile("zwCode/none.js", debug), "");
    fs::create_directories(ZWUtilPath::JSDownloadDir());
    ZWUtilFile::IOWriteUTF8(ZWUtilPath::JSDownloadDir() + "/zwCode/none.js", Sealed("late"));
    EXPECT_EQ(loader->ReadFile("zwCode/none.js", debug), ""); // read once, also when missing

    // Entering and destroying the host a hundred times leaves memory flat.
    std::size_t first = 0;
    for (int round = 0; round < 100; ++round) {
        ZWPuertsManager::Init(false);
        Frame();
        ZWPuertsManager::inst()->DestroySelf();
        Frame();
        auto stats = Engine::Js::GetStats(true);
        EXPECT_EQ(stats.environments, 0u);
        if (round == 1) first = stats.gcBytes;
        if (round == 99) EXPECT_LE(stats.gcBytes, first + first / 10);
    }
    EXPECT_EQ(Engine::SceneObject::Find("_ZWPuertsManager"), nullptr);

    // The exports through which texts and effects have the scripts load assets and fill meshes.
    Write(dir / "app" / "resources" / "zwCode" / "functionCaller.mjs", std::string(kFunctionCaller) + R"(
export function ResourceLoadAsync(path, component, done) {
    globalThis.events.push("load " + path + " for " + component.sceneObject.name);
    done(component.sceneObject);
}
export function CSharpZWEmoji(what, text, done) {
    globalThis.events.push("emoji " + what + " " + text.sceneObject.name + " " + (done ? "link" : "mesh"));
    if (done) done(text);
}
)");
    Engine::PackagedResources::SetFolder(dir / "app" / "resources");
    ZWPuertsManager::Init(false);
    {
        auto host = ZWPuertsManager::inst();
        auto label = Engine::SceneObject::Create("Label")->AddComponent<ZWUtilVideo>();
        Engine::Ref<Engine::Object> loaded, linked;
        host->ResourceLoadAsync()("fx/spark", label, [&](Engine::Ref<Engine::Object> o) { loaded = o; });
        host->CSharpZWEmoji()(Engine::Value("icons/link"), label,
                              [&](Engine::Ref<Engine::Object> o) { linked = o; });
        host->CSharpZWEmoji()(Engine::Value("builder"), label, nullptr);
        EXPECT_EQ(loaded, Engine::Ref<Engine::Object>(label->sceneObject()));
        EXPECT_EQ(linked, Engine::Ref<Engine::Object>(label));
        EXPECT_EQ(host->ZWEval<std::string>("globalThis.events.slice(-3).join('|')", ""),
                  "load fx/spark for Label|emoji icons/link Label link|emoji builder Label mesh");
        host->DestroySelf();
    }

    // A host whose scripts throw in appDestroy still goes.
    Write(dir / "app" / "resources" / "zwCode" / "functionCaller.mjs",
          std::string(kFunctionCaller) + "\nexport function appReLoadAll() {}\n");
    Engine::PackagedResources::SetFolder(dir / "app" / "resources");
    ZWPuertsManager::Init(false);
    ZWPuertsManager::inst()->ZWEval("globalThis.events = null");
    ZWPuertsManager::inst()->DestroySelf();
    EXPECT_FALSE(ZWPuertsManager::inst());
    EXPECT_FALSE(ZWPuertsManager::inited());
    ZWPuertsManager::inited(true); // ignored without a host
    EXPECT_FALSE(ZWPuertsManager::inited());
}

} // namespace

namespace {

TEST_F(HubScripts, PackedBundleAndConfigurationReadBack) {
    fs::path source = dir / "source";
    fs::create_directories(source / "hub" / "scripts" / "zwCode" / "deep");
    fs::create_directories(source / "TSProj" / "src-js" / "zwCode");
    Write(source / "app.json", R"({"id": "hub.pack"})");
    Write(source / "hub" / "scripts" / "zwCode" / "logic.js", kLogic);
    Write(source / "hub" / "scripts" / "zwCode" / "deep" / "more.js", kMore);
    Write(source / "hub" / "zw_build_config.json", R"({"editor": {"serverType": "test"}})");
    Write(source / "TSProj" / "src-js" / "zwCode" / "local.js", "module.exports = 1;");
    EXPECT_EQ(Pack::PackHub(source, dir / "app"), 2);
    EXPECT_TRUE(fs::exists(dir / "app" / "TSProj" / "src-js" / "zwCode" / "local.js"));
    auto config = ZWUtilFile::IOReadUTF8((dir / "app" / "resources" / "zw_build_config.txt").string());
    ASSERT_TRUE(config);
    EXPECT_EQ(ZWUtilEncrypt::ZWDecrypt(config, false), R"({"editor": {"serverType": "test"}})");

    // The packaged bundle runs as the one the server names as version 0.
    Begin(0, "", {""});
    ASSERT_TRUE(ok) << failure;
    ZWPuertsManager::Init(false);
    EXPECT_EQ(ZWPuertsManager::inst()->ZWEval<std::string>("globalThis.logicAnswer", ""), "deciphered 42");

    // Local scripts: plain files beside the installed data folder.
    auto local = Engine::MakeRef<ZWPuertsLoader>(true);
    std::string debug;
    EXPECT_EQ(local->ReadFile("zwCode/local.js", debug), "module.exports = 1;");
    EXPECT_EQ(fs::path(debug),
              (dir / "app" / "TSProj" / "src-js" / "zwCode" / "local.js").lexically_normal());
}

} // namespace

namespace {

TEST_F(HubScripts, BehavioursLiveOnTheirObjects) {
    fs::create_directories(ZWUtilPath::JSDownloadDir() + "/zwCode/deep");
    ZWUtilFile::IOWriteUTF8(ZWUtilPath::JSDownloadDir() + "/zwCode/logic.js", Sealed(kLogic));
    ZWUtilFile::IOWriteUTF8(ZWUtilPath::JSDownloadDir() + "/zwCode/deep/more.js", Sealed(kMore));
    auto door = Engine::SceneObject::Create("door");
    EXPECT_FALSE(JSRef::AddJSBehaviour(door, "Door")); // the scripts are not ready yet

    ZWPuertsManager::Init(false);
    auto host = ZWPuertsManager::inst();
    auto ref = JSRef::AddJSBehaviour(door, "Door");
    ASSERT_TRUE(ref);
    EXPECT_TRUE(ref->inited());
    EXPECT_FALSE(ref->GetJSObject().IsNone());
    Frame();
    auto triggers = door->GetComponents<JSTrigger2D>();
    ASSERT_EQ(triggers.size(), 2u);
    auto trigger = door->GetComponent<Engine::EventTrigger>();
    auto e = Engine::MakeRef<Engine::PointerEventData>();
    trigger->OnPointerClick(e);
    trigger->OnBeginDrag(e);
    trigger->OnDrag(e);
    EXPECT_TRUE(JSTrigger2D::isDragging());
    trigger->OnEndDrag(e);
    trigger->OnPointerClick(e); // the click that ends a drag is dropped
    Frame();
    EXPECT_FALSE(JSTrigger2D::isDragging());
    trigger->OnPointerClick(e); // the next frame's click is reported again

    auto lever = Engine::SceneObject::Create("lever");
    auto three = lever->AddComponent<JSTrigger3D>();
    three->triggerTarget = door;
    three->clickFunc = "Open";
    three->OnPointerClick(e);

    // An object that goes during a drag leaves the table.
    trigger->OnBeginDrag(e);
    Engine::SceneObject::DestroyImmediate(door);
    EXPECT_FALSE(JSTrigger2D::isDragging());
    EXPECT_EQ(host->ZWEval<std::string>("globalThis.events.join()", ""),
              "Door awake,Door start,Door click,Door drag,Door click,Door Open,Door destroy");

    // Bind table: the older list moves into the table on first use.
    auto other = Engine::SceneObject::Create("other")->AddComponent<JSRef>();
    other->_args.push_back({"a", other});
    other->_args.push_back({"a", nullptr});
    EXPECT_EQ(other->GetBind("a"), nullptr);
    EXPECT_EQ(other->GetAllBindKeys(), std::vector<std::string>{"a"});
    EXPECT_TRUE(other->_args.empty());
    EXPECT_EQ(other->GetBind("missing"), nullptr);

    // Create2 adds only the types the object lacks; ClearAll takes every trigger away.
    auto panel = Engine::SceneObject::Create("panel");
    JSTrigger2D::Create(panel, Engine::EventTriggerType::PointerDown, Engine::Callback<void()>([] {}));
    JSTrigger2D::Create2(panel, {2, 3}, {{"2", nullptr}, {"3", nullptr}});
    EXPECT_EQ(panel->GetComponents<JSTrigger2D>().size(), 2u);
    JSTrigger2D::ClearAll(panel);
    EXPECT_TRUE(panel->GetComponents<JSTrigger2D>().empty());
    EXPECT_FALSE(panel->GetComponent<Engine::EventTrigger>());
}

} // namespace

TEST_F(HubScripts, InjectedTouchesReachABehavioursTriggers) {
    Engine::GraphicsOptions o;
    o.width = 200;
    o.height = 200;
    Engine::GraphicsDevice::Open(o);
    Engine::Input::Reset();
    fs::create_directories(ZWUtilPath::JSDownloadDir() + "/zwCode/deep");
    ZWUtilFile::IOWriteUTF8(ZWUtilPath::JSDownloadDir() + "/zwCode/logic.js", Sealed(kLogic));
    ZWUtilFile::IOWriteUTF8(ZWUtilPath::JSDownloadDir() + "/zwCode/deep/more.js", Sealed(kMore));
    auto root = Engine::SceneObject::Create("Canvas");
    root->AddComponent<Engine::Canvas>();
    root->AddComponent<Engine::GraphicRaycaster>();
    Engine::SceneObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    auto rect = Engine::UI::CreateObject("door", root->transform());
    rect->sizeDelta({100, 100});
    rect->sceneObject()->AddComponent<Engine::Image>();

    ZWPuertsManager::Init(false);
    auto host = ZWPuertsManager::inst();
    ASSERT_TRUE(JSRef::AddJSBehaviour(rect->sceneObject(), "Door"));
    Frame();
    auto step = [this](int n) {
        for (int i = 0; i < n; ++i) Frame();
    };
    Engine::Input::PressTouch(1, {100, 100}); // a tap in the middle
    step(1);
    Engine::Input::ReleaseTouch(1, {100, 100});
    step(2);
    Engine::Input::PressTouch(1, {100, 100}); // a drag across the door
    step(1);
    for (float x = 100; x <= 160; x += 20) {
        Engine::Input::MoveTouch(1, {x, 100});
        step(1);
    }
    Engine::Input::ReleaseTouch(1, {140, 100});
    step(2);
    Engine::Input::PressTouch(1, {10, 190}); // outside it: nothing
    step(1);
    Engine::Input::ReleaseTouch(1, {10, 190});
    step(2);
    const std::string events = host->ZWEval<std::string>("globalThis.events.join()", "");
    EXPECT_EQ(events.rfind("Door awake,Door start,Door click,Door drag", 0), 0u) << events;
    int clicks = 0;
    for (std::size_t at = events.find("click"); at != std::string::npos; at = events.find("click", at + 1))
        ++clicks;
    EXPECT_EQ(clicks, 1) << "the tap's, not the drag's end, nor one outside: " << events;
    Engine::SceneObject::DestroyImmediate(root);
    Engine::Input::Reset();
    Engine::GraphicsDevice::Close();
}

namespace {

// The scripts' pool hands a recycled object out again set up as a new one: its behaviour wakes
// and starts once more. A trigger of a type it does not handle names the type.
TEST_F(HubScripts, PooledBehavioursWakeAgainAndUnhandledTriggersNameTheirType) {
    fs::create_directories(ZWUtilPath::JSDownloadDir() + "/zwCode/deep");
    ZWUtilFile::IOWriteUTF8(ZWUtilPath::JSDownloadDir() + "/zwCode/logic.js", Sealed(kLogic));
    ZWUtilFile::IOWriteUTF8(ZWUtilPath::JSDownloadDir() + "/zwCode/deep/more.js", Sealed(kMore));
    ZWPuertsManager::Init(false);
    auto host = ZWPuertsManager::inst();
    host->ZWEval(R"(
        const coin = { name: "Coin", roots: [{ name: "Coin", components: [{ "$type": "JSRef", "JsName": "Coin" }] }] };
        globalThis.prefab = Native.Engine.Template.Parse(JSON.stringify(coin), "coin.json");
        globalThis.first = Native.Yarlo.ZW_ObjectPoolManager.CreatePooled(globalThis.prefab);
    )");
    Frame();
    host->ZWEval(R"(
        const pools = Native.Yarlo.ZW_ObjectPoolManager;
        pools.DestroyPooled(globalThis.first);
        globalThis.events.push("recycled");
        globalThis.again = pools.CreatePooled(globalThis.prefab);
    )");
    Frame();
    EXPECT_EQ(host->ZWEval<std::string>("String(globalThis.again === globalThis.first)", ""), "true");
    EXPECT_EQ(host->ZWEval<std::string>("globalThis.events.join()", ""),
              "Coin awake,Coin start,recycled,Coin awake,Coin start");

    Engine::Testing::LogCapture log;
    host->ZWEval(R"(
        const wheel = Native.Engine.SceneObject.Create("wheel");
        const T = Native.Engine.EventTriggerType;
        Native.JSTrigger2D.Create(wheel, wheel, T.Scroll, "Spin").DoTrigger();
    )");
    ASSERT_EQ(log.Errors().size(), 1u) << log.All();
    EXPECT_EQ(log.Errors()[0], "暂未实现此触发类型：Scroll");
}

} // namespace

TEST_F(HubScripts, ClipEventsReachABehaviourWithTheirIdAndParameter) {
    fs::create_directories(ZWUtilPath::JSDownloadDir() + "/zwCode/deep");
    ZWUtilFile::IOWriteUTF8(ZWUtilPath::JSDownloadDir() + "/zwCode/logic.js", Sealed(kLogic));
    ZWUtilFile::IOWriteUTF8(ZWUtilPath::JSDownloadDir() + "/zwCode/deep/more.js", Sealed(kMore));
    ZWPuertsManager::Init(false);
    auto host = ZWPuertsManager::inst();
    auto hero = Engine::SceneObject::Create("hero");
    ASSERT_TRUE(JSRef::AddJSBehaviour(hero, "Hero"));
    auto clip = Engine::MakeRef<Engine::AnimationClip>();
    clip->name("Swing");
    clip->loop = true;
    clip->length = 1;
    auto controller = Engine::MakeRef<Engine::AnimatorController>();
    Engine::AnimatorControllerLayer layer;
    layer.name = "Base";
    layer.states.push_back({"Swing", "", clip, 1, {}});
    controller->layers.push_back(layer);
    auto animator = hero->AddComponent<Engine::Animator>();
    animator->runtimeAnimatorController(controller);

    JSAnimEvent::CreateClipEvent(animator, clip, "left", "heavy", 0.25f, "OnHit", hero);
    JSAnimEvent::CreateClipEvent(animator, clip, "left", "heavy", 0.25f, "OnHit", hero); // once a clip
    JSAnimEvent::CreateClipEvent(animator, clip, "", "", 5, "Missing", hero);            // at the end
    ASSERT_EQ(clip->events.size(), 2u);
    EXPECT_EQ(clip->events[0].stringParameter, "OnHit#left#heavy");
    EXPECT_FLOAT_EQ(clip->events[1].time, 1);
    EXPECT_TRUE(hero->GetComponent<JSAnimEvent>());

    std::vector<std::string> errors;
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> listen(
        [&](const std::string& text, const std::string&, Engine::LogLevel level) {
            if (level == Engine::LogLevel::Error) errors.push_back(text);
        });
    Engine::Log::Notice().Add(listen);
    animator->Update(0.3f); // passes 0.25
    animator->Update(0.8f); // passes the end
    Engine::Log::Notice().Remove(listen);
    EXPECT_EQ(host->ZWEval<std::string>("globalThis.events.filter(e => e.includes('hit')).join()", ""),
              "Hero hit left heavy");
    ASSERT_EQ(errors.size(), 1u) << "a function nobody has is an error naming it";
    EXPECT_NE(errors[0].find("Missing"), std::string::npos) << errors[0];

    JSAnimEvent::ClearClipEvents();
    EXPECT_TRUE(clip->events.empty());
}
