// How many times slower than on the machine itself the tests run: 1, or what KALVET_TEST_SLOWDOWN
// says (the arm64 test preset sets it, to the factor that grows CTest's time-outs there). A
// wall-clock limit inside a test grows by it too, so that a hang still fails and emulation does not.
#pragma once

#include <chrono>
#include <cstdlib>

namespace Testing {

inline int Slowdown() noexcept {
    static const int factor = [] {
        const char* text = std::getenv("KALVET_TEST_SLOWDOWN");
        const int n = text ? std::atoi(text) : 1;
        return n > 0 ? n : 1;
    }();
    return factor;
}

/// s seconds of real time, grown by the slowdown.
inline std::chrono::seconds RealSeconds(int s) noexcept {
    return std::chrono::seconds(s * Slowdown());
}

} // namespace Testing
