// Conversions between the JSON texts that hosts and servers send and the values that the hub's
// maps hold for the scripts.
#pragma once
#include "engine/base/json.h"
#include "engine/reflect/value.h"

#include <string>
#include <string_view>

namespace Yarlo {

/// The JSON value as a script value; null is none, objects are maps in their order.
Engine::Value JsonToValue(const Engine::Json& json);
/// The script value as JSON; objects and functions become null.
Engine::Json ValueToJson(const Engine::Value& value);
/// The text parsed as a JSON object; none for bad JSON or any other kind.
Engine::Value ParseJsonObject(std::string_view text);
/// The text of a value as configurations and replies compare it: strings as they are,
/// integers in decimal, booleans "True" or "False", none empty, lists and maps as compact JSON.
std::string ValueText(const Engine::Value& value);
/// The text with blanks, tabs and line ends cut from both ends.
std::string Trim(std::string_view text);

} // namespace Yarlo
