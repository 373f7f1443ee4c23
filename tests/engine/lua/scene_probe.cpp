/*
 * Keeps the count of live Partner instances: each constructor run adds one and each destructor run
 * takes one away.
 */
#include "scene_probe.h"

namespace LuaProbe {
int Partner::alive = 0;
Partner::Partner() {
    ++alive;
}
Partner::~Partner() {
    --alive;
}
} // namespace LuaProbe
