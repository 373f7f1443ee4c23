// The simple name of a C++ type, as logs and the singleton registry show it.
#pragma once
#include <string>
#include <typeinfo>

namespace Util {

/// The demangled name without its namespaces: Util::TimeTaskManager gives "TimeTaskManager".
/// Template arguments stay as they are.
std::string SimpleTypeName(const std::type_info& type);

template <class T>
std::string TypeNameOf() {
    return SimpleTypeName(typeid(T));
}

} // namespace Util
