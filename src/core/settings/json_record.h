// Records as JSON through the type table: each record is an object whose keys are first its
// readable properties and then its public fields, in the order of their declaration;
// enumerations are numbers, maps are objects and lists are arrays. Reading sets the fields and
// writable properties named by the keys and skips every other key; absent keys keep the
// defaults. This is the form of the player's stored settings.
#pragma once
#include "engine/base/json.h"
#include "engine/base/object.h"

namespace Engine::Reflect {
struct TypeInfo;
}

namespace Util::Resource {

/// The record's JSON. Throws StateError for an object whose class is not bound.
Engine::Json WriteJsonRecord(const Engine::Ref<Engine::Object>& record);
/// Sets what the JSON object names on record. Throws FormatError naming the key for a value that
/// does not fit its member.
void ReadJsonRecord(const Engine::Ref<Engine::Object>& record, const Engine::Json& json);

} // namespace Util::Resource
