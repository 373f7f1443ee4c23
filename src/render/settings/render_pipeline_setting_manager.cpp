/*
 * Turns a stack of setting profiles into a list of bundles, each pairing a settings block with the
 * executor that applies it, and runs those executors every frame. Creation loads the quality
 * override and builds the bundles from the base profile; pushing or popping a profile goes through
 * SetBundles, which replaces the whole list and raises bundleVersion_ so that a walk in progress
 * stops. The stack keeps finished merges, so a pop puts the entry below back without merging
 * again. The overrider components at the end drive the manager from their enable and disable
 * events.
 */
#include "render/settings/render_pipeline_setting_manager.h"

#include "core/settings/config.h"
#include "engine/base/log.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/reflect/value_call.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "render/device/game_render_settings.h"
#include "render/settings/render_host.h"
#include "render/settings/rp_camera_setting.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace RPS {

using Engine::Ref;
namespace Reflect = Engine::Reflect;

// Falls back to 0 when there is no config or no game config. That equals the initial
// currentRPSQuality, so RefreshQualityOverride loads nothing until another quality is reported.
int CurrentGameQuality() {
    auto config = Util::Resource::ConfigManager::InstanceData();
    return config && config->m_gameConfig ? config->m_gameConfig->GameQuality() : 0;
}

namespace {

// The generator is static and seeded once, on the first call; it has no lock, which fits the
// manager's main-thread rule.
std::string NewTicket() {
    static std::mt19937_64 random{std::random_device{}()};
    std::uint64_t a = random(), b = random();
    // A version 4 GUID.
    a = (a & ~0xF000ull) | 0x4000ull;
    // Forces the top two bits to binary 10, so the fourth group starts with 8, 9, a or b: f123
    // becomes b123.
    b = (b & ~(0xC000ull << 48)) | (0x8000ull << 48);
    // 32 hex digits, 4 hyphens and the terminating zero make 37.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return text;
}

// Call it from a catch block, since it describes the exception being handled. The bundle may be
// none, as when its constructor threw; the text then says "a block".
void LogFailure(const char* step, const Ref<RPSettingBundle>& bundle) {
    std::string what = bundle && bundle->settings() ? bundle->settings()->TypeName() : "a block";
    Engine::Log::Error(std::string(step) + " of " + what + " failed: " + Engine::DescribeCurrentException());
}

} // namespace

// ---- bundles ----

RPSettingBundle::RPSettingBundle(const Ref<RenderPipelineSettings>& settings)
    : settings_(settings) {
    if (!settings) throw Engine::ArgumentNullError("RPSettingBundle: settings");
    // Looked up by the block's dynamic class, since the reference itself is typed as the common
    // base.
    attribute_ = RPSRuntimeUtils::GetAttribute(Reflect::DynamicType(settings.Get()));
}

// Nothing is stored when creation or the cast fails, so the next call tries again and throws
// again. SetBundles makes the first call, right after building the bundle.
Ref<RPSettingExcuter> RPSettingBundle::excuter() {
    if (!m_Excuter) {
        const Reflect::TypeInfo* type = attribute_.excuterType;
        if (!type || !type->create)
            throw Engine::StateError(settings_->TypeName() + ": its executor class cannot be made");
        m_Excuter =
            Engine::Cast<RPSettingExcuter>(Ref<Engine::Object>(static_cast<Engine::Object*>(type->create())));
        if (!m_Excuter)
            throw Engine::StateError(settings_->TypeName() + ": its executor class is no executor");
        // The executor gets its block here, before any caller can run Init or Excute on it.
        m_Excuter->SetSettings(settings_);
    }
    return m_Excuter;
}

// Tests m_Excuter directly rather than calling excuter(), which would make an executor just to
// release it. The executor goes first, while its block still exists.
void RPSettingBundle::Release() {
    if (m_Excuter) m_Excuter->Release();
    if (settings_) settings_->Destroy();
}

void RPSettingBundle::ResetHistory() {
    if (m_Excuter) m_Excuter->ResetHistory();
}

// ---- the manager ----

RenderPipelineSettingManager::RenderPipelineSettingManager() = default;
RenderPipelineSettingManager::~RenderPipelineSettingManager() = default;

void RenderPipelineSettingManager::OnCreate() {
    MonoSingleInstanceNoCreate::OnCreate();
    m_Context = Engine::MakeRef<RPSettingContext>();
    // Outside play mode _uiCamera stays empty, so the camera stacking below is skipped and
    // OnEnable and OnDisable do nothing.
    if (Engine::Application::isPlaying()) {
        if (!transform()->Parent()) sceneObject()->KeepAcrossLoads();
        _uiCamera = RenderHost::cameraMain ? RenderHost::cameraMain() : nullptr;
    }
    // Runs before InitBundles so that the override of the current quality is already in place when
    // the executors' Init runs.
    RefreshQualityOverride();
    InitBundles();
    // The UI camera draws over the scene camera's picture.
    if (Engine::GraphicsSettings::renderPipelineAsset() && _uiCamera && _managedCamera) {
        _uiCamera->pipelineData().renderType = Engine::CameraRenderType::Overlay;
        auto& scene = _managedCamera->pipelineData();
        scene.renderType = Engine::CameraRenderType::Base;
        // Emptied first, so the UI camera ends up as the sole entry whatever the template's stack
        // held.
        scene.cameraStack.clear();
        scene.cameraStack.push_back(_uiCamera);
    }
}

// With OnDisable, keeps the UI camera an overlay while this component is enabled and a base camera
// otherwise. The scene camera's stack stays as OnCreate left it.
void RenderPipelineSettingManager::OnEnable() {
    if (_uiCamera) _uiCamera->pipelineData().renderType = Engine::CameraRenderType::Overlay;
}

void RenderPipelineSettingManager::OnDisable() {
    if (_uiCamera) _uiCamera->pipelineData().renderType = Engine::CameraRenderType::Base;
}

void RenderPipelineSettingManager::OnRelease() {
    ReleaseQualityOverride();
    for (auto& item : runtimeStack) DestroyCopies(item);
    runtimeStack.clear();
    runtimeTicket.clear();
    m_InternalBundles.clear();
}

void RenderPipelineSettingManager::OnUpdate() {
    RefreshQualityOverride();
    // An executor may rebuild the bundles; the walk then stops, and the new ones run next frame.
    const std::uint64_t version = bundleVersion_;
    for (std::size_t i = 0; i < m_InternalBundles.size() && bundleVersion_ == version; ++i) {
        // A counted reference, not a reference into the list: if the executor rebuilds the
        // bundles, the list is cleared while this bundle is still running.
        Ref<RPSettingBundle> bundle = m_InternalBundles[i].second;
        if (!bundle->settings() || !bundle->settings()->active) continue;
        // Caught per bundle, so one failing executor does not keep the later ones from running
        // this frame.
        try {
            bundle->excuter()->Excute(m_Context);
        } catch (...) {
            LogFailure("Excute", bundle);
        }
    }
}

void RenderPipelineSettingManager::OnLateUpdate() {
    if (!GameRenderSettings::RPSettingRunLateUpdate) return;
    const std::uint64_t version = bundleVersion_;
    for (std::size_t i = 0; i < m_InternalBundles.size() && bundleVersion_ == version; ++i) {
        Ref<RPSettingBundle> bundle = m_InternalBundles[i].second;
        if (!bundle->settings() || !bundle->settings()->active) continue;
        try {
            bundle->excuter()->LateExcute(m_Context);
        } catch (...) {
            LogFailure("LateExcute", bundle);
        }
    }
}

// Without a base profile the working copy is a new, empty one, so SetBundles has something to
// merge onto. Setting the profile to none makes the next read copy the base again.
Ref<RenderPipelineSettingProfile> RenderPipelineSettingManager::profile() {
    if (!m_InternalProfile) {
        m_InternalProfile =
            sharedProfile ? sharedProfile->Copy() : Engine::MakeRef<RenderPipelineSettingProfile>();
        m_InternalProfile->isDirty = true;
    }
    return m_InternalProfile;
}

Ref<RenderPipelineSettingProfile>
RenderPipelineSettingManager::SetBundles(const Ref<RenderPipelineSettingProfile>& given, bool isDefault) {
    // Before InitBundles the profile comes back unchanged, which ChangeProfile relies on: it still
    // pushes the entry, with no copied blocks.
    if (!haveBundlesBeenInited_ || !given) return given;
    Ref<RenderPipelineSettingProfile> p = given;
    if (!isDefault) {
        // The front entry already contains everything below it, so one merge is enough. With base
        // B, pushing X stores B+X, and pushing Y then stores (B+X)+Y.
        Ref<RenderPipelineSettingProfile> top =
            runtimeStack.empty() ? profile() : runtimeStack.front().Profile;
        p = top->Merge(given);
    }
    // The old executors are dropped without Release: their blocks stay usable.
    m_InternalBundles.clear();
    ++bundleVersion_;
    for (const auto& block : p->settings) {
        if (!block) continue;
        const Reflect::TypeInfo* type = Reflect::DynamicType(block.Get());
        // Compares with the bundles built so far, so the first block of a class wins. A block
        // whose bundle could not be made does not count, and a later one of its class is still
        // tried.
        if (std::any_of(m_InternalBundles.begin(), m_InternalBundles.end(),
                        [&](const auto& e) { return e.first == type; })) {
            Engine::Log::Error(std::string("a profile holds two blocks of ") + type->fullName +
                               "; the first is used");
            continue;
        }
        Ref<RPSettingBundle> bundle;
        try {
            bundle = Engine::MakeRef<RPSettingBundle>(block);
            bundle->excuter()->Init();
        } catch (...) {
            LogFailure("Init", bundle);
        }
        // A bundle whose Init threw is still kept, and OnUpdate will run its executor; a block is
        // left out only if the bundle itself could not be made.
        if (bundle) m_InternalBundles.emplace_back(type, bundle);
    }
    return p;
}

std::string RenderPipelineSettingManager::ChangeProfile(const Ref<RenderPipelineSettingProfile>& given) {
    if (!given) throw Engine::ArgumentNullError("ChangeProfile: profile");
    std::string ticket = NewTicket();
    Ref<RenderPipelineSettingProfile> merged = SetBundles(given, false);
    if (merged) {
        ProfileStackItem item{ticket, merged, {}};
        // Records the blocks that are in the merge but not in the given profile, so that popping
        // never destroys the caller's own. If the given profile holds b and the merge holds a2 and
        // b, just a2 is recorded.
        if (merged != given)
            for (const auto& b : merged->settings)
                if (std::find(given->settings.begin(), given->settings.end(), b) == given->settings.end())
                    item.copies.push_back(b);
        runtimeStack.insert(runtimeStack.begin(), std::move(item));
    }
    runtimeTicket = ticket;
    return ticket;
}

// Popping the top re-applies with isDefault true because the stored profile is already a full
// merge; merging it again would layer it over itself. Removing a lower entry leaves those above as
// they are, including what they merged from it.
void RenderPipelineSettingManager::ResetToDefaultProfile(const std::string& ticket) {
    if (ticket.empty()) return;
    if (ticket == runtimeTicket) {
        if (runtimeStack.empty()) return;
        ProfileStackItem popped = std::move(runtimeStack.front());
        runtimeStack.erase(runtimeStack.begin());
        if (runtimeStack.empty()) {
            runtimeTicket.clear();
            SetBundles(profile(), true);
        } else {
            runtimeTicket = runtimeStack.front().Ticket;
            SetBundles(runtimeStack.front().Profile, true);
        }
        // Must follow SetBundles: until then the bundles in force still use the popped entry's
        // blocks.
        DestroyCopies(popped);
        return;
    }
    auto it = std::find_if(runtimeStack.begin(), runtimeStack.end(),
                           [&](const auto& e) { return e.Ticket == ticket; });
    if (it == runtimeStack.end()) return;
    ProfileStackItem removed = std::move(*it);
    runtimeStack.erase(it);
    DestroyCopies(removed);
}

void RenderPipelineSettingManager::DestroyCopies(ProfileStackItem& item) {
    for (auto& b : item.copies)
        if (b) b->Destroy();
    item.copies.clear();
}

void RenderPipelineSettingManager::ResetRPCamera() {
    for (auto& [type, bundle] : m_InternalBundles)
        if (type == Reflect::TypeOf<RPCameraSetting>() && bundle->settings() && bundle->settings()->active) {
            bundle->excuter()->Init();
            // SetBundles keeps at most one bundle per class, so there is nothing more to find.
            // Leaving at once also avoids walking on if Init rebuilt the list.
            return;
        }
}

// Matches the exact class; asking for a base class does not find a block of a derived one.
Ref<RPSettingBundle> RenderPipelineSettingManager::GetBundle(const Reflect::TypeInfo* type) const {
    for (const auto& [t, bundle] : m_InternalBundles)
        if (t == type) return bundle;
    throw Engine::KeyError(std::string("no bundle of ") + (type ? type->fullName : "none") + " is in force");
}

// Returns a copy of the list, which a later rebuild does not alter, though the bundles themselves
// are shared.
std::vector<Ref<RPSettingBundle>> RenderPipelineSettingManager::bundles() const {
    std::vector<Ref<RPSettingBundle>> out;
    for (const auto& [t, bundle] : m_InternalBundles) out.push_back(bundle);
    return out;
}

void RenderPipelineSettingManager::SetupContext(const Ref<RPSettingContext>& context) {
    m_Context = context ? context : Engine::MakeRef<RPSettingContext>();
}

// Called every frame, so an unchanged quality returns at once. The new quality is stored before
// loading, so a missing asset is not requested again until the quality changes. Quality 2 asks for
// "RPSettingQuality_2".
void RenderPipelineSettingManager::RefreshQualityOverride() {
    int q = CurrentGameQuality();
    if (q == currentRPSQuality) return;
    ReleaseQualityOverride();
    currentRPSQuality = q;
    if (!RenderHost::loadAsset) return;
    qualityOverrideHandle = RenderHost::loadAsset("RPSettingQuality_" + std::to_string(q));
    // An asset of another class gives no override, but its handle is still held and released
    // later.
    qualityOverride = Engine::Cast<RenderPipelineQualityOverride>(qualityOverrideHandle);
}

void RenderPipelineSettingManager::ReleaseQualityOverride() {
    qualityOverride = nullptr;
    if (qualityOverrideHandle) {
        // The member is emptied before the callback runs, so a nested or repeated call finds
        // nothing to release.
        Ref<Engine::Object> handle = std::move(qualityOverrideHandle);
        qualityOverrideHandle = nullptr;
        if (RenderHost::releaseAsset) RenderHost::releaseAsset(handle);
    }
}

void RenderPipelineSettingManager::InitBundles() {
    if (haveBundlesBeenInited_) return;
    // Set before SetBundles, which applies nothing while this flag is false.
    haveBundlesBeenInited_ = true;
    SetBundles(profile(), true);
}

// ---- overriders ----

void RPSettingOverrider::ResetRPSetting() {
    auto manager = RenderPipelineSettingManager::Instance();
    if (!manager) return;
    // The profile this overrider holds on the stack comes off first, so that no entry is left
    // that nobody can pop.
    if (!ticket.empty()) manager->ResetToDefaultProfile(ticket);
    if (overrideProfile) ticket = manager->ChangeProfile(overrideProfile);
}

// The ticket is kept after the pop. Enabling again passes it to ResetToDefaultProfile once more,
// which ignores a ticket no longer on the stack.
void RPSettingOverrider::OnDisable() {
    if (auto manager = RenderPipelineSettingManager::Instance()) manager->ResetToDefaultProfile(ticket);
}

void RPSettingOverriderChange::OnEnable() {
    auto manager = RenderPipelineSettingManager::Instance();
    if (!manager) return;
    m_camera = manager->managedCamera();
    if (m_camera) m_camera->pipelineData().requiresSSRPTexture = b_requiresSSRPTexture;
}

// Uses the camera remembered by OnEnable, so it does not need the manager to exist still. It
// writes the negated flag, not the value the camera had before.
void RPSettingOverriderChange::OnDisable() {
    if (m_camera) m_camera->pipelineData().requiresSSRPTexture = !b_requiresSSRPTexture;
}

} // namespace RPS
