#include "engine/assets/persistent_call.h"

#include "engine/base/log.h"
#include "engine/reflect/value_call.h"

namespace Engine {

namespace {
// A call stored without an argument passes the event's value (a toggle's state, the pointer
// event) to a method that needs one; a method that can be called without arguments gets none.
bool NeedsArgument(const Reflect::TypeInfo* type, const std::string& name) {
    const Reflect::Method* m = type ? type->FindMethod(name) : nullptr;
    if (!m) return false;
    for (std::uint16_t i = 0; i < m->count; ++i)
        if (m->overloads[i].minArgs == 0 && !(m->flags & Reflect::kExtension)) return false;
    return true;
}
} // namespace

int PersistentCalls::Invoke() const {
    return Invoke(Value());
}

int PersistentCalls::Invoke(const Value& eventValue) const {
    if (calls.empty()) return 0;
    const auto list = calls; // a call may change the list it belongs to
    int called = 0;
    for (const PersistentCall& call : list) {
        if (!call.target || call.method.empty()) continue;
        ++called;
        try {
            const Reflect::TypeInfo* type = Reflect::DynamicType(call.target.Get());
            const Value& argument = call.dynamic || (call.argument.IsNone() && !eventValue.IsNone() &&
                                                     NeedsArgument(type, call.method))
                                        ? eventValue
                                        : call.argument;
            if (argument.IsNone())
                Reflect::CallMember(type, call.target.Get(), call.method, {});
            else
                Reflect::CallMember(type, call.target.Get(), call.method,
                                    std::span<const Value>(&argument, 1));
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    }
    return called;
}

void PersistentCalls::Add(Ref<Object> target, std::string method, Value argument) {
    calls.push_back({std::move(target), std::move(method), std::move(argument)});
}

} // namespace Engine
