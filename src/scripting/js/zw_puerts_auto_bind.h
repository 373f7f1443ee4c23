// ZWPuertsAutoBind: the hub's scripts look up a method of a bound class by name and exact
// parameter types, for instance to tell which overload a class has before they call it.
//
//     const m = ZWPuertsAutoBind.GetMethod("SetActive", Native.Engine.SceneObject, ["boolean"]);
//     if (m) console.log(m.declaringType, m.signature);
//
// Parameter types are written as AutoStaticCodeUsing names them ("int32", "Engine.Vector3").
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/reflect/type_info.h"

#include <optional>
#include <string>
#include <vector>

/// A method found by ZWPuertsAutoBind::GetMethod.
struct SCRIPT(JS) ZWPuertsMethod {
    std::string name;
    /// The class that declares the overload: the type asked for or one of its bases.
    const Engine::Reflect::TypeInfo* declaringType = nullptr;
    /// As messages write it: "SetActive(boolean)".
    std::string signature;
};

struct SCRIPT(JS) ZWPuertsAutoBind {
    /// The overload named funcName that type declares with exactly paramTypes; else the one its
    /// base declares, and so on up the chain; none at the chain's end (also for no type).
    static std::optional<ZWPuertsMethod> GetMethod(std::string funcName,
                                                   const Engine::Reflect::TypeInfo* type,
                                                   std::vector<std::string> paramTypes);
};
