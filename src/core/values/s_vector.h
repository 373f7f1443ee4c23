// SVector2 and SVector3: the plain stored vectors of the dialogue data and of the hub's scripts.
// In stored records and JSON they are objects with "x", "y" (and "z"); each converts to and from
// the engine's vector both ways. Values; any thread.
#pragma once
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"

#include <string>

struct SCRIPT() SVector2 {
    STORED() float x = 0;
    STORED() float y = 0;
    SVector2() = default;
    SVector2(float x_, float y_)
        : x(x_)
        , y(y_) {}
    SVector2(Engine::Vector2 v)
        : x(v.x)
        , y(v.y) {}
    NOSCRIPT operator Engine::Vector2() const { return {x, y}; }
    /// "[x, y]" in the default number form.
    std::string ToString() const;
};

/// The same in space.
struct SCRIPT() SVector3 {
    STORED() float x = 0;
    STORED() float y = 0;
    STORED() float z = 0;
    SVector3() = default;
    SVector3(float x_, float y_, float z_)
        : x(x_)
        , y(y_)
        , z(z_) {}
    SVector3(Engine::Vector3 v)
        : x(v.x)
        , y(v.y)
        , z(v.z) {}
    NOSCRIPT operator Engine::Vector3() const { return {x, y, z}; }
    /// "[x, y, z]" in the default number form.
    std::string ToString() const;
};
