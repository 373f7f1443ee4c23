// A small table-driven state machine.
//
// States are objects registered under a key; they share one data object and decide themselves
// whether the machine may leave or enter them. ChangeState only records a request; the next
// Update carries it out when the current state agrees to be released and the next one agrees to
// be entered, and retries it on every Update until both agree. The very first change enters its
// state without asking it.
//
//     class Idle : public IState<Data> { ... };
//     FSMMachine<Data, IState<Data>, Step> machine(MakeRef<Data>());
//     machine.AddState(Step::Idle, MakeRef<Idle>());
//     machine.ChangeState(Step::Idle, {});
//     machine.Update();                    // enters Idle and updates it
//
// Main thread only. No operation catches: an exception of a state goes to the caller.
#pragma once
#include "core/log/debug_helper.h"
#include "engine/base/format.h"
#include "engine/base/object.h"

#include <any>
#include <string>
#include <unordered_map>
#include <vector>

namespace Util {

/// The arguments of a change request, handed to the checks and steps of the change.
using StateArgs = std::vector<std::any>;

/// One state of an FSMMachine over the shared data T.
template <class T>
class IState : public Engine::Object {
public:
    /// Whether the machine may enter this state now (not asked for the machine's first change).
    virtual bool CanEnter(const Engine::Ref<T>& data, const StateArgs& args) = 0;
    virtual void Enter(const Engine::Ref<T>& data, const StateArgs& args) = 0;
    /// Called on every Update of the machine while this state is current.
    virtual void Update(const Engine::Ref<T>& data) = 0;
    /// Whether the machine may leave this state now.
    virtual bool CanRelease(const Engine::Ref<T>& data, const StateArgs& args) = 0;
    virtual void Release(const Engine::Ref<T>& data, const StateArgs& args) = 0;
};

/// T: the shared data; U: the state type (an IState<T>); Enum: the key, an enumeration whose
/// registered names the log uses. Subclasses may fill the table and the data directly.
template <class T, class U, class Enum>
class FSMMachine {
public:
    /// An empty table and no data (a subclass sets m_data).
    FSMMachine() = default;
    explicit FSMMachine(Engine::Ref<T> data)
        : m_data(std::move(data)) {}
    virtual ~FSMMachine() = default;

    /// Registers state under stateEnum; a second registration under the same key is ignored.
    void AddState(Enum stateEnum, Engine::Ref<U> state) { m_dic.try_emplace(stateEnum, std::move(state)); }

    /// Requests a change, carried out by the next Update; a later request replaces it. A key
    /// without a state cancels any pending request and is logged.
    void ChangeState(Enum state, StateArgs args = {}) {
        m_args = std::move(args);
        auto it = m_dic.find(state);
        if (it == m_dic.end()) {
            m_nextState = nullptr;
            DebugTools::DebugHelper::Log("没有state  = " + Engine::ToText(state));
        } else {
            m_nextState = it->second;
        }
        m_stateType = state;
        OnStateChange(state, m_args);
    }

    /// Carries out a pending change, then updates the current state (also one just entered).
    virtual void Update() {
        const StateArgs args = m_args; // a state may make a new request while it is being entered
        Change(args);
        if (!m_curState.IsNull()) {
            Engine::Ref<U> current = m_curState; // the state may request a change while it runs
            current->Update(m_data);
        }
    }

    /// The key of the last request, also before the change is carried out.
    Enum GetCurType() const { return m_stateType; }
    /// The current state, or the pending one while there is no current state yet.
    Engine::Ref<U> GetState() const { return m_curState.IsNull() ? m_nextState : m_curState; }
    Engine::Ref<U> GetNextState() const { return m_nextState; }
    Engine::Ref<U> GetPreState() const { return m_preState; }

protected:
    /// Called at the end of every ChangeState.
    virtual void OnStateChange(Enum state, const StateArgs& args) {}

    /// The transition itself.
    virtual void Change(const StateArgs& args) {
        if (m_nextState.IsNull()) return;
        Engine::Ref<U> next = m_nextState;
        if (m_curState.IsNull()) {
            m_curState = next;
            m_nextState = nullptr;
            next->Enter(m_data, args);
            return;
        }
        Engine::Ref<U> current = m_curState;
        if (!current->CanRelease(m_data, args) || !next->CanEnter(m_data, args)) return;
        current->Release(m_data, args);
        m_preState = current;
        m_curState = next;
        m_nextState = nullptr;
        next->Enter(m_data, args);
    }

    std::unordered_map<Enum, Engine::Ref<U>> m_dic;
    Engine::Ref<T> m_data;
    Engine::Ref<U> m_curState;
    Engine::Ref<U> m_nextState;
    Engine::Ref<U> m_preState;
    StateArgs m_args;
    Enum m_stateType{};
};

} // namespace Util
