// Values that cross the Java bridge: references to Java objects, and the plain values of calls.
#pragma once
#include "engine/base/error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

class JavaBridge;

/// A reference to a Java object (a class is an object too). Copies share one reference, which
/// the bridge releases when the last copy goes, on whatever thread that is. It may be used and
/// dropped on any thread that the bridge serves.
class JavaRef {
public:
    /// What a bridge keeps for the object; each bridge derives its own.
    struct Handle {
        explicit Handle(const JavaBridge* owner)
            : bridge(owner) {}
        virtual ~Handle() = default;
        const JavaBridge* const bridge;
    };

    JavaRef() noexcept = default;
    explicit JavaRef(std::shared_ptr<Handle> handle) noexcept
        : handle_(std::move(handle)) {}

    explicit operator bool() const noexcept { return handle_ != nullptr; }
    Handle* Get() const noexcept { return handle_.get(); }
    /// The same reference, not merely an equal Java object.
    friend bool operator==(const JavaRef& a, const JavaRef& b) noexcept { return a.handle_ == b.handle_; }

private:
    std::shared_ptr<Handle> handle_;
};

/// An argument or a result of a Java call. The kinds are Java's: a C++ int32 is a Java int, an
/// int64 a long, and the overload chosen follows from them. Java's byte, short and char results
/// come back as Int; a java.lang.String as String; null as Null.
class JavaValue {
public:
    enum class Kind { Null, Bool, Int, Long, Float, Double, String, Object };

    JavaValue() noexcept = default;
    JavaValue(std::nullptr_t) noexcept {}
    JavaValue(bool v) noexcept
        : v_(v) {}
    JavaValue(std::int32_t v) noexcept
        : v_(v) {}
    JavaValue(std::int64_t v) noexcept
        : v_(v) {}
    JavaValue(float v) noexcept
        : v_(v) {}
    JavaValue(double v) noexcept
        : v_(v) {}
    JavaValue(std::string v) noexcept
        : v_(std::move(v)) {}
    JavaValue(std::string_view v)
        : v_(std::string(v)) {}
    JavaValue(const char* v)
        : v_(std::string(v)) {}
    JavaValue(JavaRef v) noexcept;

    Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
    bool IsNull() const noexcept { return kind() == Kind::Null; }

    // Checked reads: StateError names both kinds when the value is of another. Integers read as
    // any wider number, as Java widens them.
    bool AsBool() const;
    std::int32_t AsInt() const;
    std::int64_t AsLong() const;
    float AsFloat() const;
    double AsDouble() const;
    const std::string& AsString() const;
    const JavaRef& AsObject() const;

    /// "Int", "String", ... as errors name them.
    static const char* KindName(Kind kind) noexcept;
    /// The value as a log shows it: "null", "true", "12", "1.5", the text, "(object)".
    std::string ToString() const;

    friend bool operator==(const JavaValue& a, const JavaValue& b) noexcept { return a.v_ == b.v_; }

private:
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string, JavaRef> v_;
};

/// A Java exception that crossed the bridge, or a failure of the bridge put the way Java would
/// raise it (a missing class, method or field). Type() is the Java class name, for example
/// "java.lang.ClassNotFoundException"; Message() is the exception's message, empty when it has
/// none.
class JavaError : public Error {
public:
    JavaError(std::string javaClass, std::string message)
        : Error(std::move(javaClass), std::move(message)) {}
};

} // namespace Engine
