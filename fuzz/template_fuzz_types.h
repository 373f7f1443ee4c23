// Classes whose fields the template fuzz target stores: every kind a template can hold.
#pragma once
#include "engine/assets/persistent_call.h"
#include "engine/base/bytes.h"
#include "engine/math/curve.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace FuzzProbe {

// Gives the fuzz target a stored enum whose field default, Mode::A, stands whenever a template
// leaves the field out.
enum class SCRIPT() Mode { A, B, C };

class SCRIPT() Part : public Engine::Object {
public:
    STORED() int size = 0;
    // A part can hold further parts, so one template can describe nested or shared parts.
    STORED() std::vector<Engine::Ref<Part>> parts;
};

class SCRIPT() Holder final : public Engine::Component {
public:
    STORED() std::int8_t small = 0;
    STORED() std::uint64_t big = 0;
    STORED() double ratio = 0;
    STORED() char16_t letter = u'a';
    STORED() std::string text;
    STORED() Engine::Bytes bytes;
    STORED() Mode mode = Mode::A;
    // Keeps "not stored" apart from a stored 0, which the plain numbers above cannot do.
    STORED() std::optional<int> maybe;
    STORED() Engine::Vector3 where {};
    STORED() Engine::AnimationCurve curve;
    STORED() Engine::Gradient gradient;
    // References to the holder's own class, so holders can point at each other or at themselves.
    STORED() std::vector<Engine::Ref<Holder>> others;
    STORED() std::map<int, std::string> names;
    STORED() Engine::Ref<Engine::SceneObject> object;
    STORED() Engine::Ref<Engine::Transform> anchor;
    // template_parse.cpp registers a Part under the asset name "part", so a reference by that name
    // has something to find.
    STORED() Engine::Ref<Part> part;
    STORED() Engine::PersistentCalls calls;
    STORED() Engine::Value any;
    // A plain pointer that the holder does not own; null means that no type is set.
    STORED() const Engine::Reflect::TypeInfo* type = nullptr;
};

} // namespace FuzzProbe
