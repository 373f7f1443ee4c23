/*
 * Holds three separate groups of timeline helpers. A post-processing clip owns a global volume
 * while it plays, and its mixer sets that volume's weight from a curve over the clip's progress.
 * The ten-draw clips pass their names to one shared manager, which forwards them to the callbacks
 * set through it. PlayTimeLine runs the directors found below its object one after another by a
 * countdown, and TimeLineTest logs and records a director's tracks.
 */
#include "story/dialogue/tracks/effect_tracks.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace Engine;

// ---- post-processing ----

void PostProcessBehaviour::ChangeWeight(float time) {
    // The mixer passes the clip's progress as a fraction, not seconds. Without a volume, before
    // play or after pause, the call does nothing.
    if (volume) volume->weight(weightCurve.Evaluate(time));
}

void PostProcessBehaviour::OnBehaviourPlay(const Ref<Playable>&, const FrameData&) {
    // A second play without a pause between keeps the volume it has, so there is never more than
    // one per behaviour.
    if (!profile || volume) return;
    auto o = SceneObject::Create("PostProcessBehaviourVolume [Profile VolumeProfile]");
    // Layers run from 0 to 31; an authored 40 becomes 31.
    o->layer(std::clamp(layer, 0, 31));
    o->hideFlags(HideFlags::DontSave);
    volume = o->AddComponent<Volume>();
    // Starts without effect, until the mixer gives it the curve's value.
    volume->weight(0);
    volume->priority(1);
    volume->isGlobal = true;
    volume->sharedProfile(profile); // shared, not copied
}

// Reached from both pause and graph stop, in whichever order they come; the later call finds no
// volume and returns.
void PostProcessBehaviour::DropVolume() {
    if (!volume) return;
    // The member is emptied before the object is destroyed, so a call made during the destruction
    // finds nothing left to drop.
    Ref<Volume> v = std::move(volume);
    volume = nullptr;
    // The whole scene object goes, as it was created just to carry this volume. The owner may
    // already be gone.
    if (v->Owner()) SceneObject::DestroyImmediate(Ref<Object>(Ref<SceneObject>(v->Owner())));
}

void PostProcessBehaviour::OnBehaviourPause(const Ref<Playable>&, const FrameData&) {
    DropVolume();
}

void PostProcessBehaviour::OnGraphStop(const Ref<Playable>&) {
    DropVolume();
}

Ref<PlayableBehaviour> PostProcessClip::CreateBehaviour(const Ref<PlayableDirector>&) {
    // Each graph gets its own copy, which keeps the volume off the template. With no template the
    // result is a plain behaviour, which the mixer passes over.
    return DialogueTimeline::CopyTemplate(template_);
}

void PostProcessMixerBehaviour::ProcessFrame(const Ref<Playable>& playable, const FrameData&,
                                             const Ref<Object>&) {
    for (int i = 0; i < playable->inputCount(); ++i) {
        // The input's weight serves just as a gate and is not multiplied in: a clip blended at 0.5
        // still gets the curve's full value.
        if (std::abs(playable->GetInputWeight(i)) < 1e-6f) continue;
        Ref<Playable> in = playable->GetInput(i);
        auto b = Cast<PostProcessBehaviour>(in->behaviour());
        // Guards the division below; written this way, it turns away a NaN duration as well as
        // zero.
        if (!b || !(in->duration() > 0)) continue;
        // A clip of 6 seconds at time 1.5 reads its curve at 0.25.
        b->ChangeWeight(static_cast<float>(in->time() / in->duration()));
    }
}

Ref<PlayableBehaviour> PostProcessTrack::CreateTrackMixer(const Ref<PlayableDirector>&) {
    for (const Ref<TimelineClip>& c : clips)
        if (c && !Cast<PostProcessClip>(c->asset))
            throw FormatError(
                "track \"" + name + "\" (PostProcessTrack) takes only PostProcessClip clips; clip \"" +
                c->displayName + "\" has " + (c->asset ? c->asset->TypeName() : std::string("none")));
    return MakeRef<PostProcessMixerBehaviour>();
}

// ---- the ten-draw presentation's events ----

namespace Game::DrawCloth {

Ref<DrawTenEventManager> DrawTenEventManager::Instance() {
    // The handle is made on first use and never freed, so clips that end during program exit still
    // find the manager.
    static Ref<DrawTenEventManager>& instance = *new Ref<DrawTenEventManager>(MakeRef<DrawTenEventManager>());
    return instance;
}

void DrawTenEventManager::OnEnterClip(const std::string& name) {
    if (enterClipFunc) enterClipFunc(name);
}

void DrawTenEventManager::OnExitClip(const std::string& name) {
    if (exitClipFunc) exitClipFunc(name);
}

void DrawTenEvent::SetFunc() {
    DrawTenEventManager::Instance()->SetEnterClip(enterClipFunc);
    DrawTenEventManager::Instance()->SetExitClip(exitClipFunc);
}

void DrawTenEventCtrlClipBehaviour::EnterClip(const Ref<Playable>&, const FrameData&) {
    DrawTenEventManager::Instance()->OnEnterClip(name);
}

void DrawTenEventCtrlClipBehaviour::ExitClip(const Ref<Playable>&, const FrameData&) {
    DrawTenEventManager::Instance()->OnExitClip(name);
}

void DrawTenEventCtrlClipBehaviour::OnPlayableCreate(const Ref<Playable>& playable) {
    // Without a director the earlier player is kept.
    if (Ref<PlayableDirector> d = playable->director()) player = d;
}

Ref<PlayableBehaviour> DrawTenEventCtrlClip::CreateBehaviour(const Ref<PlayableDirector>&) {
    return DialogueTimeline::CopyTemplate(template_);
}

void DrawTenEventTrackBehaviour::OnGraphStart(const Ref<Playable>& playable) {
    // Loops at the end, where the dialogue's control track holds.
    player = DialogueTimeline::TakeDirector(playable, true);
}

Ref<PlayableBehaviour> DrawTenEventTrack::CreateTrackMixer(const Ref<PlayableDirector>&) {
    for (const Ref<TimelineClip>& c : clips)
        if (c && !Cast<DrawTenEventCtrlClip>(c->asset))
            throw FormatError(
                "track \"" + name + "\" (DrawTenEventTrack) takes only DrawTenEventCtrlClip clips; clip \"" +
                c->displayName + "\" has " + (c->asset ? c->asset->TypeName() : std::string("none")));
    return MakeRef<DrawTenEventTrackBehaviour>();
}

} // namespace Game::DrawCloth

// ---- players of directors ----

void PlayTimeLine::OnStart() {
    // The list is taken once, and its order is the playing order.
    m_Directors = sceneObject()->GetComponentsInChildren<PlayableDirector>(false);
    for (const auto& d : m_Directors)
        if (d && d->Owner()) d->Owner()->SetActive(false);
}

void PlayTimeLine::Begin() {
    // Ignored while a sequence runs, so a repeated call does not restart it.
    if (m_IsBegin) return;
    m_IsBegin = true;
    // The first director waits one Interval too; index -1 means that none has been started.
    m_CurTime = Interval;
    m_CurIndex = -1;
}

// With Interval 1 and directors of 3 and 2 seconds, the first starts at 1, the second at 5 (1 + 1
// + 3), and the sequence ends at 8. Each object stays active through the Interval after its
// director's end. The countdown is set anew at each step, so the part of a frame by which it
// overran is not made up.
void PlayTimeLine::OnUpdate() {
    // Steps while a sequence runs: a zero Interval starts the first director at the next frame.
    if (!m_IsBegin) return;
    m_CurTime -= Time::deltaTime();
    if (m_CurTime > 0) return;
    if (m_CurIndex >= 0 && static_cast<std::size_t>(m_CurIndex) < m_Directors.size())
        if (const auto& d = m_Directors[static_cast<std::size_t>(m_CurIndex)]; d && d->Owner())
            d->Owner()->SetActive(false);
    if (m_CurIndex < INT32_MAX) ++m_CurIndex; // at the top no director is there: the sequence ends
    // An empty entry ends the sequence just as the end of the list does; it is not skipped.
    if (static_cast<std::size_t>(m_CurIndex) < m_Directors.size() &&
        m_Directors[static_cast<std::size_t>(m_CurIndex)]) {
        const Ref<PlayableDirector> d = m_Directors[static_cast<std::size_t>(m_CurIndex)];
        m_CurTime = Interval + static_cast<float>(d->duration());
        // Switched on before Play, as OnStart left the object inactive.
        if (d->Owner()) d->Owner()->SetActive(true);
        if (d->playableAsset()) d->Play();
    } else {
        // Lets Begin start the sequence again from the first director.
        m_IsBegin = false;
        m_CurTime = 0;
    }
}

void TimeLineTest::OnCreate() {
    if (!m_director || !m_director->playableAsset()) return;
    for (const Ref<TrackAsset>& t : m_director->playableAsset()->GetOutputTracks()) {
        // Just the PlayableTrack ones are logged, while the binding below takes tracks of every
        // kind.
        if (Cast<PlayableTrack>(t)) {
            Log::Plain(t->name);
            for (const auto& c : t->clips)
                if (c) Log::Plain(c->displayName);
        }
        m_binding.emplace(t->name, t);
    }
}
