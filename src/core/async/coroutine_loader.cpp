/*
 * Starts the sequence that make returns on this component; an invalid sequence gives null.
 */
#include "core/async/coroutine_loader.h"

namespace Util {

Engine::Ref<Engine::SequenceRun> CoroutineLoader::Do(const Engine::Callback<Engine::Sequence()>& make) {
    Engine::Sequence sequence = make();
    if (!sequence.Valid()) return nullptr;
    return StartSequence(std::move(sequence));
}

} // namespace Util
