// JsCall: a script calling a native static method through the generic native-call path (the
// path every bound member takes), against JsCall_Baseline, the same call of a bare native
// function. Both take and return a number; the loop runs in the script, 1000 calls a batch.
#include "engine/base/log.h"
#include "engine/js/baseline.h"
#include "engine/js/environment.h"
#include "engine/js/native_class.h"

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

const NativeMethod kMethods[] = {
    {"Twice", [](NativeCall& c, const void*) { c.PushFloat(c.GetFloat(0) * 2); }, nullptr, kStatic},
};
const ClassDef kBenchMath{.fullName = "Bench.Math", .methods = kMethods};

void Measure(benchmark::State& state, const char* function) {
    Log::SetTerminal(false);
    Environment env(MakeRef<NoFiles>());
    DefineBareFunction(env, "bare");
    Bindings::Add(kBenchMath);
    auto loop = env.Eval<ScriptObject>(std::string("(() => { const f = ") + function +
                                       "; return (n) => { let s = 0; for (let i = 0; i < n; ++i) s += f(i); "
                                       "return s; }; })()");
    double sum = 0;
    while (state.KeepRunningBatch(kBatch)) sum += loop.Call<double>(kBatch);
    benchmark::DoNotOptimize(sum);
}

void JsCall(benchmark::State& state) {
    Measure(state, "Native.Bench.Math.Twice");
}
void JsCall_Baseline(benchmark::State& state) {
    Measure(state, "bare");
}
} // namespace

BENCHMARK(JsCall);
BENCHMARK(JsCall_Baseline);
