/*
 * Drives an engine coroutine from a script generator. GeneratorSequence loops: Resume calls next()
 * once and sorts the yielded value into a Step, and the loop awaits what that Step stands for
 * before it resumes again. Resume catches standard exceptions and returns an End step, so a
 * throwing generator finishes the coroutine normally. A promise reports back through a shared
 * Settled flag. The waits on promises and on operations also stop when the generator becomes
 * invalid, and the next Resume then ends the sequence.
 */
#include "engine/js/generator_sequence.h"

#include "engine/base/log.h"
#include "engine/js/frame.h"
#include "engine/js/script_error.h"
#include "engine/reflect/value_call.h"

namespace Engine::Js {

namespace {

// Set by the script's promise when it settles.
class Settled final : public Object {
public:
    bool done = false;
};

// kind decides which of the other fields counts. It starts as End, so each early return of Resume
// ends the sequence.
struct Step {
    enum Kind { End, Frame, Seconds, Promise, Run, Wait } kind = End;
    float seconds = 0;
    Ref<Settled> settled;
    Ref<SequenceRun> run;
    Engine::Wait wait;
};

// Waits on a thenable (a promise, or an operation of the type table) until it settles.
void AwaitThen(const ScriptObject& value, Step& step) {
    // Both outcomes set the same flag, so a rejected promise resumes the generator just like a
    // fulfilled one. The callbacks share ownership of the flag, because the promise may settle
    // after the waiting step is gone.
    auto settled = MakeRef<Settled>();
    Callback<void()> onSettled = [settled] { settled->done = true; };
    value.CallMethod("then", onSettled, onSettled);
    step.kind = Step::Promise;
    step.settled = settled;
}

void LogFailure(const std::exception& e) {
    if (auto* s = dynamic_cast<const ScriptError*>(&e))
        Log::Write(LogLevel::Exception, s->what(), s->Stack());
    else
        Log::Exception(e);
}

// Resumes the generator once and reads what it yielded.
Step Resume(const ScriptObject& generator) {
    Step step;
    if (!generator.Valid()) return step;
    try {
        auto result = generator.CallMethod<ScriptObject>("next");
        // A final result ends the sequence and its value is dropped. A result without a done
        // property counts as not done.
        if (!result.Valid() || result.Get<std::optional<bool>>("done").value_or(false)) return step;
        ScriptCall call(result);
        call.GetProperty("value");
        switch (call.TypeOf(0)) {
        case ValueType::None:
            step.kind = Step::Frame;
            break;
        case ValueType::Number:
            step.kind = Step::Seconds;
            step.seconds = static_cast<float>(call.GetFloat(0));
            break;
        case ValueType::Native:
        case ValueType::Object: {
            auto* run =
                call.TypeOf(0) == ValueType::Native ? dynamic_cast<SequenceRun*>(call.GetObject(0)) : nullptr;
            if (run) {
                step.kind = Step::Run;
                step.run = Ref<SequenceRun>(run);
                break;
            }
            ScriptObject value = call.GetScript(0);
            // An object that cannot be awaited falls back to waiting one frame.
            step.kind = Step::Frame;
            if (value.Get<ScriptObject>("then").IsFunction()) AwaitThen(value, step);
            break;
        }
        case ValueType::Record:
            // A Wait of the type table (Native.Engine.Wait.Seconds(2), ...).
            step.wait = Wait::From(call.GetValue(0));
            step.kind = Step::Wait;
            break;
        default:
            step.kind = Step::Frame;
            break;
        }
    } catch (const std::exception& e) {
        LogFailure(e);
        step.kind = Step::End;
    }
    return step;
}

} // namespace

Sequence GeneratorSequence(ScriptObject generator) {
    for (;;) {
        Step step = Resume(generator);
        switch (step.kind) {
        case Step::End:
            co_return;
        case Step::Frame:
            co_await NextFrame();
            break;
        case Step::Seconds:
            co_await Seconds(step.seconds);
            break;
        case Step::Promise:
            // The validity test ends the wait when the environment is disposed, since a promise in
            // it may then never settle.
            co_await Until(
                [settled = step.settled, generator] { return settled->done || !generator.Valid(); });
            break;
        case Step::Run:
            co_await *step.run;
            break;
        case Step::Wait:
            switch (step.wait.kind) {
            // No await at all: the generator is resumed again at once, within the same frame.
            case Wait::Kind::Now:
                break;
            case Wait::Kind::NextFrame:
                co_await NextFrame();
                break;
            case Wait::Kind::Seconds:
                co_await Seconds(step.wait.seconds);
                break;
            case Wait::Kind::RealSeconds:
                co_await RealSeconds(step.wait.seconds);
                break;
            case Wait::Kind::EndOfFrame:
                co_await EndOfFrame();
                break;
            case Wait::Kind::Run:
                if (auto* run = dynamic_cast<SequenceRun*>(step.wait.target.Get())) co_await *run;
                break;
            case Wait::Kind::Operation: {
                Ref<Object> op = step.wait.target;
                const Reflect::TypeInfo* type = Reflect::DynamicType(op.Get());
                // The predicate holds its own reference to the operation while it waits. A type
                // without an IsDone method counts as finished at the first check.
                co_await Until([op, type, generator] {
                    return !op || !generator.Valid() || !type->FindMethod("IsDone") ||
                           Reflect::CallMember(type, op.Get(), "IsDone", {}).AsBool();
                });
                break;
            }
            }
            break;
        }
    }
}

} // namespace Engine::Js
