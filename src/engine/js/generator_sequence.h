// GeneratorSequence: a JavaScript generator driving an engine Sequence.
//
// Each step resumes the generator once (gen.next()) and waits for what it yielded:
//   undefined or null        the next frame
//   a number                 that many seconds of scaled time
//   a promise                until it has settled
//   an operation             until it is done (an object of a class with IsDone(); see
//                            docs/javascript.md)
//   a SequenceRun wrapper    until that run has finished
//   a Native.Engine.Wait     what it says (Wait.Seconds(2), Wait.EndOfFrame(), Wait.For(run)...)
// The sequence ends when the generator returns, when it throws (the error is logged with its
// file and line), or when the generator's environment is disposed, at its next step.
//
//     component->StartSequence(GeneratorSequence(env.Eval<ScriptObject>("(function*(){ ... })()")));
#pragma once
#include "engine/js/script_object.h"
#include "engine/scene/sequence.h"

namespace Engine::Js {

Sequence GeneratorSequence(ScriptObject generator);

} // namespace Engine::Js
