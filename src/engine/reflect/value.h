// Value: a value of any type, as it crosses to a script, comes from a stored file or is passed to
// a member called by name. Each language converts its own values to and from it, and the type
// table converts it to and from the C++ types, so a conversion is written once.
//
//     Value v = Value::Map();  v.Set("hp", 10);  v.Set("name", "ann");
//     int hp = v.Get("hp").AsInt();            // throws ConversionError when it is no integer
//
// A Value owns what it holds: copying one copies its lists, maps and records. Objects and
// functions are held by handle.
#pragma once
#include "engine/base/error.h"
#include "engine/base/object.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Engine {

namespace Reflect {
struct TypeInfo;
}

class Value;

/// A value that does not fit the type asked for. The bindings add the member and argument.
class ConversionError : public Error {
public:
    explicit ConversionError(std::string message)
        : Error("InvalidCastException", std::move(message)) {}
};

class Function;

class Value {
public:
    enum class Kind : std::uint8_t {
        None,
        Bool,
        Int,
        Float,
        String,
        Bytes,
        Object,
        Struct,
        List,
        Map,
        Function,
        Type
    };
    using List = std::vector<Value>;
    using Map = std::vector<std::pair<Value, Value>>; // in order of insertion; keys are unique

    Value() noexcept = default;
    Value(std::nullptr_t) noexcept {}
    Value(bool v)
        : v_(v) {}
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    Value(I v)
        : v_(static_cast<std::int64_t>(v)) {}
    Value(double v)
        : v_(v) {}
    Value(float v)
        : v_(static_cast<double>(v)) {}
    Value(const char* v)
        : v_(std::string(v)) {}
    Value(std::string v)
        : v_(std::move(v)) {}
    Value(std::string_view v)
        : v_(std::string(v)) {}
    Value(Ref<Object> o)
        : v_(std::move(o)) {}
    Value(Ref<Function> f)
        : v_(FunctionRef{std::move(f)}) {}
    template <class T>
        requires(std::is_base_of_v<Object, T> && !std::is_base_of_v<Function, T> &&
                 !std::is_same_v<T, Object>)
    Value(Ref<T> o)
        : v_(Ref<Object>(std::move(o))) {}
    Value(List l)
        : v_(std::make_unique<List>(std::move(l))) {}
    Value(Map m)
        : v_(std::make_unique<Map>(std::move(m))) {}
    Value(const Reflect::TypeInfo* t)
        : v_(t) {}
    static Value FromBytes(std::string data) { return Value(BytesData{std::move(data)}); }
    /// A copy of the record at data, of the value type type.
    static Value FromStruct(const Reflect::TypeInfo* type, const void* data);
    static Value EmptyMap() { return Value(Map{}); }
    static Value EmptyList() { return Value(List{}); }

    Value(const Value& o);
    Value(Value&& o) noexcept = default;
    Value& operator=(const Value& o);
    Value& operator=(Value&& o) noexcept = default;
    ~Value() = default;

    Kind GetKind() const noexcept { return static_cast<Kind>(v_.index()); }
    bool IsNone() const noexcept { return GetKind() == Kind::None; }
    /// "nil", "boolean", "integer", "number", "string", "bytes", "object", the record's type
    /// name, "list", "map", "function", "type": for messages.
    std::string Describe() const;

    // Reads; each throws ConversionError when the value is of another kind.
    bool AsBool() const;
    std::int64_t AsInt() const;          // an integral float counts
    double AsFloat() const;              // any number
    const std::string& AsString() const; // text or bytes
    const Ref<Object>& AsObject() const;
    const Ref<Function>& AsFunction() const;
    const Reflect::TypeInfo* AsType() const;
    const List& AsList() const;
    List& AsList();
    const Map& AsMap() const;
    Map& AsMap();
    /// The record and its type, or null when this holds no record.
    const void* StructData() const noexcept;
    void* StructData() noexcept;
    const Reflect::TypeInfo* StructType() const noexcept;

    // Maps
    /// The member under a text key, or null.
    const Value* Find(std::string_view key) const;
    void Set(Value key, Value value);

    friend bool operator==(const Value& a, const Value& b);

private:
    struct BytesData {
        std::string data;
    };
    struct FunctionRef {
        Ref<Function> f;
    };
    struct StructBox {
        StructBox(const Reflect::TypeInfo* type, const void* src);
        StructBox(const StructBox&) = delete;
        ~StructBox();
        const Reflect::TypeInfo* type;
        void* data;
    };
    explicit Value(BytesData b)
        : v_(std::move(b)) {}

    std::variant<std::monostate, bool, std::int64_t, double, std::string, BytesData, Ref<Object>,
                 std::unique_ptr<StructBox>, std::unique_ptr<List>, std::unique_ptr<Map>, FunctionRef,
                 const Reflect::TypeInfo*>
        v_;
};

/// A function any language can call with Values: a script's function, or a native callback that
/// a script holds. Reads as invalid once its script environment is gone.
class Function : public Object {
public:
    virtual bool Valid() const { return true; }
    /// Every result, as a list (empty when there is none).
    virtual Value::List Invoke(std::span<const Value> args) = 0;

    // The native callback made from this function for one signature, so that callbacks made
    // from one script function compare equal. The target forgets itself when it goes.
    Object* FindTarget(const void* signature) const;
    void RememberTarget(const void* signature, Object* target);
    void ForgetTarget(const void* signature);

private:
    std::vector<std::pair<const void*, Object*>> targets_;
};

} // namespace Engine
