// Environment: one JavaScript world (a global with its own modules, require cache, native
// classes, timers and promise jobs) on the process's one JavaScript engine.
//
//     Engine::Js::Environment env(MakeRef<MyLoader>());
//     env.ExecuteModule("puerts/appInit.mjs");
//     auto update = env.GetExport<Callback<void()>>("zwCode/functionCaller.mjs", "jSUpdate");
//     ... every frame:  env.Tick();  update();
//     env.Dispose();     // or let the Environment go
//
// Scripts get `console` (to Engine::Log), `setTimeout`/`setInterval`/`clearTimeout`/
// `clearInterval` (run by Tick, on the real-time clock, which is stepped in tests), `require`
// for CommonJS files, ES modules with static and dynamic import through the loader, and
// `Native`, the namespace tree of the bound classes: every type of the type table bound for
// JavaScript (docs/javascript.md), each built when a script first touches it or by WarmUpOne.
//
// Promise jobs run when the outermost call into any environment returns (an ExecuteModule, an
// Eval, a callback, a timer). A rejection that no handler has caught by then is logged as an
// error with the script's file and line.
//
// Lifetime: Dispose() (or the destructor) ends the environment: its timers, jobs and modules
// go, every ScriptObject and script callback made from it reads as unset and calling one does
// nothing, and its memory is collected. Called while a script runs (a script disposing its own
// environment), it waits until the outermost script call has returned; from that moment calls
// into the environment are already refused. Main thread only.
//
// No debug port is offered.
#pragma once
#include "engine/base/object.h"
#include "engine/js/frame.h"
#include "engine/js/loader.h"
#include "engine/js/script_object.h"

#include <cstddef>
#include <string_view>

namespace Engine::Js {

class Environment final {
public:
    explicit Environment(Ref<Loader> loader);
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    /// Loads the module by its specifier (and what it imports) and runs it, once.
    /// Throws ScriptError for an error in a script or a module that cannot be loaded.
    void ExecuteModule(std::string_view specifier);
    /// The module's export name converted to T, running the module first if needed.
    /// Throws KeyError when the module has no such export.
    template <class T>
    T GetExport(std::string_view specifier, std::string_view name) const {
        ScriptCall call(*this);
        call.ReadExport(specifier, name);
        return call.Result<T>();
    }
    /// Runs text as a classic script under the chunk name (what errors show as the file).
    void Eval(std::string_view text, std::string_view chunk = "chunk");
    template <class T>
    T Eval(std::string_view text, std::string_view chunk = "chunk") const {
        ScriptCall call(*this);
        call.Evaluate(text, chunk);
        return call.Result<T>();
    }
    ScriptObject Global() const;

    /// The per-frame step: runs the timers that are due, each as an outermost call.
    void Tick();
    /// Ends the environment (see above). Safe to call again.
    void Dispose();
    /// True from the first Dispose() on, also while disposal waits for a running script.
    bool IsDisposed() const noexcept;
    std::size_t TimerCount() const noexcept;

    /// The classes of the type table that no script has touched yet. Each is built on first use;
    /// WarmUpOne builds one ahead of time and returns false when none was left.
    std::size_t PendingBindings() const;
    bool WarmUpOne();

    /// The environment's state, for the engine's own code.
    const Ref<Object>& State() const noexcept { return state_; }

private:
    Ref<Object> state_;
};

/// What the engine holds, for measurements and tests.
struct Stats {
    std::size_t environments; // not yet disposed
    std::size_t wrappers;     // script wrappers of Engine objects
    std::size_t gcBytes;      // the JavaScript heap
};
/// collect: run a full garbage collection first.
Stats GetStats(bool collect);

} // namespace Engine::Js
