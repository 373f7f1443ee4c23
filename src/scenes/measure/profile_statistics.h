// ProfileStatistics: an on-screen read-out of the frame rate and memory, in four labels set in
// the scene: "Lua:{n}M" (the Lua heap), "Mono:{n}M" (a managed heap: the framework has none, so
// 0), "Unity:{n}M" (the native heap in use plus what textures, render targets and meshes hold on
// the device) and "{n} FPS" (frames counted in the last whole second). A label left unset is
// skipped; the Lua figure is skipped while there is no Lua environment.
//
// The texts are made in a scratch buffer every frame and a label is set only when its text
// changes, so the read-out allocates nothing per frame. Belongs to its object. Main thread only.
#pragma once
#include "engine/scene/component.h"
#include "engine/ui/text.h"

#include <cstdint>
#include <string>

class SCRIPT() ProfileStatistics final : public Engine::Component {
public:
    STORED() Engine::Ref<Engine::Text> mLuaMemory;
    STORED() Engine::Ref<Engine::Text> mMonoMemory;
    STORED() Engine::Ref<Engine::Text> mUnityMemory;
    STORED() Engine::Ref<Engine::Text> mFPS;
    /// Frames counted in the last whole second.
    PROPERTY int mFrameCount() const noexcept { return frameCount_; }
    /// Frames of the running second so far.
    PROPERTY int mFrames() const noexcept { return frames_; }
    /// Seconds left in the running second.
    PROPERTY float mLeftTime() const noexcept { return leftTime_; }

    /// A full collection of the Lua heap, and the release of assets that nothing uses any more.
    void Clear();
    /// One frame of the read-out, deltaTime seconds after the last (the frame calls it).
    NOSCRIPT void Refresh(float deltaTime);

    /// The native heap in use, in bytes, plus the bytes held on the device.
    PROPERTY static std::int64_t EngineBytes();

protected:
    void OnUpdate() override;

private:
    void Show(const Engine::Ref<Engine::Text>& label, const char* before, std::int64_t value,
              const char* after);

    int frameCount_ = 0, frames_ = 0;
    float leftTime_ = 1;
    std::string scratch_;
};
