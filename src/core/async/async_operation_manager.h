// Polled asynchronous operations: work that finishes on the main thread once a cheap check
// says it is done (a download, an unzip, a bundle load).
//
// The application root polls the service once per frame. An operation added now is first
// checked at the next poll; once its check succeeds it is finished and dropped. A poll with
// nothing to do allocates nothing.
//
//     auto op = MakeRef<BaseAsyncOperation>([state] { return state->done; },
//                                           [state] { Use(state->result); });   // added at once
//     op->Release();                                                            // gives up on it
//
// Main thread only. Checks and finish steps run inside the poll; an exception from one ends the
// poll of that frame and reaches the caller (the operations after it are polled next frame).
// An operation whose finish step threw is dropped all the same.
#pragma once
#include "core/singleton/single_instance.h"
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"

#include <vector>

namespace Util {

/// One polled operation.
class SCRIPT(Lua) IAsyncOperation : public Engine::Object {
public:
    /// True once the operation has completed.
    virtual bool Check() = 0;
    /// Called once after a successful check.
    virtual void Finish() = 0;
};

class SCRIPT(Lua) AsyncOperationManager final : public SingleInstance::SingleInstance<AsyncOperationManager> {
public:
    /// Queues the operation for polling from the next poll on; one added twice is polled twice.
    void Add(const Engine::Ref<IAsyncOperation>& operation);
    /// Takes the operation out: at once outside a poll, at the end of the poll during one (an
    /// operation taken out during a poll may still be finished in that poll).
    void Remove(const Engine::Ref<IAsyncOperation>& operation);
    /// The poll; called once per frame by the application root.
    NOSCRIPT void Update();
    /// Drops every operation without finishing it.
    void OnReleaseAll() override;

    /// The number of operations waiting or being polled.
    std::size_t Count() const noexcept { return m_addwaiting.size() + m_working.size(); }

private:
    friend class SingleInstance::SingleInstance<AsyncOperationManager>;
    AsyncOperationManager() = default;

    void EndPoll();

    std::vector<Engine::Ref<IAsyncOperation>> m_addwaiting;
    // Finished entries become empty slots during a poll and leave at its end.
    std::vector<Engine::Ref<IAsyncOperation>> m_working;
    std::vector<Engine::Ref<IAsyncOperation>> m_remove;
    bool m_workingState = false;
    unsigned m_generation = 0; // changes when the lists are emptied
};

/// An operation made of two functions: a check (none: done at once) and a finish step.
class SCRIPT(Lua) BaseAsyncOperation : public IAsyncOperation {
public:
    /// An operation without functions, not added to the service.
    BaseAsyncOperation() = default;
    /// Stores both and adds the operation to the service.
    BaseAsyncOperation(Engine::Callback<bool()> check, Engine::Callback<void()> finish);

    /// Stores both and adds the operation to the service once more.
    void SetFunc(Engine::Callback<bool()> check, Engine::Callback<void()> finish);
    /// True when there is no check, else the check's answer.
    bool Check() override;
    void Finish() override;
    /// Takes the operation out of the service.
    void Release();

    Engine::Callback<bool()> m_check;
    Engine::Callback<void()> m_finish;
};

} // namespace Util

namespace Util::SingleInstance {
/// The service's instance, as scripts see it (AsyncOperationManager.Instance).
using SingleInstance_AsyncOperationManager SCRIPT(Lua) = SingleInstance<AsyncOperationManager>;
} // namespace Util::SingleInstance
