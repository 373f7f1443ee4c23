#include "engine/assets/persistent_call.h"

#include "engine/base/log.h"
#include "engine/reflect/value_call.h"

namespace Engine {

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
            const Value& argument = call.dynamic ? eventValue : call.argument;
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
