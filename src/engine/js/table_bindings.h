// The classes of the type table as the JavaScript environments see them. Internal to the engine's
// JavaScript library: made once, before the first environment, from every type bound for JS.
#pragma once

namespace Engine::Js::Detail {

/// Adds a ClassDef for every type of the table bound for JavaScript that has none yet (types
/// registered since the last call included). Main thread only.
void AddTableClasses();

} // namespace Engine::Js::Detail
