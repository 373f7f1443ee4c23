// Failures of the engine and the framework. Every failure is an Engine::Error (or a class
// derived from it) with a type name and a message; its what() reads "Type: message", which is
// also how the log writes it. The frame loop catches errors per callback, the script bindings
// turn them into script errors and back.
#pragma once
#include <exception>
#include <string>

namespace Engine {

class Error : public std::exception {
public:
    /// An error of the base type, whose type name is "Exception".
    explicit Error(std::string message);
    Error(std::string type, std::string message);

    /// The type name that logs and scripts show, e.g. "ArgumentException".
    const std::string& Type() const noexcept { return type_; }
    const std::string& Message() const noexcept { return message_; }
    /// "Type: message".
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string type_;
    std::string message_;
    std::string text_;
};

#define KALVET_ERROR_TYPE(Name, TypeName)                                                                    \
    class Name : public Error {                                                                              \
    public:                                                                                                  \
        explicit Name(std::string message)                                                                   \
            : Error(TypeName, std::move(message)) {}                                                         \
    };

KALVET_ERROR_TYPE(ArgumentError, "ArgumentException")
KALVET_ERROR_TYPE(ArgumentNullError, "ArgumentNullException")
KALVET_ERROR_TYPE(OutOfRangeError, "ArgumentOutOfRangeException")
KALVET_ERROR_TYPE(IndexError, "IndexOutOfRangeException")
KALVET_ERROR_TYPE(KeyError, "KeyNotFoundException")
KALVET_ERROR_TYPE(NullError, "NullReferenceException")
KALVET_ERROR_TYPE(StateError, "InvalidOperationException")
KALVET_ERROR_TYPE(FormatError, "FormatException")
KALVET_ERROR_TYPE(OverflowError, "OverflowException")
KALVET_ERROR_TYPE(DivideByZeroError, "DivideByZeroException")
KALVET_ERROR_TYPE(IoError, "IOException")
KALVET_ERROR_TYPE(NotSupportedError, "NotSupportedException")
KALVET_ERROR_TYPE(TimeoutError, "TimeoutException")

#undef KALVET_ERROR_TYPE

/// The "Type: message" text of any exception: an Engine::Error gives its own, anything else
/// its what() after the name "Exception".
std::string DescribeException(const std::exception& e);
/// The same for the exception being handled in the current catch block.
std::string DescribeCurrentException();

} // namespace Engine
