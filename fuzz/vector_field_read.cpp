// A vector-field file either reads into exactly side³ unit directions or throws FormatError.
#include "engine/base/error.h"
#include "engine/particles/gpu_particle_evaluation.h"

#include <cmath>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto field = Engine::GPUParticleSystemEvaluationHelper::ReadVectorField(text, "fuzz.fga");
        const std::size_t side = static_cast<std::size_t>(field.side);
        // The side is widened to size_t before multiplying, so the cube is not computed in a
        // narrower type; a side of 2 needs 8 voxels.
        if (field.voxels.size() != side * side * side) __builtin_trap();
        for (const auto& c : field.voxels) {
            float len = c.r * c.r + c.g * c.g + c.b * c.b;
            // Compares the squared length. The negated form also catches NaN, for which each
            // comparison is false; a plain len >= 1.001f would let it through.
            if (!(len < 1.001f) || c.a != 1) __builtin_trap();
        }
    } catch (const Engine::Error&) {
    }
    return 0;
}
