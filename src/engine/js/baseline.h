// A bare native function, for measuring the generic native-call path beside it: a script call
// of it costs only the engine's own call of a native function that takes and returns a number.
#pragma once
#include "engine/js/environment.h"

namespace Engine::Js {

/// Defines the global function name(x), which returns x * 2 without any conversion layer.
void DefineBareFunction(Environment& env, const char* name);

} // namespace Engine::Js
