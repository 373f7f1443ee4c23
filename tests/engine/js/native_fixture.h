// Hand-written bindings for the tests only: production bindings are generated from the type
// table. They exercise every kind of member the seam offers.
#pragma once
#include "engine/base/callback.h"
#include "engine/js/native_class.h"

namespace Fixture {

class Shape : public Engine::Object {
public:
    virtual std::string Describe() const { return "shape"; }
};

class Counter final : public Shape {
public:
    explicit Counter(int start)
        : value(start) {
        ++alive;
    }
    ~Counter() override { --alive; }
    std::string Describe() const override { return "counter " + std::to_string(value); }
    void Kill() { MarkDestroyed(); }

    int value;
    Engine::Event<int> changed;
    static inline int alive = 0;
};

/// Registers Test.Shape and Test.Counter (once per process).
void Register();

/// What the script handed to Test.Counter.Keep, to call after the script is gone.
Engine::Callback<int(int)>& Kept();

} // namespace Fixture
