/*
 * Runs a queue of effects through one cycle, driven by OnUpdate: load, wait, write a row, destroy.
 * Prepare must succeed first, since it creates the result file, fills the queue and collects the
 * labels; otherwise ready_ stays false and the updates do nothing. The state of the cycle lies in
 * two fields: delayTime_ is the wait still to run, and a set curEffect_ means a measurement has
 * yet to be written. LoadNext sets both, and FinishCurrent clears curEffect_ so that the next
 * update can move on.
 */
#include "scenes/measure/particle_test.h"

#include "core/log/debug_helper.h"
#include "effects/templates/effect_control.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/base/error.h"
#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/cpu_particles/particle_system.h"
#include "engine/platform/folders.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "resources/asset/resource_manager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace Engine;
using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;
using Util::Resource::AssetInfo;
using Util::Resource::AssetInfoStorage;
using Util::Resource::ResourceHelper;

namespace {

// In seconds. It caps the wait, not the recorded length: an effect of 14 s is watched for 10 s,
// yet its row says 14.
constexpr float kLongestWait = 10;
// The nine columns match the argument order of the Format call in FinishCurrent, so a column added
// here needs its value there at the same place.
constexpr const char* kHeader =
    "名字,加载时长,贴图内存,贴图数量,粒子系统数量,最高DrawCall,最大粒子数量,持续时长,Mesh";

// The multiplier of a value: its constant, or the scale of its curves.
float Multiplier(const MinMaxCurve& c) {
    // With two constants the larger one counts: a delay between 1 and 3 gives 3. For curves the
    // shape is ignored and the multiplier stands for the peak.
    return c.mode == ParticleCurveMode::Constant || c.mode == ParticleCurveMode::TwoConstants
               ? c.constantMax
               : c.curveMultiplier;
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which the bytes of non-ASCII names can be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

// Keeps a running maximum, so an effect without particle systems or clips gives 0. usesMesh is set
// to true on a match but not reset, so the caller must start it at false.
float ParticleTest::PlayLength(const SceneObject& effect, bool& usesMesh) {
    float length = 0;
    for (const Ref<ParticleSystem>& ps : effect.GetComponentsInChildren<ParticleSystem>(false)) {
        length = std::max(length, Multiplier(ps->rateOverDistance));
        // Delay and lifetime add up because a particle born after the delay still lives its full
        // time: 0.5 + 2 gives 2.5.
        length = std::max(length, Multiplier(ps->startDelay) + Multiplier(ps->startLifetime));
        if (auto r = ps->sceneObject()->GetComponent<ParticleSystemRenderer>();
            r && r->renderMode == ParticleSystemRenderMode::Mesh)
            usesMesh = true;
    }
    for (const Ref<Animator>& a : effect.GetComponentsInChildren<Animator>(false))
        if (Ref<RuntimeAnimatorController> c = a->runtimeAnimatorController()) {
            std::vector<Ref<AnimationClip>> clips = c->animationClips();
            if (!clips.empty() && clips.front()) length = std::max(length, clips.front()->length);
        }
    return length;
}

void ParticleTest::AppendLine(const std::string& line) {
    // The file is opened and closed for each line, so earlier rows are already out of this
    // process's buffers while the next effect loads. A failure is logged and the run goes on.
    std::ofstream out(std::filesystem::u8path(savePath_), std::ios::binary | std::ios::app);
    out << line << "\r\n";
    if (!out) Log::Error("ParticleTest: cannot write " + savePath_);
}

bool ParticleTest::Prepare() {
    Time::targetFrameRate(60);
    try {
        const std::filesystem::path folder = Folders::Persistent() / "HotfixCache";
        std::filesystem::create_directories(folder);
        savePath_ = (folder / "ParticleTestResult.csv").string();
        // Rows are appended, so the result of an earlier run has to go first. Creating the file
        // here also shows an unwritable path before the first effect is loaded.
        std::filesystem::remove(savePath_);
        std::ofstream created(savePath_, std::ios::binary);
        if (!created) throw IoError("cannot create " + savePath_);
    } catch (const std::exception& e) {
        Log::Exception(e);
        return false;
    }
    m_TextArray.clear();
    if (TextRoot) {
        // Children without a Text are left out, so the index in m_TextArray counts labels, not
        // children. RefreshReadOut pairs text i with label i.
        for (const Ref<Transform>& child : TextRoot->Children())
            if (Ref<Text> t = child->sceneObject()->GetComponent<Text>()) m_TextArray.push_back(t);
        TextRoot->sceneObject()->SetActive(IsCalculateEffect);
    }
    m_StreamFile = Util::Resource::ResourceInfoFileHelper::LoadStreamingList();
    AssetInfoStorage::Instance()->Init();
    ProcessResourceInfo();
    m_UILayer = Layers::NameToLayer("UI");
    if (Ref<Object> warm = ResourceHelper::LoadGameObject("BattleMainPanel_partnerBg_fx", nullptr, false))
        ResourceHelper::DestroyGameObject(warm);
    AppendLine(kHeader);
    // A StartTest call made before this point is undone; the run waits for one made afterwards.
    m_IsPause_ = true;
    return true;
}

void ParticleTest::ProcessResourceInfo() {
    if (!m_StreamFile || m_StreamFile->m_list.empty()) {
        DebugHelper::LogError("SteamFold ProcessResourceInfo error");
        return;
    }
    DebugHelper::Log(" ProcessResourceInfo  count = " + std::to_string(m_StreamFile->m_list.size()));
    // The target is lowered once, while ABName is compared as it comes. An empty target lets the
    // entries of all bundles through to the next test.
    const std::string target = Lower(TargetName);
    for (const Ref<Util::Resource::ResourceInfo>& entry : m_StreamFile->m_list) {
        if (!entry) continue;
        Ref<AssetInfo> info = AssetInfo::CreateInfoByInfo(entry);
        if (!target.empty() && info->ABName() != target) continue;
        // Effects are the templates (whole objects) of the effect bundles.
        const std::string& path = info->GetABPathH();
        if (path.find("eff") != std::string::npos && info->Type() == Util::Resource::ResourceType::Object)
            m_Storage.push_back(info);
    }
    Log::Plain(Format("特效总数{0}", static_cast<int>(m_Storage.size())));
}

void ParticleTest::LoadNext() {
    // The entry leaves the queue before the load. When the load fails, delayTime_ and curEffect_
    // are unchanged, so the next update simply takes the following entry.
    m_CurAssetInfo = m_Storage.front();
    m_Storage.pop_front();
    const double start = Time::realtimeSinceStartup();
    Ref<Object> loaded = ResourceHelper::LoadGameObject(m_CurAssetInfo->Name(), nullptr, false);
    Ref<SceneObject> obj = Cast<SceneObject>(loaded);
    if (!obj) {
        Log::Error("ParticleTest: '" + m_CurAssetInfo->Name() + "' did not load");
        return;
    }
    m_CurRecordInfo = RecordInfo{};
    m_CurRecordInfo.名字 = m_CurAssetInfo->Name();
    // Converted from seconds to milliseconds: 0.0035 s is recorded as 3.5.
    m_CurRecordInfo.加载时间 = static_cast<float>((Time::realtimeSinceStartup() - start) * 1000);
    ++curIndex_;
    curObject_ = obj;
    if (!obj->GetComponent<EffectControl>()) obj->AddComponent<EffectControl>();
    if (IsCalculateEffect) curEffect_ = obj->AddComponent<ParticleEffectProfiler>();
    // Effects on the UI layer move under this object with unit scale and zero offset; those on
    // other layers keep the place they were loaded with.
    if (obj->layer() == m_UILayer) {
        obj->transform()->SetParent(transform(), false);
        obj->transform()->localScale(Vector3::one());
        obj->transform()->localPosition(Vector3());
    }
    bool mesh = false;
    // delayTime_ is zero or below when OnUpdate gets here, so the play length decides.
    const float length = std::max(delayTime_, PlayLength(*obj, mesh));
    m_CurRecordInfo.持续时长 = length;
    m_CurRecordInfo.使用了Mesh = mesh ? 1 : 0;
    delayTime_ = std::min(length, kLongestWait);
}

// The profiler sits on the effect's object, so its figures are read before that object is
// destroyed. OnUpdate calls this only while curEffect_ is set.
void ParticleTest::FinishCurrent() {
    RecordInfo& r = m_CurRecordInfo;
    r.贴图内存 = curEffect_->TextureMemoryText();
    r.贴图数量 = curEffect_->textureCount();
    r.粒子系统数量 = std::to_string(curEffect_->particleSystemCount());
    r.最高DrawCall = std::to_string(curEffect_->maxDrawCalls());
    r.最大粒子数量 = std::to_string(curEffect_->maxParticles());
    AppendLine(Format("{0},{1},{2},{3},{4},{5},{6},{7},{8}", r.名字, r.加载时间, r.贴图内存, r.贴图数量,
                      r.粒子系统数量, r.最高DrawCall, r.最大粒子数量, r.持续时长, r.使用了Mesh));
    if (curObject_) SceneObject::Destroy(curObject_);
    curObject_ = nullptr;
    curEffect_ = nullptr;
}

void ParticleTest::RefreshReadOut() {
    if (!IsCalculateEffect || !curEffect_) return;
    curEffect_->MeasureOverdraw();
    const std::vector<std::string> texts = curEffect_->DisplayTexts(m_CurRecordInfo.名字);
    for (std::size_t i = 0; i < texts.size() && i < m_TextArray.size(); ++i)
        if (m_TextArray[i]) m_TextArray[i]->text(texts[i]);
}

void ParticleTest::OnStart() {
    ready_ = Prepare();
}

// One step per frame: count down, else finish, else load. Finishing returns early, as no effect is
// left to show, and the next load comes a frame later. A pause freezes the countdown too.
void ParticleTest::OnUpdate() {
    if (!ready_ || m_IsPause_) return;
    if (delayTime_ > 0) {
        delayTime_ -= Time::deltaTime();
    } else if (curEffect_) {
        FinishCurrent();
        return;
    } else if (m_Storage.empty()) {
        Log::Plain("检测结束");
        m_IsPause_ = true;
    } else {
        LoadNext();
    }
    RefreshReadOut();
}
