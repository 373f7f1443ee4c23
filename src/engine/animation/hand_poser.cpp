/*
 * Copies local rotations from one bone hierarchy to another by matching names. UpdateManual does
 * the work for one hand, and UpdateAll calls it for each enabled one. Pair builds the list of
 * matched bones, which is kept between frames and rebuilt only when the pose root changes or a
 * linked bone dies.
 */
#include "engine/animation/hand_poser.h"

#include "engine/base/live_list.h"

#include "engine/animation/limb_ik.h"
#include "engine/base/log.h"
#include "engine/scene/scene_object.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

Internal::LiveList<HandPoser>& Live() {
    static Internal::LiveList<HandPoser> v;
    return v;
}

} // namespace

void HandPoser::OnEnable() {
    Internal::HookPoseSolvers();
    Live().Add(this, registryIndex_);
}

void HandPoser::OnDisable() {
    Live().Remove(registryIndex_);
}

void HandPoser::UpdateAll() {
    Live().RunEach([](HandPoser& h) { h.UpdateManual(); });
}

// Bones below mine paired with their namesakes below theirs, depth by depth.
void HandPoser::Pair(Transform* mine, Transform* theirs) {
    for (const Ref<Transform>& child : mine->Children()) {
        if (!child || !child->IsAlive()) continue;
        Ref<Transform> match;
        for (const Ref<Transform>& other : theirs->Children())
            if (other && other->IsAlive() && other->Owner()->name() == child->Owner()->name()) {
                match = other;
                break;
            }
        // Without a namesake the whole branch below is skipped too, since its children have
        // nothing to be compared with. Among equal names the first living one wins.
        if (!match) continue;
        links_.push_back({child, match});
        Pair(child.Get(), match.Get());
    }
}

void HandPoser::UpdateManual() {
    Transform* root = poseRoot && poseRoot->IsAlive() ? poseRoot.Get() : nullptr;
    if (!root || !Owner()) {
        links_.clear();
        pairedWith_ = nullptr;
        return;
    }
    // pairedWith_ is only compared, never followed, so it may outlive its object.
    bool stale = pairedWith_ != root;
    for (const Link& l : links_)
        stale = stale || !l.bone || !l.bone->IsAlive() || !l.pose || !l.pose->IsAlive();
    if (stale) {
        links_.clear();
        Pair(Owner()->RawTransform(), root);
        pairedWith_ = root;
    }
    const float w = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
    for (const Link& l : links_)
        l.bone->localRotation(w >= 1
                                  ? l.pose->localRotation()
                                  : Quaternion::Slerp(l.bone->localRotation(), l.pose->localRotation(), w));
}

} // namespace Engine
