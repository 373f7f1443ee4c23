// ZWPuertsCoroutine: a JavaScript generator's two functions as an engine sequence, for a sequence
// host to start.
//
//     const it = (function* () { yield null; yield Native.Engine.Wait.EndOfFrame(); })();
//     let step = null;
//     const sequence = Native.ZWPuertsCoroutine.Generator(() => (step = it.next()).value, () => step.done);
//     Native.ZWUtilCoroutine.DoCoroutine(sequence);
//
// Its first step waits on what next() returns (see Engine::Wait::From); each later step first
// asks done() and ends when it says so. It ends too when the script's environment goes.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"
#include "engine/scene/sequence.h"

struct SCRIPT(JS) ZWPuertsCoroutine {
    /// Throws ArgumentNullError when either function is missing.
    static Engine::Ref<Engine::PendingSequence> Generator(Engine::Callback<Engine::Value()> next,
                                                          Engine::Callback<bool()> done);
};
