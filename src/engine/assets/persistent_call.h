// PersistentCalls: stored bindings from an event (a button's click) to methods by name, as
// templates keep them: a target object, a method name and an optional argument each.
//
//     "onClick": {"calls": [{"target": {"$ref": "door"}, "method": "Open"},
//                           {"target": {"$ref": "door"}, "method": "SetSpeed", "argument": 2}]}
//
// A control's event keeps such a list beside its run-time handlers (a button's onClick calls
// both: the stored calls first); a call marked dynamic gets the event's value (a toggle's bool,
// a slider's float) instead of its argument, and so does a call stored without an argument whose
// method cannot be called without one ("ShowDetail(isOn)" on a toggle, "Drag(event)" on a trigger).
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
    /// Passes the event's value (none for an event without one) instead of argument.
    bool dynamic = false;
    bool operator==(const PersistentCall&) const = default;
};

struct SCRIPT() PersistentCalls {
    std::vector<PersistentCall> calls;
    /// Calls every method; returns how many were called (whether they failed or not).
    int Invoke() const;
    /// The same for an event with a value, which dynamic calls get.
    NOSCRIPT int Invoke(const Value& eventValue) const;
    void Add(Ref<Object> target, std::string method, Value argument = {});
    PROPERTY int count() const noexcept { return static_cast<int>(calls.size()); }
    bool operator==(const PersistentCalls&) const = default;
};

} // namespace Engine
