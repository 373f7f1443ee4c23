// Hide flags: hidden roots are left out of their scene's listing but not out of searches, and
// templates and clones carry the flags.
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Each case gets its own scene with terminal logging off. TearDown turns logging back on, since
// that setting belongs to the whole process.
struct HideFlagsTest : ::testing::Test {
    Ref<Scene> scene;
    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0.1f);
        scene = SceneManager::CreateScene("Hide");
    }
    void TearDown() override {
        FrameLoop::Shutdown();
        Log::SetTerminal(true);
    }
    // Names of the roots that the scene lists, in order. It goes through GetRootObjects, which
    // skips hidden roots, whereas Roots returns them too.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (auto& o : scene->GetRootObjects()) names.push_back(o->name());
        return names;
    }
};

} // namespace

TEST_F(HideFlagsTest, HiddenRootsAreLeftOutOfTheListingOnly) {
    auto a = SceneObject::Create("A");
    auto holder = SceneObject::Create("Holder");
    auto c = SceneObject::Create("C");
    auto part = SceneObject::CreateChild("Part", holder->transform());
    holder->hideFlags(HideFlags::HideAndDontSave);
    // Part is a child, so it never counts as a root, whatever its flags are.
    part->hideFlags(HideFlags::DontSave);

    EXPECT_EQ(Listing(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(scene->rootCount(), 2);
    EXPECT_EQ(scene->Roots().size(), 3u);
    // Searches, placement and the frame still reach it.
    EXPECT_EQ(SceneObject::Find("Holder"), holder);
    EXPECT_EQ(SceneObject::Find("Holder/Part"), part);
    // A hidden root keeps its place among its siblings: A is 0, Holder 1 and C 2, even though the
    // listing shows only A and C.
    EXPECT_EQ(holder->transform()->GetSiblingIndex(), 1);
    EXPECT_EQ(c->transform()->GetSiblingIndex(), 2);

    holder->hideFlags(HideFlags::DontSave); // shown again, in its place
    EXPECT_EQ(Listing(), (std::vector<std::string>{"A", "Holder", "C"}));
    // Only 0 to 3 are valid flag values. A refused value must leave the previous flags in place,
    // as the next line checks.
    EXPECT_THROW(holder->hideFlags(static_cast<HideFlags>(4)), OutOfRangeError);
    EXPECT_EQ(holder->hideFlags(), HideFlags::DontSave);
}

TEST_F(HideFlagsTest, TemplatesStoreThemAndClonesCopyThem) {
    // The flags may be written as an item name or as a number; both forms appear here, and 2
    // stands for DontSave.
    auto t = Template::Parse(R"({"roots": [{"name": "Holder", "hideFlags": "HideAndDontSave",
                                  "children": [{"name": "Part", "hideFlags": 2}]}]})",
                             "holder.json", nullptr);
    auto holder = t->Instantiate();
    auto part = holder->transform()->GetChild(0)->sceneObject();
    EXPECT_EQ(holder->hideFlags(), HideFlags::HideAndDontSave);
    EXPECT_EQ(part->hideFlags(), HideFlags::DontSave);
    // The only root is hidden, so the listing is empty although the objects exist.
    EXPECT_TRUE(Listing().empty());

    auto twin = Template::Clone(holder);
    EXPECT_EQ(twin->hideFlags(), HideFlags::HideAndDontSave);
    EXPECT_EQ(twin->transform()->GetChild(0)->sceneObject()->hideFlags(), HideFlags::DontSave);
    // The original and its clone are both roots, and both stay out of the listing.
    EXPECT_EQ(scene->Roots().size(), 2u);
    EXPECT_TRUE(Listing().empty());

    struct Bad {
        const char* value;
        const char* problem;
    };
    // One case for each way to be wrong: an unknown name, a number above 3 and a JSON value of the
    // wrong type.
    for (const Bad& b : {Bad{"\"Hidden\"", "Engine.HideFlags has no item 'Hidden'"},
                         Bad{"7", "hide flags are 0 to 3 or a name of Engine.HideFlags"},
                         Bad{"true", "Engine.HideFlags expected"}}) {
        try {
            // The bad value sits in a child of a root, so the error has to report the full path
            // down to it and not just the file.
            Template::Parse(std::string(R"({"roots": [{"children": [{"hideFlags": )") + b.value + "}]}]}",
                            "bad.json", nullptr);
            // Reached only when Parse accepts the bad value.
            ADD_FAILURE() << b.value;
        } catch (const TemplateError& e) {
            EXPECT_EQ(e.File(), "bad.json");
            EXPECT_EQ(e.Path(), "roots[0].children[0].hideFlags");
            EXPECT_NE(e.Problem().find(b.problem), std::string::npos) << e.Problem();
        }
    }
}
