// A component that Lua tests add, call and wait on.
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/sequence.h"

namespace LuaProbe {

class SCRIPT() Counter final : public Engine::Component {
public:
    int updates = 0;
    int hits = 0;
    void Hit(int n) { hits += n; }
    /// An operation that completes when Finish is called.
    Engine::Ref<Engine::Operation> pending = Engine::MakeRef<Engine::Operation>();
    void Finish() { pending->Complete(); }

protected:
    void OnUpdate() override { ++updates; }
};

/// Holds a handle to another component, as game components do; two of them may hold each other.
class SCRIPT() Partner final : public Engine::Component {
public:
    Partner();
    ~Partner() override;
    Engine::Ref<Partner> other;
    static int alive;
};

} // namespace LuaProbe
