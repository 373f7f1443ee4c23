// A character assembled from a base bone set and parts: parts take the skeleton's bones by name
// and their own set's bones, hair is rooted at its part, the part's own copy of the skeleton goes,
// a merged set moves under the skeleton, duplicates are refused, removal drops what is left, and
// layers, delayed calls and clip lengths answer as documented.
#include "story/character/assembled_character.h"

#include "core/log/debug_helper.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

class AssembledCharacterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0.1f);
        Time::Reset();
        SceneManager::CreateScene("Characters");
    }
    void TearDown() override { FrameLoop::Shutdown(); }

    static Ref<Transform> Node(const std::string& name, const Ref<Transform>& parent) {
        auto o = SceneObject::Create(name);
        if (parent) o->transform()->SetParent(parent, false);
        return o->transform();
    }

    /// A hero of a base set Hips/LegL, assembled at start.
    Ref<AssembledCharacter> Hero() {
        auto hero = SceneObject::Create("Hero");
        hero->SetActive(false);
        auto bones = Node("Bones", hero->transform());
        auto skeleton = Node("Skeleton", bones);
        Node("LegL", Node("Hips", skeleton));
        skeleton->sceneObject()->AddComponent<BodyBone>();
        Node("Extra", hero->transform());
        auto c = hero->AddComponent<AssembledCharacter>();
        c->baseBoneRoot = bones;
        c->extraBoneRoot = hero->transform()->Find("Extra");
        hero->SetActive(true);
        return c;
    }

    /// A skirt skinned to its own copy of Hips and LegL and to a tail of its own bone set, which
    /// merges under the skeleton's Hips; a hair renderer beside it.
    Ref<BodyPart> Skirt(const std::string& name = "Skirt") {
        auto part = SceneObject::Create(name);
        auto ownHips = Node("Hips", part->transform());
        auto ownLeg = Node("LegL", ownHips);
        auto set = SceneObject::Create(name + "Bones");
        set->SetActive(false); // a template: copies join the character
        auto tail = Node("Tail", set->transform());
        auto bb = set->AddComponent<BodyBone>();
        auto merge = MakeRef<BoneMergeData>();
        merge->Data.push_back({"Tail", {0, 0, 0.25f}, {1, 1, 1}, {}, "Hips"});
        bb->mergeData = merge;
        auto cloth = Node("SkirtCloth", part->transform());
        auto skin = cloth->sceneObject()->AddComponent<SkinnedMeshRenderer>();
        skin->bones({ownHips, ownLeg, tail, nullptr});
        skin->rootBone(ownHips);
        auto hair = Node("hair_front", part->transform())->sceneObject()->AddComponent<SkinnedMeshRenderer>();
        hair->bones({ownHips});
        hair->rootBone(ownHips);
        auto p = part->AddComponent<BodyPart>();
        p->boneTemplate = bb;
        p->Merge = true;
        return p;
    }
};

} // namespace

TEST_F(AssembledCharacterTest, PartsTakeTheSkeletonsBonesAndGoCleanly) {
    auto c = Hero();
    auto hips = c->GetBone("Hips");
    ASSERT_TRUE(hips);
    EXPECT_TRUE(c->GetBone("LegL"));
    ASSERT_EQ(c->baseBoneACList.size(), 1u);

    auto skirt = c->AddPart(Skirt(), false);
    ASSERT_TRUE(skirt->bone) << "the part's bone set was copied in";
    auto skin = skirt->transform()->Find("SkirtCloth")->GetComponent<SkinnedMeshRenderer>();
    const auto& bones = skin->bones();
    ASSERT_EQ(bones.size(), 4u);
    EXPECT_EQ(bones[0].Get(), hips.Get());
    EXPECT_EQ(bones[1].Get(), c->GetBone("LegL").Get());
    ASSERT_TRUE(bones[2]);
    EXPECT_EQ(bones[2]->parent().Get(), hips.Get()) << "the merged tail hangs under the skeleton's hips";
    EXPECT_FALSE(bones[3]);
    EXPECT_EQ(skin->rootBone().Get(), hips.Get());
    auto hair = skirt->transform()->Find("hair_front")->GetComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(hair->rootBone().Get(), skirt->transform().Get()) << "hair is rooted at its part";
    FrameLoop::Step();
    EXPECT_FALSE(skirt->transform()->Find("Hips")) << "the part's own skeleton is gone";

    // Added again: unchanged. Another object of its name: destroyed, the registered one returned.
    EXPECT_EQ(c->AddPart(skirt).Get(), skirt.Get());
    auto twin = Skirt();
    EXPECT_EQ(c->AddPart(twin).Get(), skirt.Get());
    FrameLoop::Step();
    EXPECT_FALSE(twin);
    EXPECT_EQ(c->extraBones.size(), 1u);

    // Removing by another object of the registered name takes the registered part away too: its
    // bone set went, so it must not stay drawn on nothing.
    auto other = Skirt();
    auto tail = bones[2];
    c->RemovePart(other);
    FrameLoop::Step();
    EXPECT_TRUE(c->allPartsDic.empty());
    EXPECT_TRUE(c->extraBones.empty());
    EXPECT_FALSE(other);
    EXPECT_FALSE(skirt) << "the registered part is destroyed with its bones";
    EXPECT_EQ(c->animatorList.size(), 1u);
}

TEST_F(AssembledCharacterTest, LayersDelayedCallsAndClipLengths) {
    auto c = Hero();
    auto go = SceneObject::Create("Box");
    auto child = Node("Child", go->transform());
    auto grandchild = Node("Grandchild", child);
    for (int bad : {32, -1}) {
        c->ChangeLayerByIndex(go, bad);
        EXPECT_EQ(go->layer(), 0) << bad;
    }
    c->ChangeLayerByIndex(go, 5);
    EXPECT_EQ(go->layer(), 5);
    EXPECT_EQ(child->sceneObject()->layer(), 5);
    EXPECT_EQ(grandchild->sceneObject()->layer(), 0) << "one level only";

    int calls = 0;
    c->DelayCall(0, Callback<void()>([&] { ++calls; }));
    EXPECT_EQ(calls, 1) << "at once";
    c->DelayCall(2, Callback<void()>([&] { ++calls; }));
    FrameLoop::Step();
    EXPECT_EQ(calls, 1);
    FrameLoop::Step();
    EXPECT_EQ(calls, 2);
    c->DelayCall(1, Callback<void()>([&] { ++calls; }));
    c->sceneObject()->SetActive(false);
    c->sceneObject()->SetActive(true);
    FrameLoop::Step();
    EXPECT_EQ(calls, 2) << "deactivation drops a pending call";

    // The base control woke without the game's root: no store, so 0; with no controls, -1.
    EXPECT_EQ(c->GetClipLength("Walk"), 0.0f);
    auto bare = SceneObject::Create("Bare")->AddComponent<AssembledCharacter>();
    EXPECT_EQ(bare->GetClipLength("Walk"), -1.0f);
    EXPECT_THROW(bare->GetAnimationStatus(), std::exception);
}

TEST_F(AssembledCharacterTest, DestroyedPartsBonesAndAnimatorsGiveTheirLinesNeverACrash) {
    Util::DebugTools::DebugHelper::DebugWork(true); // the lines are plain ones, kept while debugging
    std::vector<std::string> lines;
    Callback<void(const std::string&, const std::string&, LogLevel)> logged =
        [&](const std::string& text, const std::string&, LogLevel) { lines.push_back(text); };
    Log::Notice().Add(logged);
    auto seen = [&](const std::string& part) {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    };
    struct Case {
        const char* what;
        std::function<void(const Ref<AssembledCharacter>&)> run;
        const char* line;     ///< a logged line that says what went wrong; none: silent
        bool mayFail = false; ///< with an error that names what is missing
    } cases[] = {
        {"a part whose skeleton bone went before it was skinned",
         [&](const Ref<AssembledCharacter>& c) {
             auto skirt = Skirt();
             SceneObject::DestroyImmediate(c->GetBone("LegL")->sceneObject());
             c->AddPart(skirt);
         },
         "SkinPart Error! LegL is null!"},
        {"a part with an empty bone slot", [&](const Ref<AssembledCharacter>& c) { c->AddPart(Skirt()); },
         "Bone Missing! Skirt:3"},
        {"a destroyed part added and removed",
         [&](const Ref<AssembledCharacter>& c) {
             auto skirt = Skirt();
             SceneObject::DestroyImmediate(skirt->sceneObject());
             c->AddPart(skirt);
             c->RemovePart(skirt);
         },
         nullptr, true},
        {"a part destroyed while worn, then removed",
         [&](const Ref<AssembledCharacter>& c) {
             auto skirt = c->AddPart(Skirt());
             SceneObject::DestroyImmediate(skirt->sceneObject());
             FrameLoop::Step();
             c->RemovePart(skirt);
             c->AddPart(Skirt("Skirt2"));
         },
         nullptr, true},
        {"the base animator destroyed, then synchronised",
         [&](const Ref<AssembledCharacter>& c) {
             SceneObject::DestroyImmediate(c->baseBoneAnimators.at(0));
             c->SyncAnimators();
             c->SetIdleType(1);
             c->Play("Walk");
             FrameLoop::Step();
         },
         nullptr, true},
        {"a bone set destroyed, then its part removed",
         [&](const Ref<AssembledCharacter>& c) {
             auto skirt = c->AddPart(Skirt());
             SceneObject::DestroyImmediate(skirt->bone->sceneObject());
             c->EnablePhysics(true);
             c->RemovePart(skirt);
             FrameLoop::Step();
         },
         nullptr, true},
    };
    for (auto& k : cases) {
        lines.clear();
        auto c = Hero();
        bool threw = false;
        try {
            k.run(c);
            FrameLoop::Step();
        } catch (const Error& e) {
            threw = true;
            EXPECT_TRUE(k.mayFail) << k.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()), "") << k.what;
        }
        if (k.line) EXPECT_TRUE(seen(k.line)) << k.what << ": " << k.line;
        if (!k.mayFail) EXPECT_FALSE(threw) << k.what;
        SceneObject::DestroyImmediate(c->sceneObject());
        FrameLoop::Step();
    }
    Log::Notice().Remove(logged);
}
