// Where the script utilities run their sequences: the application root, or without one (tools,
// tests) a kept object of their own. Internal to this folder.
#pragma once
#include "engine/scene/component.h"

namespace Util::Detail {

Engine::Ref<Engine::Component> SequenceHost();

} // namespace Util::Detail
