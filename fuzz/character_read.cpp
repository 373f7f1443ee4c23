// What a character reads from its bundles: a part template (a BodyPart with its skinned renderers
// and its own bone set, merge data inline), or an override clip data or bone merge data asset.
// Each either reads or throws; a part that reads is put on a character, played for a few frames
// and taken off again, and override clip data that reads is indexed, without misbehaving.
#include "engine/assets/asset_lookup.h"
#include "engine/assets/template.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/material.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "story/character/animator_override_clip_data.h"
#include "story/character/assembled_character.h"

#include <cstdint>
#include <string>

namespace {

using namespace Engine;

Ref<AssembledCharacter> Character() {
    auto hero = SceneObject::Create("Hero");
    hero->SetActive(false);
    auto bones = SceneObject::CreateChild("Bones", hero->transform());
    auto skeleton = SceneObject::CreateChild("Skeleton", bones->transform());
    auto hips = SceneObject::CreateChild("Hips", skeleton->transform());
    SceneObject::CreateChild("LegL", hips->transform());
    SceneObject::CreateChild("Spine", hips->transform());
    skeleton->AddComponent<BodyBone>();
    auto extra = SceneObject::CreateChild("Extra", hero->transform());
    auto c = hero->AddComponent<AssembledCharacter>();
    c->baseBoneRoot = bones->transform();
    c->extraBoneRoot = extra->transform();
    hero->SetActive(true);
    return c;
}

void Wear(const Ref<Template>& part) {
    auto c = Character();
    for (const auto& root : part->InstantiateAll(nullptr, nullptr)) {
        for (const auto& p : root->GetComponentsInChildren<BodyPart>(true)) {
            if (!p) continue;
            c->AddPart(p, false);
            c->EnablePhysics(true);
            FrameLoop::Step();
            c->RemovePart(p);
        }
        if (root) SceneObject::Destroy(root);
    }
    FrameLoop::Step();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0.1f);
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    MemoryAssets assets;
    auto mesh = MakeRef<Mesh>();
    mesh->vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh->triangles({0, 1, 2});
    mesh->boneWeights({{1, 0, 0, 0, 0, 0, 0, 0}, {0.5f, 0.5f, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 2, 0, 0, 0}});
    mesh->bindposes({Matrix4x4::identity(), Matrix4x4::identity(), Matrix4x4::identity()});
    assets.AddAsset("Cloth", mesh);
    assets.AddAsset("Plain", MakeRef<Material>());
    SceneManager::CreateScene("Fuzz");
    try {
        if (text.find("\"roots\"") != std::string::npos) {
            Wear(Template::Parse(text, "fuzz.template.json", &assets));
        } else {
            Ref<Object> asset = Template::ParseAsset(text, "fuzz.asset.json", &assets);
            if (auto* d = dynamic_cast<AnimatorOverrideClipData*>(asset.Get())) {
                auto indexed = MakeRef<AnimatorOverrideClipGameData>();
                indexed->Index(*d);
                for (const auto& s : d->m_states) {
                    (void)indexed->GetStateData(indexed->GetState(s.m_code));
                    (void)indexed->GetState(s.m_stateName);
                }
            }
        }
    } catch (const Error&) {
    }
    FrameLoop::Shutdown();
    return 0;
}
