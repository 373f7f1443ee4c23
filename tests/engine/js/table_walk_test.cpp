// Walks the whole type table and calls every member from JavaScript with no arguments, with
// arguments of every wrong kind, on receivers of the wrong kind and on destroyed objects: each
// call returns or throws a script error. The program links every library that has a table.
//
// The walk runs inside an open scene, with a frame between the classes so that whatever a member
// started also runs. Members that write files write them into a scratch folder (the persistent
// folder is moved there). Left out, because they end or replace what the walk runs in:
//   Engine.SceneManager.OpenScene / CloseScene   close the walk's scene (tested on their own)
#include "fixture.h"
#include "js_fixture.h"

#include "engine/platform/folders.h"
#include "engine/platform/preferences.h"
#include "engine/platform/secrets.h"
#include "engine/reflect/type_info.h"
#include "engine/scene/scene.h"

#include <filesystem>
#include <unistd.h>

using namespace Engine;
using namespace Engine::Js;

namespace {

// The probe, run for one class: every member of its prototype and of itself, each with every
// wrong value, then on wrong and destroyed receivers. Views that members give are probed too.
constexpr const char* kProbe = R"(
const skipped = new Set(["Engine.SceneManager.OpenScene", "Engine.SceneManager.CloseScene"]);
// An instance of a class: made with no arguments, added to a new scene object, or found.
const make = (T, path) => {
  try { const o = new T(); if (o) return o; } catch (e) {}
  try { return Native.Engine.SceneObject.Create("walk").AddComponent(T); } catch (e) {}
  const makers = {
    "Engine.SceneObject": () => Native.Engine.SceneObject.Create("walk"),
    "Engine.Transform": () => Native.Engine.SceneObject.Create("walk").transform,
    "Engine.Scene": () => Native.Engine.SceneManager.GetActiveScene(),
  };
  if (makers[path]) return makers[path]();
  try { return T.Instance; } catch (e) { return null; }
};
// The same, destroyed (only scene objects and components can be).
const makeDestroyed = (T, path) => {
  const o = make(T, path);
  try { Native.Engine.SceneObject.DestroyImmediate(o); } catch (e) { return null; }
  return o && !o.IsAlive() ? o : null;
};
globalThis.probe = (path) => {
  const T = path.split(".").reduce((o, k) => o[k], Native);
  if (typeof T !== "function" && typeof T !== "object") throw new Error("no class " + path);
  const dead = new Native.Probe.Fixture();
  const deadViews = [dead.items, dead.table, dead.changed];
  dead.Destroy();
  const wrong = [undefined, null, true, 0, -1, 2 ** 53, 1.5, NaN, -Infinity, "", "text", {}, [], [1, 2],
                 {x: 1, y: "a"}, () => 1, Symbol("s"), 10n, 2n ** 70n, new Uint8Array(2), Native.Engine.Object,
                 new Native.Probe.Vec2(1, 2), new Native.Probe.Fixture(), dead, ...deadViews, new Date(0),
                 Promise.resolve(1), new Proxy({}, {})];
  let calls = 0, errors = 0;
  const attempt = (f) => {
    ++calls;
    try {
      const r = f();
      if (r instanceof Promise) r.catch(() => 0); // a rejection is an answer too
    } catch (e) {
      ++errors;
      if (!(e instanceof Error) || !e.message) throw new Error(path + ": a thrown value without a message: " + e);
    }
  };
  const views = [];
  const keepViews = (v) => {
    if (v && (typeof v === "object" || typeof v === "function") && typeof v.Clear === "function") views.push(v);
  };
  let self = null, destroyed = null;
  if (typeof T === "function") {
    self = make(T, path);
    destroyed = makeDestroyed(T, path);
    attempt(() => new T(...wrong.slice(0, 3)));
    for (const w of wrong) attempt(() => new T(w));
  }
  const receivers = [self, destroyed, undefined, null, 0, {}, dead, new Native.Probe.Vec2(), Native.Engine.Object];
  const walk = (holder, isStatic) => {
    for (const name of Object.getOwnPropertyNames(holder)) {
      if (isStatic && ["length", "name", "prototype"].includes(name)) continue;
      if (name === "constructor" || skipped.has(path + "." + name)) continue;
      const d = Object.getOwnPropertyDescriptor(holder, name);
      const targets = isStatic ? [T] : receivers;
      if (typeof d.value === "function") {
        for (const o of targets) {
          attempt(() => d.value.call(o));
          for (const w of wrong) { attempt(() => d.value.call(o, w)); attempt(() => d.value.call(o, w, w, w)); }
        }
      }
      if (d.get) for (const o of targets) attempt(() => { const v = d.get.call(o); keepViews(v); return v; });
      if (d.set) for (const o of targets) for (const w of wrong) attempt(() => d.set.call(o, w));
    }
  };
  if (typeof T === "function") walk(T.prototype, false);
  walk(T, true);
  for (const v of views) {
    for (const name of ["Add", "Remove", "Insert", "RemoveAt", "Clear", "Invoke"]) {
      if (typeof v[name] !== "function") continue;
      for (const w of wrong) { attempt(() => v[name](w)); attempt(() => v[name](w, w)); }
    }
    for (const w of wrong) {
      attempt(() => v[w]);
      attempt(() => { v[0] = w; });
      attempt(() => { v.k = w; });
      attempt(() => { v.length = w; });
    }
    attempt(() => [...v]);
    attempt(() => Object.keys(v));
    attempt(() => v());
  }
  return [calls, errors];
};
)";

class TableWalk : public JsTest {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("kalvet-js-walk-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "app");
        Folders::Setup(dir / "app", "com.example.walk", dir / "data");
        JsTest::SetUp();
        SceneManager::CreateScene("Walk");
    }
    void TearDown() override {
        JsTest::TearDown();
        PreferenceStore::ReleaseInstance();
        SecretStore::ReleaseInstance();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

} // namespace

// The walk is split into shards of the table that run side by side: the table grows with every
// library, and one process walking all of it ran for minutes under emulation.
constexpr int kShards = 8;

class TableWalkShard : public TableWalk, public ::testing::WithParamInterface<int> {};

TEST_P(TableWalkShard, EveryMemberReturnsOrThrowsAScriptError) {
    env->Eval(kProbe, "walk");
    int types = 0, index = 0;
    long calls = 0;
    for (const Reflect::TypeInfo* t : Reflect::Registry::All()) {
        if (!(t->languages & Reflect::kJs)) continue;
        if (index++ % kShards != GetParam()) continue;
        ++types;
        try {
            auto counts = env->Eval<std::vector<long>>("probe('" + std::string(t->fullName) + "')", "walk");
            calls += counts.at(0);
        } catch (const ScriptError& e) {
            ADD_FAILURE() << t->fullName << ": " << e.Message() << "\n" << e.Stack();
        }
        Frames(1); // operations started by the walk are polled, timers run
    }
    EXPECT_GT(types, 20 / kShards);
    EXPECT_GT(calls, 10000 / kShards);
    for (const char* type : {"Engine.SceneObject", "Engine.Transform", "Engine.Vector3", "Engine.Time"})
        EXPECT_TRUE(env->Eval<bool>(std::string("Native.") + type + " !== undefined")) << type;
    GetStats(true);
}

INSTANTIATE_TEST_SUITE_P(Table, TableWalkShard, ::testing::Range(0, kShards));

TEST_F(TableWalk, TypesBoundForLuaOnlyAreAbsentAndTheOthersPresent) {
    for (const Reflect::TypeInfo* t : Reflect::Registry::All()) {
        const bool seen = env->Eval<bool>("(() => { try { return ['" + std::string(t->fullName) +
                                          "'].every((p) => p.split('.').reduce((o, k) => o[k], Native) "
                                          "!== undefined); } catch (e) { return false; } })()");
        EXPECT_EQ(seen, (t->languages & Reflect::kJs) != 0) << t->fullName;
    }
}
