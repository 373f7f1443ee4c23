/*
 * Exercises the script environment through the JsTest fixture: module loading, error places,
 * console output, timers, promise jobs and typed conversion. Most tests put source text into the
 * in-memory loader or pass it to Eval, then read results back as C++ values or search the captured
 * log. Time moves only through Frames, and a bare Tick runs what is due without moving the clock.
 * Promise jobs need no tick, because they run when the outermost call into the environment
 * returns.
 */
#include "js_fixture.h"

#include "engine/base/callback.h"

using namespace Engine;
using namespace Engine::Js;

TEST_F(JsTest, ModulesImportEachOtherThroughTheLoader) {
    // The two importers reach twice.mjs by different relative paths, "./math/twice.mjs" and
    // "../zwCode/math/twice.mjs". Both must resolve to the same specifier, or the file would be
    // read twice. A path without a leading dot, such as "puerts/base.mjs", is taken from the
    // loader's root.
    loader->files["zwCode/functionCaller.mjs"] = R"(
        import { twice } from "./math/twice.mjs";
        import base from "puerts/base.mjs";
        export function jSUpdate(x) { return twice(x) + base; }
        export const url = import.meta.url;
    )";
    loader->files["zwCode/math/twice.mjs"] = "export const twice = (x) => x * 2;";
    loader->files["puerts/base.mjs"] =
        "import { twice } from '../zwCode/math/twice.mjs'; export default twice(5);";

    auto update = env->GetExport<Callback<double(double)>>("zwCode/functionCaller.mjs", "jSUpdate");
    ASSERT_TRUE(update);
    // twice(1) is 2 and the default export of base.mjs is twice(5), which is 10, so the sum is 12.
    EXPECT_EQ(update(1), 12);
    // import.meta.url holds the plain specifier, without the "scripts/" prefix that the loader
    // adds for error traces.
    EXPECT_EQ(env->GetExport<std::string>("zwCode/functionCaller.mjs", "url"), "zwCode/functionCaller.mjs");
    // Each file was read once, although two modules import twice.mjs.
    EXPECT_EQ(std::count(loader->reads.begin(), loader->reads.end(), "zwCode/math/twice.mjs"), 1);

    EXPECT_THROW(env->GetExport<Callback<void()>>("zwCode/functionCaller.mjs", "appDestroy"), KeyError);
    try {
        env->ExecuteModule("puerts/appInit.mjs");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_NE(e.Text().find("Cannot find module 'puerts/appInit.mjs'"), std::string::npos) << e.what();
    }
}

TEST_F(JsTest, DynamicImportResolvesThroughTheLoader) {
    loader->files["a.mjs"] = R"(
        globalThis.loaded = null;
        import("./b.mjs").then((m) => { globalThis.loaded = m.value; });
    )";
    loader->files["b.mjs"] = "export const value = 'from b';";
    // No tick follows. The import and its then callback have finished by the time ExecuteModule
    // returns, because pending jobs run before control goes back to C++.
    env->ExecuteModule("a.mjs");
    EXPECT_EQ(env->Eval<std::string>("loaded"), "from b");
}

TEST_F(JsTest, RequireLoadsCommonJsFilesOnceWithRelativePaths) {
    // The total is 2 + 3 from the helper plus the bonus of 10 from the parsed JSON file, giving
    // 15. Relative paths start from the requiring file's folder, so "../data/config.json" inside
    // lib/ means data/config.json.
    loader->files["lib/main.js"] = R"(
        const helper = require("./helper.js");
        const again = require("./helper.js");
        const config = require("../data/config.json");
        module.exports = { total: helper.add(2, 3) + config.bonus, same: helper === again, file: __filename };
    )";
    loader->files["lib/helper.js"] = "exports.add = (a, b) => a + b;";
    loader->files["data/config.json"] = R"({ "bonus": 10 })";
    auto main = env->Eval<ScriptObject>("require('lib/main.js')");
    EXPECT_EQ(main.Get<int>("total"), 15);
    EXPECT_TRUE(main.Get<bool>("same"));
    // Unlike import.meta.url, __filename is the debug path reported by the loader.
    EXPECT_EQ(main.Get<std::string>("file"), "scripts/lib/main.js");
    EXPECT_EQ(std::count(loader->reads.begin(), loader->reads.end(), "lib/helper.js"), 1);

    // A failing file is not cached: fixed, it loads.
    loader->files["bad.js"] = "throw new Error('not yet');";
    EXPECT_THROW(env->Eval("require('bad.js')"), ScriptError);
    loader->files["bad.js"] = "module.exports = 7;";
    EXPECT_EQ(env->Eval<int>("require('bad.js')"), 7);
}

TEST_F(JsTest, ScriptErrorsCarryTheirFileAndLine) {
    loader->files["zwCode/broken.mjs"] = "export const a = 1;\n\nnull.boom();\n";
    loader->files["zwCode/thrower.mjs"] = "export function fail() {\n  throw new RangeError('too far');\n}\n";
    struct Case {
        std::function<void()> run;
        std::string type, file, text;
        int line;
    };
    const Case cases[] = {
        {[&] { env->ExecuteModule("zwCode/broken.mjs"); }, "TypeError", "scripts/zwCode/broken.mjs", "null",
         3},
        {[&] { env->GetExport<Callback<void()>>("zwCode/thrower.mjs", "fail")(); }, "RangeError",
         "scripts/zwCode/thrower.mjs", "too far", 2},
        {[&] { env->Eval("let x = 1;\nthrow 'plain';", "chunk"); }, "Error", "chunk", "plain", 2},
        {[&] { env->Eval("let y = ;", "syntax.js"); }, "SyntaxError", "syntax.js", "expected expression", 1},
        {[&] { env->Eval("\nfunction f() { return f() + 1; }\nf();", "deep.js"); }, "InternalError",
         "deep.js", "too much recursion", 2},
    };
    for (const Case& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << "no error for " << c.file;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.Type(), c.type) << e.what();
            EXPECT_EQ(e.File(), c.file) << e.what();
            EXPECT_EQ(e.Line(), c.line) << e.what();
            EXPECT_NE(e.Text().find(c.text), std::string::npos) << e.what();
            // rfind with position 0 can match only at the start, so this is a prefix test: the
            // message has to begin with, for example, "chunk:2: ".
            EXPECT_EQ(e.Message().rfind(c.file + ":" + std::to_string(c.line) + ": ", 0), 0u) << e.what();
        }
    }
    // A module that failed fails the same way again, it does not run twice.
    EXPECT_THROW(env->ExecuteModule("zwCode/broken.mjs"), ScriptError);
}

TEST_F(JsTest, ConsoleWritesToTheLog) {
    // Objects are written as JSON, but an Error as its name and message. An assertion that holds
    // writes nothing.
    env->Eval(R"(
        console.log("hello", 1, true, { a: [1, 2] });
        console.warn("careful");
        console.error("broken", new Error("why"));
        console.assert(1 === 1, "never");
        console.assert(false, "checked");
    )");
    EXPECT_TRUE(Logged(LogLevel::Plain, R"(hello 1 true {"a":[1,2]})"));
    EXPECT_TRUE(Logged(LogLevel::Warning, "careful"));
    EXPECT_TRUE(Logged(LogLevel::Error, "broken Error: why"));
    EXPECT_TRUE(Logged(LogLevel::Assert, "Assertion failed checked"));
    EXPECT_FALSE(Logged(LogLevel::Assert, "never"));
}

TEST_F(JsTest, TimersFireOnTheTick) {
    env->Eval(R"(
        globalThis.log = [];
        setTimeout((a, b) => log.push("once " + a + b), 250, "x", "y");
        const every = setInterval(() => { log.push("every"); if (log.length > 3) clearInterval(every); }, 100);
        const never = setTimeout(() => log.push("never"), 50);
        clearTimeout(never);
        setTimeout(() => { throw new Error("timer failed"); }, 0);
        setTimeout(() => log.push("after failure"), 0);
    )");
    // Five timers were set and one was cleared, leaving the 250 ms timeout, the interval and the
    // two zero delays.
    EXPECT_EQ(env->TimerCount(), 4u);
    env->Tick(); // nothing is due before the clock moves... except the zero delays
    EXPECT_EQ(env->Eval<std::vector<std::string>>("log"), std::vector<std::string>{"after failure"});
    // The throwing timer was set before the one that logs "after failure", so its exception must
    // be logged without stopping the timers behind it.
    EXPECT_TRUE(Logged(LogLevel::Exception, "timer failed"));
    Frames(3); // 0.3 s
    auto log = env->Eval<std::vector<std::string>>("log");
    // With steps of 100 ms, the interval fires at 100 and 200. At 300 the timeout due at 250 runs
    // before the interval due at 300. That last "every" brings the log to five entries, and as 5 >
    // 3 the interval clears itself from within its own callback.
    EXPECT_EQ(log, (std::vector<std::string>{"after failure", "every", "every", "once xy", "every"}));
    Frames(10);
    EXPECT_EQ(env->TimerCount(), 0u);
    EXPECT_EQ(env->Eval<int>("log.length"), 5);
}

TEST_F(JsTest, PromiseJobsRunAfterTheOutermostCall) {
    env->Eval(
        "globalThis.steps = []; globalThis.later = () => Promise.resolve().then(() => steps.push('job'));");
    // Inside a call nothing runs yet; when the outermost call returns, the job has run.
    env->Global().Set("check", Callback<int()>([this] { return env->Eval<int>("steps.length"); }));
    // check() runs a nested Eval while the outer one is still active. If the return of the nested
    // call ran the jobs, inside would be 1 instead of 0.
    env->Eval("later(); globalThis.inside = check();");
    EXPECT_EQ(env->Eval<int>("inside"), 0);
    EXPECT_EQ(env->Eval<std::vector<std::string>>("steps"), std::vector<std::string>{"job"});

    loader->files["tla.mjs"] = "export const v = await Promise.resolve(5);";
    // Top-level await is finished by the same jobs, so the export is readable right after
    // ExecuteModule returns.
    env->ExecuteModule("tla.mjs");
    EXPECT_EQ(env->GetExport<int>("tla.mjs", "v"), 5);
}

TEST_F(JsTest, UnhandledRejectionIsLoggedWithItsPlace) {
    // Both promises are already rejected when they are created. The second gets its handler an
    // instant later, so a rejection can be judged unhandled only after the running script has had
    // the chance to attach one.
    loader->files["zw/reject.mjs"] =
        "export function go() {\n  Promise.reject(new Error('nobody listens'));\n"
        "  Promise.reject(new Error('caught later')).catch(() => {});\n}\n";
    env->GetExport<Callback<void()>>("zw/reject.mjs", "go")();
    EXPECT_TRUE(Logged(LogLevel::Error,
                       "scripts/zw/reject.mjs:2: Unhandled promise rejection: Error: nobody listens"));
    EXPECT_FALSE(Logged(LogLevel::Error, "caught later"));
    env->Eval("Promise.reject('plain value')", "plain.js");
    EXPECT_TRUE(Logged(LogLevel::Error, "plain.js:1: Unhandled promise rejection: plain value"));
}

TEST_F(JsTest, TypedEvaluationConvertsResults) {
    EXPECT_EQ(env->Eval<int>("40 + 2"), 42);
    EXPECT_EQ(env->Eval<std::string>("'日本' + '語'"), "日本語");
    EXPECT_EQ(env->Eval<std::int64_t>("2n ** 40n"), 1LL << 40);
    EXPECT_EQ(env->Eval<std::int64_t>("1024"), 1024); // a safe number is accepted for 64 bits
    EXPECT_EQ(env->Eval<std::optional<int>>("null"), std::nullopt);
    EXPECT_EQ(env->Eval<std::vector<int>>("[1, 2, 3]"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(env->Eval<Bytes>("new Uint8Array([1, 2, 255])"), (Bytes{1, 2, 255}));
    using Scores = std::map<std::string, std::vector<int>>;
    EXPECT_EQ(env->Eval<Scores>("({ ann: [1, 2], bob: [] })"), (Scores{{"ann", {1, 2}}, {"bob", {}}}));
    auto echo = env->Eval<ScriptObject>("(m) => JSON.stringify(m)");
    EXPECT_EQ(echo.Call<std::string>(Scores{{"ann", {3}}}), R"({"ann":[3]})");
    EXPECT_THROW(env->Eval<int>("'text'"), ArgumentError);
    // A fraction is refused rather than truncated. A whole number outside the target's range is a
    // different error: 300 does not fit an int8_t, which ends at 127.
    EXPECT_THROW(env->Eval<int>("1.5"), ArgumentError);
    EXPECT_THROW(env->Eval<std::int8_t>("300"), OverflowError);

    auto obj = env->Eval<ScriptObject>("({ n: 1, add(x) { return this.n + x; } })");
    obj.Set("n", 10);
    // CallMethod passes obj as this, so add sees the n just set from C++: 10 + 5 = 15.
    EXPECT_EQ(obj.CallMethod<int>("add", 5), 15);
    env->Eval("globalThis.shared = {}");
    // The two handles were obtained separately. They compare equal because they refer to the same
    // script object, not because the contents match.
    EXPECT_TRUE(env->Eval<ScriptObject>("shared") == env->Global().Get<ScriptObject>("shared"));
    EXPECT_FALSE(obj == env->Global().Get<ScriptObject>("shared"));
}
