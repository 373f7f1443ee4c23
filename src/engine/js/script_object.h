// ScriptObject: native code's handle to a JavaScript object or function.
//
// It keeps the object alive for as long as any copy exists and its environment lives. Once the
// environment is disposed (or has been asked to dispose itself), the handle reads as invalid,
// calls through it throw StateError and the object is released; a handle never keeps a disposed
// environment's memory. Converting the same script object twice gives equal handles.
//
//     auto onDone = env.Eval<ScriptObject>("(x) => x * 2");
//     double twice = onDone.Call<double>(21);      // 42
//     ScriptObject config = env.Eval<ScriptObject>("({ speed: 3 })");
//     config.Set("speed", 4);
//
// Main thread only, like every handle.
#pragma once
#include "engine/base/object.h"

#include <string_view>

namespace Engine::Js {

class ScriptObject {
public:
    ScriptObject() noexcept = default;

    /// True while it names an object whose environment is open.
    bool Valid() const noexcept;
    explicit operator bool() const noexcept { return Valid(); }
    bool IsFunction() const;

    /// Calls the object as a function with this = undefined; the result converted to R.
    /// Throws ScriptError for an error in the script, StateError when the handle is invalid.
    template <class R = void, class... A>
    R Call(const A&... args) const;
    /// Calls the method name of the object with this = the object.
    template <class R = void, class... A>
    R CallMethod(std::string_view name, const A&... args) const;
    /// A property, converted to T.
    template <class T>
    T Get(std::string_view name) const;
    template <class T>
    void Set(std::string_view name, const T& value) const;

    friend bool operator==(const ScriptObject& a, const ScriptObject& b) noexcept {
        return a.root_ == b.root_;
    }

    // For the environment and the callbacks it makes: the native callback made from this
    // function for one signature, so that callbacks made from one function compare equal.
    Object* FindTarget(const void* signature) const noexcept;
    void RememberTarget(const void* signature, Object* target) const;
    void ForgetTarget(const void* signature) const noexcept;
    /// The opaque root (engine use).
    const Ref<Object>& Root() const noexcept { return root_; }
    explicit ScriptObject(Ref<Object> root) noexcept
        : root_(std::move(root)) {}

private:
    Ref<Object> root_;
};

} // namespace Engine::Js
