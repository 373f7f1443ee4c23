/*
 * Type name and message are joined once, at construction, so what() only hands out a pointer.
 * Exceptions of other types get the same shape when described.
 */
#include "engine/base/error.h"

namespace Engine {

Error::Error(std::string message)
    : Error("Exception", std::move(message)) {}

Error::Error(std::string type, std::string message)
    : type_(std::move(type))
    , message_(std::move(message))
    , text_(type_ + ": " + message_) {}

std::string DescribeException(const std::exception& e) {
    if (dynamic_cast<const Error*>(&e) != nullptr) return e.what();
    return std::string("Exception: ") + e.what();
}

std::string DescribeCurrentException() {
    try {
        // Needs an exception in flight; outside a handler this terminates.
        throw;
    } catch (const std::exception& e) {
        return DescribeException(e);
    } catch (...) {
        return "Exception: unknown failure";
    }
}

} // namespace Engine
