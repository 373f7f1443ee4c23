// The bundle format and the bundle object: what is written is read back, whole or in the
// background, by name and type and in a stable order; references reach into dependencies; and
// a cut or altered bundle is a logged failure, never a crash.
#include "engine/animation/animation_clip.h"
#include "engine/assets/bundle/asset_types.h"
#include "engine/assets/bundle/bundle.h"
#include "engine/assets/bundle/bundle_worker.h"
#include "engine/assets/template.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace Engine;

namespace {

Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Assets are added out of name order so that a test can see them sorted. The panel's animation
// refers to the clip "jump", which is not in this bundle but in the "art" one it depends on.
std::string UiBundle() {
    BundleWriter w("ui", 7);
    w.AddDependency("art");
    w.Add("zeta", "Engine.TextAsset", "last");
    w.Add("alpha", "Engine.TextAsset", "first");
    w.Add(
        "Panel", "Engine.Template",
        R"({"name":"Panel","roots":[{"name":"Panel","components":[{"$type":"Engine.Animation","clips":[{"$asset":"jump"}]}],"children":[{"name":"Logo"}]}]})",
        {{1, "jump"}});
    return w.Write();
}

// One clip that takes a float from 0 to 1 in one second. Its empty path means the animated object
// itself.
std::string ArtBundle() {
    BundleWriter w("art");
    w.Add(
        "jump", "Engine.AnimationClip",
        R"({"$type":"Engine.AnimationClip","curves":[{"path":"","type":"Engine.AnimatedFloat","field":"value","keys":[{"time":0,"value":0},{"time":1,"value":1}]}]})");
    return w.Write();
}

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Setting this environment variable, to whatever value, shows the log in the terminal.
        Log::SetTerminal(std::getenv("KALVET_TEST_LOG") != nullptr);
        Time::UseSteppedClock(0.1f);
        SceneManager::CreateScene("Test");
    }
    void TearDown() override {
        // Loaded bundles are shared by the whole process and a second one of the same name is
        // refused, so a "ui" left over would make the next test's load fail.
        for (auto& b : Bundle::GetAllLoadedBundles()) b->Unload(true);
        FrameLoop::Shutdown();
        Log::SetTerminal(true);
    }
};

} // namespace

TEST_F(BundleTest, WritesTheSameBytesForTheSameContentWhateverTheOrder) {
    BundleWriter a("x"), b("x");
    a.Add("one", "Engine.TextAsset", "1");
    a.Add("two", "Engine.TextAsset", "2");
    b.Add("two", "Engine.TextAsset", "2");
    b.Add("one", "Engine.TextAsset", "1");
    // Compares the whole output, so neither the index nor the payloads may depend on the order of
    // Add.
    EXPECT_EQ(a.Write(), b.Write());
    EXPECT_THROW(a.Add("one", "Engine.TextAsset", "again"), ArgumentError);
}

TEST_F(BundleTest, LoadsByNameAndTypeInAStableOrderAndKeepsOneObjectPerAsset) {
    Ref<Bundle> ui = Bundle::LoadFromMemory(ToBytes(UiBundle()));
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->name(), "ui");
    EXPECT_EQ(ui->contentVersion(), 7u);
    EXPECT_EQ(ui->dependencies(), std::vector<std::string>{"art"});
    // Sorted by character code, which puts capitals first: "Panel" comes before "alpha".
    EXPECT_EQ(ui->GetAllAssetNames(), (std::vector<std::string>{"Panel", "alpha", "zeta"}));
    auto alpha = ui->LoadAsset<TextAsset>("alpha");
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->text(), "first");
    // The second load returns the same object, not a copy.
    EXPECT_EQ(ui->LoadAsset("alpha").Get(), alpha.Get());
    // A wrong type gives null just as a missing name does, and neither throws.
    EXPECT_FALSE(ui->LoadAsset<Template>("alpha"));
    EXPECT_FALSE(ui->LoadAsset("missing"));
    auto texts = ui->LoadAllAssets(Reflect::TypeOf<TextAsset>());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(Cast<TextAsset>(texts[0])->text(), "first");
    EXPECT_FALSE(Bundle::LoadFromMemory(ToBytes(UiBundle()))) << "a second bundle of one name is refused";
}

TEST_F(BundleTest, ReferencesReachIntoLoadedDependenciesAndInstancesPlayTheirClips) {
    // The test loads the dependency itself, and does so before the panel that refers to it.
    Ref<Bundle> art = Bundle::LoadFromMemory(ToBytes(ArtBundle()));
    Ref<Bundle> ui = Bundle::LoadFromMemory(ToBytes(UiBundle()));
    auto panel = ui->LoadAsset<Template>("Panel");
    ASSERT_TRUE(panel);
    Ref<SceneObject> a = panel->Instantiate();
    auto anim = a->GetComponent<Animation>();
    ASSERT_TRUE(anim);
    ASSERT_EQ(anim->clips.size(), 1u);
    EXPECT_EQ(anim->clips[0].Get(), art->LoadAsset("jump").Get());
    auto value = a->AddComponent<AnimatedFloat>();
    EXPECT_TRUE(anim->Play("jump"));
    // Twelve frames are 1.2 s, past the end of the one second clip, so it has stopped and left the
    // value at its last key.
    for (int i = 0; i < 12; ++i) FrameLoop::Step();
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FLOAT_EQ(value->value, 1.f);

    // A copy of the live object, with its references inside the copy.
    Ref<SceneObject> b = Template::Clone(a);
    EXPECT_EQ(b->name(), "Panel");
    EXPECT_TRUE(b->transform()->Find("Logo"));
    // The clone shares the clip with the original; only the objects are copied.
    EXPECT_EQ(b->GetComponent<Animation>()->clips[0].Get(), anim->clips[0].Get());

    art->Unload(true);
    // The panel still holds its reference, yet it reads as null: unloading with true ends the
    // assets whoever holds them.
    EXPECT_FALSE(anim->clips[0]) << "an asset ends with its bundle";
    EXPECT_FALSE(art);
}

TEST_F(BundleTest, OpensFromAFileAtAnOffsetAndInTheBackgroundWithPriorities) {
    // The process id keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("bundle_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string prefix = "prefix!";
    WriteFileAtomically(dir / "ui.bin", prefix + UiBundle());
    // The bundle starts after the seven bytes of the prefix, and the offset tells the loader to
    // begin there.
    Ref<Bundle> fromFile = Bundle::LoadFromFile((dir / "ui.bin").string(), prefix.size());
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->LoadAsset<TextAsset>("zeta")->text(), "last");
    // Frees the name "ui" for the background load of the same file below.
    fromFile->Unload(true);

    auto low = Bundle::LoadFromMemoryAsync(ToBytes(ArtBundle()), 1);
    auto high = Bundle::LoadFromFileAsync((dir / "ui.bin").string(), prefix.size(), 9);
    Ref<Bundle> ui = high->bundle(); // asking finishes it now
    ASSERT_TRUE(ui);
    auto req = ui->LoadAssetAsync("alpha", nullptr, 3);
    EXPECT_EQ(Cast<TextAsset>(req->asset())->text(), "first");
    // Only "high" was asked for its bundle, which finishes it; "low" has to be waited for before
    // IsDone can be relied on.
    BundleWork::WaitIdle();
    EXPECT_TRUE(low->IsDone());
    EXPECT_TRUE(low->bundle());
    auto all = ui->LoadAllAssetsAsync(Reflect::TypeOf<TextAsset>());
    BundleWork::WaitIdle();
    ASSERT_TRUE(all->IsDone());
    EXPECT_EQ(all->allAssets().size(), 2u);
    std::filesystem::remove_all(dir);
}

TEST_F(BundleTest, UnloadingKeepsOrEndsItsAssetsAndUnusedOnesAreLetGo) {
    Ref<Bundle> ui = Bundle::LoadFromMemory(ToBytes(UiBundle()));
    auto kept = ui->LoadAsset<TextAsset>("alpha");
    ui->LoadAsset("zeta");
    // Alpha is held by "kept" and the panel was never loaded, which leaves zeta alone to be
    // released. The count is there at once, but the operation is done only after the next frame.
    auto op = Bundle::UnloadUnusedAssets();
    EXPECT_EQ(op->released(), 1) << "zeta is held by nobody but its bundle";
    EXPECT_FALSE(op->IsDone());
    FrameLoop::Step();
    EXPECT_TRUE(op->IsDone());
    ui->Unload(false);
    EXPECT_TRUE(kept) << "kept when the bundle unloads without its assets";
    EXPECT_EQ(kept->text(), "first");
    EXPECT_EQ(Bundle::LoadedCount(), 0u);
}

TEST_F(BundleTest, ACutOrAlteredBundleIsALoggedFailureNeverACrash) {
    const std::string good = UiBundle();
    std::vector<std::string> damaged;
    // Cuts at nothing at all, at a few bytes, in the middle and one byte short of the end.
    for (std::size_t n : {std::size_t(0), std::size_t(4), std::size_t(31), good.size() / 2, good.size() - 1})
        damaged.push_back(good.substr(0, n));
    // The fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 rng(42);
    for (int i = 0; i < 200; ++i) {
        std::string d = good;
        // The mask lies between 1 and 255 and is never 0, so the chosen byte really changes.
        d[rng() % d.size()] ^= static_cast<char>(1 + rng() % 255);
        damaged.push_back(d);
    }
    int opened = 0;
    for (auto& d : damaged) {
        Ref<Bundle> b = Bundle::LoadFromMemory(ToBytes(d));
        if (!b) continue;
        ++opened; // a flip inside a payload: the index is fine, that payload is refused
        // What comes back does not matter here; loading each asset only has to return without a
        // crash.
        for (auto& name : b->GetAllAssetNames()) b->LoadAsset(name);
        // Without this the next copy would be turned away for its name and its damage would go
        // untested.
        b->Unload(true);
    }
    EXPECT_LT(opened, 200);
    // A flipped payload byte: the bundle opens, the asset does not.
    std::string d = good;
    // The first payload byte follows the header. Changing it leaves the index whole, so the names
    // can still be read while the first entry fails to load.
    d[BundleFormat::kHeaderSize] ^= 1;
    Ref<Bundle> b = Bundle::LoadFromMemory(ToBytes(d));
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->LoadAsset(b->Entries().front().name));
}
