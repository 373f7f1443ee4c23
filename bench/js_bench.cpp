// JsCall: a script calling an instance method of a class bound from the type table (its
// generated thunk, through the shared native-call path every bound member takes), against
// JsCall_Baseline, a call of a bare native function. Both take and return a number; the loop runs
// in the script, 1000 calls a batch.
#include "bench_types.h"
#include "engine/base/log.h"
#include "engine/js/baseline.h"
#include "engine/js/environment.h"

#include <benchmark/benchmark.h>

using namespace Engine;
using namespace Engine::Js;

namespace {
constexpr int kBatch = 1000;

class NoFiles final : public Loader {
public:
    bool FileExists(const std::string&) override { return false; }
    std::string ReadFile(const std::string&, std::string&) override { return {}; }
};

void Measure(benchmark::State& state, const char* call) {
    Log::SetTerminal(false);
    Environment env(MakeRef<NoFiles>());
    DefineBareFunction(env, "bare");
    auto counter = MakeRef<Bench::Counter>();
    env.Global().Set("counter", counter);
    auto loop =
        env.Eval<ScriptObject>(std::string("(() => { const o = counter, f = bare; return (n) => { let s = 0; "
                                           "for (let i = 0; i < n; ++i) s += ") +
                               call + "; return s; }; })()");
    double sum = 0;
    while (state.KeepRunningBatch(kBatch)) sum += loop.Call<double>(kBatch);
    benchmark::DoNotOptimize(sum);
}

void JsCall(benchmark::State& state) {
    Measure(state, "o.Add(1)");
}
void JsCall_Baseline(benchmark::State& state) {
    Measure(state, "f(1)");
}
} // namespace

BENCHMARK(JsCall);
BENCHMARK(JsCall_Baseline);
