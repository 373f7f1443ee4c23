// PersistentCalls: stored bindings from an event (a button's click) to methods by name, as
// templates keep them: a target object, a method name and an optional argument each.
//
//     "onClick": {"calls": [{"target": {"$ref": "door"}, "method": "Open"},
//                           {"target": {"$ref": "door"}, "method": "SetSpeed", "argument": 2}]}
//
// Invoke calls them in order through the type table, as a script would call them; a call whose
// target is gone is passed over, and one that fails is logged and the others still run. A
// target is held by handle, so a call list never calls freed memory.
#pragma once
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"

#include <string>
#include <vector>

namespace Engine {

struct SCRIPT() PersistentCall {
    Ref<Object> target;
    std::string method;
    /// Passed when given; none calls the method without arguments.
    Value argument;
    bool operator==(const PersistentCall&) const = default;
};

struct SCRIPT() PersistentCalls {
    std::vector<PersistentCall> calls;
    /// Calls every method; returns how many were called (whether they failed or not).
    int Invoke() const;
    void Add(Ref<Object> target, std::string method, Value argument = {});
    PROPERTY int count() const noexcept { return static_cast<int>(calls.size()); }
    bool operator==(const PersistentCalls&) const = default;
};

} // namespace Engine
