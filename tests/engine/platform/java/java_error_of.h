// The Java bridge tests' check of a call that must fail as Java would.
#pragma once
#include "engine/platform/java/java_value.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace Engine {

/// Runs call and expects a JavaError of javaClass; gives the error's message, or nothing (and a
/// test failure) when no JavaError came.
inline std::optional<std::string> JavaErrorOf(const std::function<void()>& call,
                                              const std::string& javaClass) {
    try {
        call();
    } catch (const JavaError& e) {
        EXPECT_EQ(e.Type(), javaClass) << e.what();
        return e.Message();
    }
    ADD_FAILURE() << "no error, expected " << javaClass;
    return std::nullopt;
}

} // namespace Engine
