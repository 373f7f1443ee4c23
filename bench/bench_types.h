// A class bound for the benchmarks: a method with a number in and out, beside properties.
#pragma once
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

namespace Bench {

class SCRIPT() Counter final : public Engine::Object {
public:
    float Add(float v) { return total_ += v; }
    PROPERTY float Value() const { return total_; }
    PROPERTY void Value(float v) { total_ = v; }
    PROPERTY int Count() const { return count_; }
    PROPERTY void Count(int v) { count_ = v; }
    PROPERTY bool Enabled() const { return enabled_; }

private:
    float total_ = 0;
    int count_ = 0;
    bool enabled_ = true;
};

} // namespace Bench
