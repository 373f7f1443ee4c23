// A component that the Instantiate benchmark stores in its template.
#pragma once
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

namespace Bench {

class SCRIPT(Lua) Drifter final : public Engine::Component {
public:
    STORED() float speed = 0;
    STORED() Engine::Vector3 direction {};
    STORED() int lane = 0;
};

} // namespace Bench
