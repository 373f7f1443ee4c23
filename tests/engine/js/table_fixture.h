// Classes that only the JavaScript binding tests bind: an operation that scripts await, and a
// class for each language, so that the languages filter can be seen.
#pragma once
#include "engine/base/error.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

#include <string>

namespace JsProbe {

/// An operation: done once Finish or Fail is called; scripts await it for its Result.
class SCRIPT() Job final : public Engine::Object {
public:
    Job() = default;
    explicit Job(int result)
        : result_(result) {}

    bool IsDone() const { return done_; }
    void Finish() { done_ = true; }
    void Fail() {
        failed_ = true;
        done_ = true;
    }
    /// Throws once the job has failed.
    PROPERTY int Result() const {
        if (failed_) throw Engine::StateError("the job failed");
        return result_;
    }
    void Destroy() { MarkDestroyed(); }

private:
    int result_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

class SCRIPT(Lua) LuaOnly : public Engine::Object {
public:
    int Value() const { return 1; }
};

/// Seen by JavaScript with the members of Engine.Object only above it.
class SCRIPT(JS) JsOnly final : public LuaOnly {
public:
    std::string Which() const { return "js"; }
};

/// Not bound: scripts see its objects as their nearest bound base, Engine.Object.
class Unbound final : public Engine::Object {};

struct SCRIPT() Factory {
    static Engine::Ref<Engine::Object> MakeUnbound() { return Engine::MakeRef<Unbound>(); }
    static Engine::Ref<LuaOnly> MakeJsOnly();
};

} // namespace JsProbe
