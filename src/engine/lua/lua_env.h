// LuaEnv: one Lua 5.4 virtual machine with the whole type table bound under the global `Native`.
//
// Scripts reach every bound class by its full name (`Native.Util.Network.TcpConnecter`), build
// objects with `T(...)`, call `T.F(...)` and `o:F(...)`, read and set fields and properties, and
// get enumerations as integers. A class's binding is made when a script first touches it, or
// ahead of time by WarmUpOne. Errors cross both ways with the script's file and line: a failing
// member raises a Lua error, and a failing script throws LuaError here, after the C++
// destructors in between have run.
//
//     auto env = MakeRef<LuaEnv>();
//     env->AddLoader([](const std::string& name) -> std::optional<std::string> { ... });
//     env->DoString("require 'LuaMain'");
//     auto update = env->Global<Callback<void()>>("Update");
//     update();                  // does nothing once the environment is disposed
//     env->Dispose();
//
// Main thread only. Dispose ends the machine; when a script disposes the environment that it
// runs in, the end waits until the outermost call into Lua has returned. Callbacks made from its
// functions then read as unset, so a service may keep one past the environment's end. Dropping
// the last handle disposes too.
#pragma once
#include "engine/base/callback.h"
#include "engine/base/error.h"
#include "engine/base/object.h"
#include "engine/reflect/marshal.h"
#include "engine/reflect/value.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// A failure inside a Lua script: its message (with chunk and line) and the Lua stack.
class LuaError : public Error {
public:
    explicit LuaError(std::string message)
        : Error("LuaException", std::move(message)) {}
};

class LuaTable;

class LuaEnv final : public Object {
public:
    /// Gives the source of a module that a script requires, or nothing when it has none. The name
    /// is the one passed to require, unchanged.
    using Loader = Callback<std::optional<std::string>(const std::string& module)>;

    LuaEnv();
    ~LuaEnv() override;

    /// Adds a module loader, tried in the order of adding after Lua's preloaded modules.
    void AddLoader(Loader loader);

    /// Runs source text under a chunk name (traces show "name:line:"); returns its results.
    std::vector<Value> DoString(std::string_view code, std::string_view chunkName = "chunk");

    /// A global as a Value: none when it does not exist.
    Value GetGlobal(std::string_view name);
    void SetGlobal(std::string_view name, const Value& v);
    /// A global converted to a C++ type: a callback, a record read from a table, a number...
    template <class T>
    T Global(std::string_view name) {
        return Reflect::Marshal<T>::From(GetGlobal(name));
    }
    /// A global table kept by reference (null when the global is no table).
    Ref<LuaTable> GetTable(std::string_view name);

    /// The per-frame step: a little garbage collection.
    void Tick();
    /// Bindings not made yet; WarmUpOne makes one and returns false when none remained.
    std::size_t PendingBindings() const;
    bool WarmUpOne();

    /// Gives the protobuf codec a compiled schema set (a serialized FileDescriptorSet). Scripts
    /// then encode with pb.encode("pkg.Message", table) and decode with pb.decode(name, bytes).
    void LoadProtoSchema(std::string_view descriptorSet);

    void Dispose();
    bool IsDisposed() const noexcept;

    /// The bytes the Lua heap holds now (for tests and the debug console).
    std::size_t HeapBytes() const noexcept;

    /// "chunk:line" of the script line whose call into native code is running on this thread,
    /// e.g. "LuaMain:12"; empty when no script is calling. Lets native code say where a script
    /// asked for something that failed.
    static std::string CallerPlace();

    struct State;
    State& Internal() { return *state_; }

private:
    std::unique_ptr<State> state_;
};

/// A Lua table held from C++: read as a record, its fields read and set, its methods called with
/// the table as self. Reads as invalid once its environment is disposed.
class LuaTable final : public Object {
public:
    ~LuaTable() override;
    bool Valid() const;
    Value Get(std::string_view key);
    void Set(std::string_view key, const Value& v);
    /// t:name(args...); several results come back as a list.
    Value CallMethod(std::string_view name, std::span<const Value> args);
    /// The table as a Value (a map or list), e.g. to read it as a record.
    Value ToValue();
    template <class T>
    T As() {
        return Reflect::Marshal<T>::From(ToValue());
    }
    /// A callback that calls t:name(...) with the table as self.
    template <class Sig>
    Callback<Sig> Method(std::string_view name) {
        return Reflect::Marshal<Callback<Sig>>::From(Value(MethodFunction(name)));
    }

    LuaTable(Ref<Object> life, int ref);
    bool Of(const Object* life) const noexcept { return life_.Get() == life; }
    int RefId() const noexcept { return ref_; }

private:
    Ref<Function> MethodFunction(std::string_view name);
    Ref<Object> life_;
    int ref_;
};

} // namespace Engine
