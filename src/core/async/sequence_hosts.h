// Small components and a wait condition for the hub's scripts.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

/// The base of a wait condition on a loaded object. A sequence that waits on a request
/// (co_await Engine::UntilDone(request)) resumes in the first frame in which isDone is true.
class SCRIPT(JS) ZWResourceRequest : public Engine::Object {
public:
    /// The loaded object; none before it is done.
    virtual Engine::Ref<Engine::Object> asset() const = 0;
    virtual bool isDone() const = 0;
    bool keepWaiting() const { return !isDone(); }
    /// What sequences poll.
    bool IsDone() const { return isDone(); }
};

/// A component whose life events call actions that the scripts set directly.
class SCRIPT(JS) ZWEmptyBehaviour : public Engine::Component {
public:
    /// Before the component's first frame.
    Engine::Callback<void()> onStart;
    Engine::Callback<void()> onDestroy;
    Engine::Callback<void()> onEnable;
    Engine::Callback<void()> onDisable;

protected:
    void OnStart() override { onStart(); }
    void OnDestroy() override { onDestroy(); }
    void OnEnable() override { onEnable(); }
    void OnDisable() override { onDisable(); }
};

/// An empty component for scripts that need a place to run sequences.
class Coroutine_Runner : public Engine::Component {};

namespace Yarlo {

/// Keeps its scene object across scene loads.
class SCRIPT(JS) ZWDontDestroyOnLoad : public Engine::Component {
protected:
    void OnCreate() override;
};

} // namespace Yarlo
