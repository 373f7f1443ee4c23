/*
 * Checks how the singleton variants are created, found, released and carried across scene loads,
 * and how InstanceManager's table follows them. The small classes up front each take one variant
 * and count or block its release. Tests reach an object through Instance and then load, close or
 * release to see whether the handle, the table entry and the scene object remain. The last two
 * tests cover sequences run by CoroutineLoader and the small host components.
 */
#include "core/async/coroutine_loader.h"
#include "core/async/sequence_hosts.h"
#include "core/singleton/mono_single_instance.h"
#include "core/singleton/single_instance.h"
#include "engine/base/error.h"
#include "engine/scene/scene_fixture.h"
#include "engine/scene/scene_object.h"

#include <gtest/gtest.h>

using namespace Util::SingleInstance;

namespace Game::Services {

class Plain final : public SingleInstance<Plain> {
public:
    void OnReleaseAll() override { ++releases; }
    // Static, because the count has to be readable after the object is given up; it runs for the
    // whole process.
    static inline int releases = 0;
};

class Panel final : public MonoSingleInstance<Panel> {
protected:
    void OnAwake() override { ++awakes; }

public:
    static inline int awakes = 0;
};

// Opts out of InstanceManager's table, so Find doesn't know it although Instance works as usual.
class Hidden final : public MonoSingleInstance<Hidden> {
public:
    bool IsNeedRegister() const override { return false; }
};

// This Release only counts and doesn't destroy, so both the component and its table entry stay
// after a release.
class Audio final : public MonoSingleInstanceDontDestroy<Audio> {
public:
    void Release() override { ++releases; }
    int releases = 0;
};

// Throws from Release, to show what ReleaseAllInstance does when one entry fails.
class Failing final : public MonoSingleInstanceDontDestroy<Failing> {
public:
    void Release() override { throw Engine::StateError("cannot release"); }
};

// Instance only finds a component that is already placed in a scene; it doesn't make one.
class Light final : public MonoSingleInstanceNoCreate<Light> {
protected:
    void OnRelease() override { ++released; }

public:
    static inline int released = 0;
};

} // namespace Game::Services

using namespace Game::Services;

namespace {
class SingletonTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The table is static, and entries left by another test would upset the size checks and a
        // release of all.
        InstanceManager::s_dic.clear();
        Engine::Log::Notice().Add(sink);
    }
    void TearDown() override {
        Engine::Log::Notice().Remove(sink);
        SceneTest::TearDown();
    }
    std::vector<std::string> lines;
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> sink =
        [this](const std::string& text, const std::string&, Engine::LogLevel) { lines.push_back(text); };
};
} // namespace

TEST_F(SingletonTest, PlainSingletonIsOneObjectUntilReleasedAndNeverRegistered) {
    auto first = Plain::Instance();
    EXPECT_EQ(Plain::GetInstance(), first);
    EXPECT_EQ(first->GetName(), "Plain");
    first->Release();
    EXPECT_EQ(Plain::releases, 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "-------------Release----- Plain"), lines.end());
    auto second = Plain::Instance();
    // Release clears the stored instance, so the next call builds a new object; the handle in
    // first still owns the old one, and the addresses can't coincide.
    EXPECT_NE(second, first);
    EXPECT_TRUE(static_cast<bool>(first)) << "whoever holds the old one keeps a valid object";
    EXPECT_TRUE(InstanceManager::s_dic.empty());
}

TEST_F(SingletonTest, ComponentSingletonLivesOnItsOwnObjectAndDiesWithTheScene) {
    // Reads the field directly, because Instance would create the component.
    EXPECT_FALSE(Panel::s_instance);
    auto panel = Panel::Instance();
    EXPECT_EQ(panel->sceneObject()->name(), "Panel");
    EXPECT_EQ(Panel::awakes, 1);
    EXPECT_EQ(InstanceManager::Find("Panel"), panel.Get());
    EXPECT_EQ(Panel::Instance(), panel);

    // The scene load destroys the object, so the handle tests false, yet Get still gives a pointer
    // that Release can be called on.
    Engine::SceneManager::OpenScene("Next", false);
    EXPECT_FALSE(panel) << "gone with its scene";
    panel.Get()->Release(); // there is no instance now: nothing happens and nothing is made
    EXPECT_FALSE(Panel::s_instance);
    // An empty scene proves that Release didn't create a new Panel merely to release it.
    EXPECT_EQ(Engine::SceneManager::GetActiveScene()->rootCount(), 0);
    auto again = Panel::Instance();
    EXPECT_NE(again, panel);
    EXPECT_EQ(again->sceneObject()->name(), "Panel");

    again->Release();
    EXPECT_FALSE(again) << "its object was destroyed at once";
    EXPECT_EQ(InstanceManager::Find("Panel"), nullptr);
    EXPECT_TRUE(Hidden::Instance());
    EXPECT_EQ(InstanceManager::Find("Hidden"), nullptr);
}

TEST_F(SingletonTest, KeptSingletonSurvivesSceneLoadsAndStaysRegistered) {
    auto audio = Audio::Instance();
    // The static sTransform reaches the transform of the current instance without a handle.
    EXPECT_EQ(Audio::sTransform(), audio->transform());
    EXPECT_EQ(InstanceManager::Find("Audio"), audio.Get());
    Engine::SceneManager::OpenScene("Next", false);
    EXPECT_TRUE(audio);
    EXPECT_EQ(Audio::Instance(), audio);
    audio->Release();
    EXPECT_EQ(audio->releases, 1);
    // Contrast with Panel, whose Release destroys the object and removes the table entry.
    EXPECT_EQ(Audio::Instance(), audio) << "its Release keeps the component";
    EXPECT_EQ(InstanceManager::Find("Audio"), audio.Get());
}

TEST_F(SingletonTest, ReleaseAllStopsAtAFailureAndOtherwiseEmptiesTheTable) {
    // Failing has to be made first: the table is walked in the order of creation, so its exception
    // comes before Panel and Audio are reached.
    auto failing = Failing::Instance();
    auto panel = Panel::Instance();
    auto audio = Audio::Instance();
    ASSERT_EQ(InstanceManager::s_dic.size(), 3u);
    EXPECT_THROW(InstanceManager::ReleaseAllInstance(), Engine::StateError);
    EXPECT_TRUE(panel);
    EXPECT_EQ(audio->releases, 0) << "the loop ended at the failure";
    EXPECT_EQ(InstanceManager::s_dic.size(), 3u) << "and the table was not emptied";
    // The flag is cleared even when the loop leaves by an exception, so a later release isn't
    // taken for a nested one.
    EXPECT_FALSE(InstanceManager::s_releasing);

    // The first entry is Failing. With it gone the second run gets through, and the table ends
    // empty even though Audio's own Release doesn't remove its entry.
    InstanceManager::s_dic.erase(InstanceManager::s_dic.begin());
    InstanceManager::ReleaseAllInstance();
    EXPECT_FALSE(panel);
    EXPECT_EQ(audio->releases, 1);
    EXPECT_TRUE(InstanceManager::s_dic.empty());
}

TEST_F(SingletonTest, PlacedSingletonIsNoneUntilItsSceneHasIt) {
    EXPECT_FALSE(Light::Instance());
    EXPECT_EQ(scene->rootCount(), 0) << "asking made nothing";
    auto object = Engine::SceneObject::Create("Sun");
    auto light = object->AddComponent<Light>();
    EXPECT_EQ(Light::Instance(), light);
    EXPECT_EQ(light->mTransform(), object->transform());
    // Closing the scene that holds the component calls OnRelease once and leaves no instance
    // behind.
    Engine::SceneManager::CloseScene(scene);
    EXPECT_EQ(Light::released, 1);
    EXPECT_FALSE(Light::Instance());
}

namespace {
// Never finishes by itself: it counts, then waits for the next frame, so the counter tells how
// often it was resumed.
Engine::Sequence CountFrames(int* frames) {
    for (;;) {
        ++*frames;
        co_await Engine::NextFrame();
    }
}
} // namespace

TEST_F(SingletonTest, CoroutineLoaderRunsSequencesAcrossSceneLoads) {
    int frames = 0;
    // Do takes a function that makes the sequence, and runs it up to its first wait at once. The
    // count is therefore 1 here, 3 after two frames and 5 after two more, with the scene load in
    // between costing nothing.
    auto run = Util::CoroutineLoader::Instance()->Do([&frames] { return CountFrames(&frames); });
    ASSERT_TRUE(run);
    EXPECT_EQ(Util::CoroutineLoader::Instance()->sceneObject()->name(), "CoroutineLoader");
    Frames(2);
    Engine::SceneManager::OpenScene("Next", false);
    Frames(2);
    EXPECT_EQ(frames, 5);
    EXPECT_FALSE(run->IsDone());
    // An empty sequence has nothing to run, so Do gives a null handle.
    EXPECT_TRUE(Util::CoroutineLoader::Instance()->Do([] { return Engine::Sequence(); }).IsNull());
}

TEST_F(SingletonTest, HubHostComponentsCallTheirActionsAndKeepTheirObjects) {
    std::vector<std::string> journal;
    // The inner lambda copies the pointer in what, which refers to a string literal, and holds
    // journal by reference, so the callbacks work after note has returned.
    auto note = [&](const char* what) {
        return Engine::Callback<void()>([&journal, what] { journal.push_back(what); });
    };
    auto object = Engine::SceneObject::Create("host");
    // Being enabled on creation finds no action to call, so the journal has no "enable" before
    // "start".
    auto behaviour = object->AddComponent<ZWEmptyBehaviour>(); // its actions are not set yet
    behaviour->onStart = note("start");
    behaviour->onEnable = note("enable");
    behaviour->onDisable = note("disable");
    behaviour->onDestroy = note("destroy");
    Frames(1);
    behaviour->enabled(false);
    behaviour->enabled(true);
    Engine::SceneObject::DestroyImmediate(object);
    // Start comes with the first frame, the two enabled calls give "disable" and "enable", and
    // destroying an enabled component gives "disable" before "destroy".
    EXPECT_EQ(journal, (std::vector<std::string>{"start", "disable", "enable", "disable", "destroy"}));

    auto kept = Engine::SceneObject::Create("kept");
    // The component has its own object kept across scene loads; without it, "kept" would go with
    // the old scene.
    kept->AddComponent<Yarlo::ZWDontDestroyOnLoad>();
    Engine::SceneManager::OpenScene("Next", false);
    EXPECT_TRUE(kept);
}
