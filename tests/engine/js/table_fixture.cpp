/*
 * Returns a JsOnly as its LuaOnly base, so the static type differs from the real one.
 */
#include "table_fixture.h"

namespace JsProbe {

Engine::Ref<LuaOnly> Factory::MakeJsOnly() {
    return Engine::MakeRef<JsOnly>();
}

} // namespace JsProbe
