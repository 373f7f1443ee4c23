/*
 * Looks up an instance method by exact parameter types along a class's base chain, and wraps a
 * script generator's two functions as an engine sequence.
 */
#include "scripting/js/zw_puerts_auto_bind.h"

#include "scripting/js/zw_puerts_coroutine.h"

#include "engine/base/error.h"

#include <utility>

std::optional<ZWPuertsMethod> ZWPuertsAutoBind::GetMethod(std::string funcName,
                                                          const Engine::Reflect::TypeInfo* type,
                                                          std::vector<std::string> paramTypes) {
    // Starts at the type itself, so an overload in a derived class wins over the same one in a
    // base.
    for (const Engine::Reflect::TypeInfo* t = type; t; t = t->Base()) {
        for (const Engine::Reflect::Method& m : t->Methods()) {
            if (m.name != funcName || (m.flags & Engine::Reflect::kStatic)) continue;
            for (const Engine::Reflect::Overload& o : std::span(m.overloads, m.count)) {
                // Equal counts keep the index into o.params within range below.
                if (o.paramCount != paramTypes.size()) continue;
                bool same = true;
                // Types are compared as text with no conversions: asking for "int32" does not find
                // a parameter described as "int64".
                for (std::size_t k = 0; same && k < paramTypes.size(); ++k)
                    same = Engine::Reflect::Describe(*o.params[k]) == paramTypes[k];
                if (!same) continue;
                std::string signature = funcName + '(';
                for (std::size_t k = 0; k < paramTypes.size(); ++k)
                    signature += (k ? ", " : "") + paramTypes[k];
                return ZWPuertsMethod{funcName, t, signature + ')'};
            }
        }
    }
    return std::nullopt;
}

Engine::Ref<Engine::PendingSequence> ZWPuertsCoroutine::Generator(Engine::Callback<Engine::Value()> next,
                                                                  Engine::Callback<bool()> done) {
    // Checked before the moves, so no sequence is made from a missing function.
    if (!next || !done) throw Engine::ArgumentNullError("Generator: next and done are both needed");
    return Engine::MakeRef<Engine::PendingSequence>(
        Engine::ScriptGenerator(std::move(next), std::move(done)));
}
