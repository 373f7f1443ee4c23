// ShotCameraBlur: the service that keeps one blurred render texture per calling object: a
// blurred snapshot of the rendered frame (the backdrop of a popup) or a blurred copy of a given
// texture. Callers may share one texture; it goes back to the pool of temporary render textures
// when the last caller releases it.
//
//     local blur = Native.ShotCameraBlur.Instance
//     local rt = blur:ShotOne(popup, false)     -- filled and blurred at the end of the next frame
//     ...
//     blur:ReleaseOne(popup)
//
// A snapshot is taken at the main canvas's pixel size shifted right by downSample bits (at least
// one pixel a side), through the render pipeline's capture slot, which leaves out UI under an
// object on the layer "UIPopUp"; it is blurred at the end of that frame with iteration pass pairs
// of the shader "Kalvet/Unlit/UnlitBlur". Several snapshots started in one frame are all filled
// from that frame. A snapshot released before it is filled is cancelled.
//
// Lives on a scene object of its own, made on first use (Instance). Main thread only.
#pragma once
#include "core/singleton/mono_single_instance.h"
#include "engine/graphics/material.h"
#include "engine/graphics/render_texture.h"
#include "engine/math/color.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"

#include <unordered_map>
#include <vector>

class SCRIPT(Lua) ShotCameraBlur final : public Util::SingleInstance::MonoSingleInstance<ShotCameraBlur> {
public:
    /// Given to the blur material's "_Color": the blur mixes towards its colour by its alpha.
    Engine::Color m_color{0, 0, 0, 0};
    /// The one blur material, made with the first instance.
    NOSCRIPT static inline Engine::Ref<Engine::Material>& m_material = *new Engine::Ref<Engine::Material>();
    /// The blurred texture of each caller; several callers may share one.
    NOSCRIPT std::unordered_map<Engine::Ref<Engine::SceneObject>, Engine::Ref<Engine::RenderTexture>>
        texture_blurDict;
    /// Snapshots are taken at the main canvas's size shifted right by this many bits.
    int downSample = 4;
    /// Blur pass pairs of a snapshot (at most 64 are drawn).
    int iteration = 4;

    /// The caller's texture. Without one: with bUserPreview, the most recent snapshot another
    /// caller holds, now shared (none when there is none); without, a new snapshot, returned at
    /// once and filled at the end of the next rendered frame.
    Engine::Ref<Engine::RenderTexture> ShotOne(const Engine::Ref<Engine::SceneObject>& caller,
                                               bool bUserPreview);
    /// Gives up the caller's texture (as ReleaseOne) and starts a new snapshot for it.
    void refreshTexture_blur(const Engine::Ref<Engine::SceneObject>& caller);
    /// A blurred copy of source held for the caller (its earlier texture given up first): the
    /// source's size, blurred through a working texture shifted right by down bits, iter pass
    /// pairs. None without a source.
    Engine::Ref<Engine::RenderTexture> BlurSprite(const Engine::Ref<Engine::SceneObject>& caller,
                                                  const Engine::Ref<Engine::Texture>& source, int down,
                                                  int iter);
    /// Removes the caller's entry; its texture goes back to the pool unless another caller still
    /// holds it. Nothing for a caller without an entry.
    void ReleaseOne(const Engine::Ref<Engine::SceneObject>& caller);

    bool IsNeedRegister() const override { return false; }
    /// Snapshots being taken (started and not yet blurred), for tests.
    NOSCRIPT int PendingSnapshots() const noexcept { return static_cast<int>(pending_.size()); }

protected:
    void OnAwake() override;
    /// Gives back every texture of the table, each once, and empties it.
    void OnRelease() override;
    void OnDestroy() override;

private:
    struct Pending {
        Engine::Ref<Engine::RenderTexture> texture;
        bool cancelled = false;
    };
    static Engine::Sequence Snapshot(Engine::Ref<ShotCameraBlur> self,
                                     Engine::Ref<Engine::SceneObject> caller);
    void StartSnapshot(const Engine::Ref<Engine::SceneObject>& caller);
    void Blur(const Engine::Ref<Engine::RenderTexture>& target, int down, int iter);
    bool Held(const Engine::RenderTexture* texture) const;
    void GiveBack(const Engine::Ref<Engine::RenderTexture>& texture);

    /// Snapshots in the order they were entered (only these are shared by ShotOne).
    std::vector<Engine::Ref<Engine::RenderTexture>> snapshots_;
    std::vector<std::shared_ptr<Pending>> pending_;
};
