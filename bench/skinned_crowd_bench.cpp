// SkinnedCrowd: 30 characters of 60 bones and 8,000 vertices, each cross-fading between two clips
// on its animator, skinned on the GPU and drawn by a camera, a frame. The baseline is a plain loop
// that samples and blends the same clips into the same bones by hand, then the same frame and
// the same drawing, so the ratio is what the animator (states, fades, bindings) costs.
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/material.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

using namespace Engine;

namespace {

constexpr int kCharacters = 30, kBones = 60, kVertices = 8000;
constexpr float kFrame = 1.0f / 60, kFade = 0.25f;
constexpr int kFadeEvery = 40; // frames between two cross-fades of one character

int Parent(int bone) {
    return bone == 0 ? -1 : (bone - 1) / 2;
}

/// A clip that turns every bone about one axis, back and forth once a second.
Ref<AnimationClip> Swing(const char* name, Vector3 axis) {
    auto clip = MakeRef<AnimationClip>();
    clip->name(name);
    clip->loop = true;
    clip->length = 1;
    std::vector<std::string> paths(kBones);
    for (int b = 0; b < kBones; ++b)
        paths[static_cast<std::size_t>(b)] =
            (b == 0 ? "" : paths[static_cast<std::size_t>(Parent(b))] + "/") + "B" + std::to_string(b);
    for (int b = 0; b < kBones; ++b) {
        BoneCurve c;
        c.path = paths[static_cast<std::size_t>(b)];
        c.property = BoneProperty::Rotation;
        c.times = {0, 0.5f, 1};
        for (float deg : {-12.0f, 12.0f, -12.0f}) {
            const Quaternion q = Quaternion::AngleAxis(deg + b % 5, axis);
            c.values.insert(c.values.end(), {q.x, q.y, q.z, q.w});
        }
        clip->bones.push_back(std::move(c));
    }
    return clip;
}

struct Character {
    Ref<SceneObject> root;
    std::vector<Ref<Transform>> bones;
    Ref<Animator> animator;
    // The baseline's own state: the clip fading out, the one fading in, and the fade's progress.
    int from = 0;
    float fromTime = 0, toTime = 0, fade = 1;
};

struct Crowd {
    Ref<Camera> camera;
    std::vector<Character> people;
    Ref<AnimationClip> clips[2];
    std::int64_t frame = 0;

    explicit Crowd(bool animators) {
        Log::SetTerminal(false);
        Time::UseSteppedClock(kFrame);
        Time::Reset();
        GraphicsOptions o;
        o.width = 64;
        o.height = 64;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Crowd");
        auto eye = SceneObject::Create("Eye");
        eye->transform()->position({0, 2, -40});
        camera = eye->AddComponent<Camera>();
        camera->targetTexture(MakeRef<RenderTexture>(256, 256, 24));
        camera->enabled(false); // drawn on demand, as the baseline is
        clips[0] = Swing("A", {1, 0, 0});
        clips[1] = Swing("B", {0, 0, 1});
        auto controller = MakeRef<AnimatorController>();
        AnimatorControllerLayer layer;
        layer.name = "Base";
        layer.states.push_back({"A", "", clips[0], 1, {}});
        layer.states.push_back({"B", "", clips[1], 1, {}});
        controller->layers.push_back(layer);
        controller->Validate();
        auto material = MakeRef<Material>(Shader::Find("Kalvet/Lit"));
        for (int i = 0; i < kCharacters; ++i) {
            Character c;
            c.root = SceneObject::Create("Person");
            c.root->transform()->position({(i % 6) * 3.0f - 7.5f, (i / 6) * 2.5f - 5, 0});
            for (int b = 0; b < kBones; ++b) {
                const Ref<Transform> parent =
                    b == 0 ? c.root->transform() : c.bones[static_cast<std::size_t>(Parent(b))];
                auto bone = SceneObject::CreateChild("B" + std::to_string(b), parent)->transform();
                bone->localPosition(b == 0 ? Vector3() : Vector3(b % 2 ? 0.15f : -0.15f, 0.2f, 0));
                c.bones.push_back(bone);
            }
            auto mesh = MakeRef<Mesh>();
            std::vector<Vector3> v;
            std::vector<BoneWeight> w;
            std::vector<int> tris;
            for (int k = 0; k < kVertices; ++k) {
                const int b = k % kBones, b2 = std::max(0, Parent(b));
                const Vector3 at =
                    c.bones[static_cast<std::size_t>(b)]->position() - c.root->transform()->position();
                const float a = static_cast<float>(k) * 0.37f;
                v.push_back(at + Vector3(0.05f * std::cos(a), 0.05f * std::sin(a),
                                         0.03f * static_cast<float>(k % 3)));
                w.push_back({0.7f, 0.3f, 0, 0, b, b2, 0, 0});
            }
            for (int k = 0; k + 2 < kVertices; k += 3) tris.insert(tris.end(), {k, k + 1, k + 2});
            mesh->vertices(v);
            mesh->triangles(tris);
            mesh->boneWeights(w);
            std::vector<Matrix4x4> bind;
            for (auto& bone : c.bones)
                bind.push_back(bone->worldToLocalMatrix() * c.root->transform()->localToWorldMatrix());
            mesh->bindposes(bind);
            mesh->RecalculateNormals();
            auto skin = c.root->AddComponent<SkinnedMeshRenderer>();
            skin->sharedMesh(mesh);
            skin->bones(c.bones);
            skin->rootBone(c.bones[0]);
            skin->sharedMaterial(material);
            if (animators) {
                c.animator = c.root->AddComponent<Animator>();
                c.animator->runtimeAnimatorController(controller);
            }
            people.push_back(std::move(c));
        }
        for (int i = 0; i < 3; ++i) Frame(); // variants compile, lists grow
    }
    ~Crowd() {
        people.clear();
        camera = nullptr;
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
    }

    /// Every character starts a fade to its other clip kFadeEvery frames apart, staggered.
    void Fades() {
        for (std::size_t i = 0; i < people.size(); ++i) {
            if ((frame + static_cast<std::int64_t>(i)) % kFadeEvery != 0) continue;
            Character& c = people[i];
            if (c.animator) {
                const bool onA = c.animator->GetCurrentAnimatorStateInfo(0).IsName("A");
                c.animator->CrossFade(onA ? "B" : "A", kFade);
            } else {
                c.from = 1 - c.from;
                std::swap(c.fromTime, c.toTime);
                c.toTime = 0;
                c.fade = 0;
            }
        }
    }

    /// The baseline's hand-made blend: both clips sampled, the rotations slerped, set on the bones.
    void Blend() {
        float from[4], to[4];
        for (Character& c : people) {
            const AnimationClip& a = *clips[c.from];
            const AnimationClip& b = *clips[1 - c.from];
            c.fromTime = std::fmod(c.fromTime + kFrame, 1.0f);
            c.toTime = std::fmod(c.toTime + kFrame, 1.0f);
            c.fade = std::min(1.0f, c.fade + kFrame / kFade);
            for (int k = 0; k < kBones; ++k) {
                a.bones[static_cast<std::size_t>(k)].Sample(c.fromTime, from);
                b.bones[static_cast<std::size_t>(k)].Sample(c.toTime, to);
                // Fully faded in, the target clip alone (the first slot carries the running one).
                const Quaternion q = Quaternion::Slerp({from[0], from[1], from[2], from[3]},
                                                       {to[0], to[1], to[2], to[3]}, c.fade);
                c.bones[static_cast<std::size_t>(k)]->localRotation(q);
            }
        }
    }

    void Frame() {
        Fades();
        if (!people.front().animator) Blend();
        FrameLoop::Step();
        camera->Render();
        GraphicsDevice::TakeErrors();
        GraphicsDevice::Finish();
        ++frame;
    }
};

void SkinnedCrowd(benchmark::State& state) {
    Crowd crowd(true);
    std::int64_t fading = 0, frames = 0;
    for (auto _ : state) {
        crowd.Frame();
        for (const Character& c : crowd.people) fading += c.animator->IsInTransition(0) ? 1 : 0;
        ++frames;
    }
    // About kCharacters x (kFade x 60) / kFadeEvery, so the fades really run.
    state.counters["fading"] = frames ? static_cast<double>(fading) / static_cast<double>(frames) : 0;
}

void SkinnedCrowd_Baseline(benchmark::State& state) {
    Crowd crowd(false);
    for (auto _ : state) crowd.Frame();
}

} // namespace

BENCHMARK(SkinnedCrowd)->Unit(benchmark::kMillisecond);
BENCHMARK(SkinnedCrowd_Baseline)->Unit(benchmark::kMillisecond);
