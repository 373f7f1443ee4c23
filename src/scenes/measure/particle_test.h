// ParticleTest: the effect test scene's batch run. It loads every effect template of the packaged
// resource list in turn (entries of bundles whose path holds "eff"; with TargetName, only those of
// that bundle), lets each play for its length (at most 10 s), measures it with a
// ParticleEffectProfiler and appends one row per effect to "ParticleTestResult.csv" in the
// persistent folder's "HotfixCache":
//
//     名字,加载时长,贴图内存,贴图数量,粒子系统数量,最高DrawCall,最大粒子数量,持续时长,Mesh
//     fx_fire,3.5,16.0 KB,1,2,2,48,2.5,0
//
// (UTF-8, lines ended by "\r\n", values neither quoted nor escaped.) The run starts paused:
// StartTest and EndTest, bound to controls, resume and pause it. The eight labels under TextRoot
// show the effect being measured. With IsCalculateEffect off the effects are only loaded and
// played: no rows, and they stay. The queue is filled once, when the component starts.
// Belongs to its object. Main thread only.
#pragma once
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/text.h"
#include "resources/asset/asset_info.h"
#include "scenes/measure/particle_effect_profiler.h"

#include <deque>
#include <string>
#include <vector>

class SCRIPT() ParticleTest final : public Engine::Component {
public:
    /// Parent of the eight read-out labels.
    STORED() Engine::Ref<Engine::Transform> TextRoot;
    /// Measure and show the read-out; off, the effects are only played.
    STORED() bool IsCalculateEffect = true;
    /// When not empty, only effects of the bundle of that name (in any case).
    STORED() std::string TargetName;

    void StartTest() { m_IsPause_ = false; }
    void EndTest() { m_IsPause_ = true; }

    PROPERTY bool m_IsPause() const noexcept { return m_IsPause_; }
    PROPERTY const std::string& m_SavePath() const noexcept { return savePath_; }
    /// Effects loaded so far.
    PROPERTY int m_CurIndex() const noexcept { return curIndex_; }
    /// Effects still to measure.
    PROPERTY int queued() const noexcept { return static_cast<int>(m_Storage.size()); }
    PROPERTY float m_DelayTime() const noexcept { return delayTime_; }
    PROPERTY Engine::Ref<ParticleEffectProfiler> m_CurEffect() const noexcept { return curEffect_; }

    /// The play length of an effect: the largest of each particle system's rate over distance
    /// (as seconds) and its start delay plus start lifetime, and of each animator's first clip.
    NOSCRIPT static float PlayLength(const Engine::SceneObject& effect, bool& usesMesh);

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    // One row of the result file, its fields in the file's order.
    struct RecordInfo {
        std::string 名字;
        float 加载时间 = 0;
        std::string 贴图内存;
        int 贴图数量 = 0;
        std::string 粒子系统数量;
        std::string 最高DrawCall;
        std::string 最大粒子数量;
        float 持续时长 = 0;
        int 使用了Mesh = 0;
    };
    bool Prepare();
    void ProcessResourceInfo();
    void LoadNext();
    void FinishCurrent();
    void RefreshReadOut();
    void AppendLine(const std::string& line);

    Engine::Ref<Util::Resource::ResourceInfoFile> m_StreamFile;
    std::deque<Engine::Ref<Util::Resource::AssetInfo>> m_Storage;
    Engine::Ref<Util::Resource::AssetInfo> m_CurAssetInfo;
    Engine::Ref<ParticleEffectProfiler> curEffect_;
    Engine::Ref<Engine::SceneObject> curObject_;
    std::vector<Engine::Ref<Engine::Text>> m_TextArray;
    RecordInfo m_CurRecordInfo;
    std::string savePath_;
    float delayTime_ = 0;
    int m_UILayer = 5;
    int curIndex_ = 0;
    bool m_IsPause_ = true;
    bool ready_ = false;
};
