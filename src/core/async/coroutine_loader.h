// CoroutineLoader: runs sequences for code that has no component of its own (the run-time
// atlas, the file loader). It lives on a kept object, so its sequences run across scene loads
// until they end.
//
//     CoroutineLoader::Instance()->Do([] { return LoadAll(path); });
#pragma once
#include "core/singleton/mono_single_instance.h"
#include "engine/base/callback.h"
#include "engine/scene/sequence.h"

namespace Util {

class CoroutineLoader final : public SingleInstance::MonoSingleInstanceDontDestroy<CoroutineLoader> {
public:
    /// Calls make and starts the sequence it returns; none when it returns no sequence.
    Engine::Ref<Engine::SequenceRun> Do(const Engine::Callback<Engine::Sequence()>& make);
    /// Does nothing: sequences started through Do run until they end.
    void Release() override {}
};

} // namespace Util
