// What scripts reach of sequences: waits as values, operations, and sequences driven by a
// script's two functions.
#include "engine/base/error.h"
#include "engine/reflect/value_call.h"
#include "engine/scene/component.h"
#include "engine/scene/sequence.h"

namespace Engine {

// done_ is set before the handlers run, so a handler that calls Complete again returns at the
// first line.
void Operation::Complete() {
    if (done_) return;
    done_ = true;
    // A handler may drop the last other handle to this operation; keep holds it until Clear has
    // run.
    Ref<Operation> keep(this);
    completed.Invoke(keep);
    completed.Clear(); // raised once: nothing that waited on it stays held
}

// A target that is not a SequenceRun is taken as an operation without a check here; OperationDone
// refuses one that has no bound IsDone once the sequence waits on it.
Wait Wait::For(Ref<Object> target) {
    if (target.IsNull()) throw ArgumentNullError("Wait.For: no run or operation to wait for");
    Wait w{dynamic_cast<SequenceRun*>(target.Get()) ? Kind::Run : Kind::Operation};
    w.target = std::move(target);
    return w;
}

Wait Wait::From(const Value& v) {
    switch (v.GetKind()) {
    case Value::Kind::None:
        return NextFrame();
    case Value::Kind::Int:
    case Value::Kind::Float:
        return Seconds(static_cast<float>(v.AsFloat()));
    case Value::Kind::Struct:
        if (v.StructType() == Reflect::TypeOf<Wait>()) return *static_cast<const Wait*>(v.StructData());
        break;
    case Value::Kind::Object:
        if (v.AsObject().IsNull()) return NextFrame();
        return For(v.AsObject());
    default:
        break;
    }
    throw ArgumentError("a sequence cannot wait on " + v.Describe() +
                        " (give nothing, a number of seconds, a Wait, a run or an operation)");
}

namespace {

/// Whether an operation that no engine class knows reports done, through its bound IsDone.
bool OperationDone(const Ref<Object>& op) {
    if (!op) return true; // a destroyed operation will never finish: stop waiting on it
    if (auto* o = dynamic_cast<Operation*>(op.Get())) return o->IsDone();
    const Reflect::TypeInfo* type = Reflect::DynamicType(op.Get());
    if (!type || !type->FindMethod("IsDone"))
        throw ArgumentError("a sequence cannot wait on " + op->TypeName() + ": it has no IsDone()");
    return Reflect::CallMember(type, op.Get(), "IsDone", {}).AsBool();
}

/// Gives the awaiting sequence its own run without suspending it.
struct ThisRun {
    SequenceRun* run = nullptr;
    bool await_ready() const noexcept { return false; }
    // Returning false resumes the sequence at once; the brief suspension serves to obtain the
    // handle, through which the promise and its run can be read.
    bool await_suspend(Sequence::Handle h) noexcept {
        run = h.promise().run;
        return false;
    }
    SequenceRun* await_resume() const noexcept { return run; }
};

} // namespace

// The first pass calls next() without asking done(). Say next() gives 0.5, then nothing, and
// done() turns true after that second call: the sequence waits half a second, asks done(), calls
// next() again, waits one frame for the empty value, then asks done() and returns.
Sequence ScriptGenerator(Callback<Value()> next, Callback<bool()> done) {
    SequenceRun* const self = co_await ThisRun{};
    for (bool first = true;; first = false) {
        if (!next || !done) co_return; // the script's environment is gone
        if (!first && done()) co_return;
        const Wait w = Wait::From(next());
        switch (w.kind) {
        case Wait::Kind::Now:
            // Leaves the switch, not the loop: done() and next() are called again within the same
            // step.
            break;
        case Wait::Kind::NextFrame:
            co_await Engine::NextFrame();
            break;
        case Wait::Kind::Seconds:
            co_await Engine::Seconds(w.seconds);
            break;
        case Wait::Kind::RealSeconds:
            co_await Engine::RealSeconds(w.seconds);
            break;
        case Wait::Kind::EndOfFrame:
            co_await Engine::EndOfFrame();
            break;
        case Wait::Kind::Run: {
            Ref<SequenceRun> run(dynamic_cast<SequenceRun*>(w.target.Get()));
            if (run.IsNull()) throw ArgumentError("Wait: the run to wait for is missing");
            // Waiters are resumed from the run's own Finish, so a run waiting for itself would
            // never get there.
            if (run.Get() == self) throw StateError("a sequence cannot wait for itself");
            co_await *run.Get();
            break;
        }
        case Wait::Kind::Operation: {
            Ref<Object> op = w.target;
            if (!OperationDone(op)) co_await Until([op] { return OperationDone(op); });
            break;
        }
        }
    }
}

Ref<SequenceRun> Component::StartGenerator(Callback<Value()> next, Callback<bool()> done) {
    // Checked here so that the caller gets the error; ScriptGenerator would end quietly on an
    // empty callback.
    if (!next || !done) throw ArgumentNullError("StartGenerator: next and done are both needed");
    return StartSequence(ScriptGenerator(std::move(next), std::move(done)));
}

Sequence PendingSequence::Take() {
    if (!sequence_.Valid()) throw StateError("this sequence was started already");
    // The move empties sequence_, which makes Valid() false and a second Take throw.
    return std::move(sequence_);
}

} // namespace Engine
