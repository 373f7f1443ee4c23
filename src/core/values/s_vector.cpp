/*
 * Turns the two stored vectors into bracketed text, components in declaration order.
 */
#include "core/values/s_vector.h"

#include "engine/base/format.h"

std::string SVector2::ToString() const {
    return Engine::Format("[{0}, {1}]", x, y);
}

std::string SVector3::ToString() const {
    return Engine::Format("[{0}, {1}, {2}]", x, y, z);
}
