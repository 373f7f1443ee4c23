// LateCallHelper: a component that calls an action after a delay of scaled game time, or on the
// next frame. The calls are sequences on the helper, so deactivating, disabling or destroying
// the helper drops every pending call without making it.
//
//     auto call = helper->LateCall([] { ... }, 0.5f);
//     helper->StopTask(call);
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/sequence.h"

namespace Util {

class SCRIPT(Lua) LateCallHelper : public Engine::Component {
public:
    /// Calls fun after time seconds (time 0: on the next frame). Returns the pending call, or none
    /// when the helper's object is inactive (nothing is scheduled then).
    Engine::Ref<Engine::SequenceRun> LateCall(Engine::Callback<void()> fun, float time);
    /// Drops a pending call; none and finished calls are ignored.
    void StopTask(const Engine::Ref<Engine::SequenceRun>& task);

protected:
    void OnDisable() override;
};

} // namespace Util
