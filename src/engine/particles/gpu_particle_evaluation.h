// What the particle passes read, made from the stored records: scalars and vectors at the
// effect's progress, start values as lower and upper bounds (each particle draws its own value on
// the device), curves over life as Bezier control points, and vector fields read from FGA text.
//
// Static and stateless; main thread only where a texture is made.
//
//     Vector4 lifeSpeed = GPUParticleSystemEvaluationHelper::EvaluateLifeTimeStartSpeed(life, speed, 0.5f);
//     auto field = GPUParticleSystemEvaluationHelper::DeserializeVectorField(fgaFile);
#pragma once
#include "engine/assets/bundle/asset_types.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/texture.h"
#include "engine/particles/gpu_particle_records.h"

#include <string_view>
#include <vector>

namespace Engine {

/// The voxels of a vector field: side³ colours, x fastest, then y, then z; each the unit
/// direction of its voxel (a zero vector stays zero) with alpha 1.
struct VectorFieldVoxels {
    int side = 0;
    std::vector<Color> voxels;
};

class SCRIPT() GPUParticleSystemEvaluationHelper {
public:
    static float EvaluateFloatCurveBundle(const FloatCurveBundle& bundle, float progress);
    static float EvaluateSingleFloatCurveBundle(const SingleFloatCurveBundle& bundle, float progress);
    /// (lifetime lower, lifetime upper, speed lower, speed upper).
    static Vector4 EvaluateLifeTimeStartSpeed(const FloatCurveBundle& startLifetime,
                                              const FloatCurveBundle& startSpeed, float progress);
    /// (size lower, size upper, rotation lower, rotation upper), rotations in radians.
    static Vector4 EvaluateStartSizeRotation(const FloatCurveBundle& startSize,
                                             const FloatCurveBundle& startRotation, float progress);
    static Vector3 EvaluateVector3Bundle(const Vector3CurveBundle& bundle, float progress);
    static float Remap(float value, float From1, float To1, float From2, float To2);
    /// Projection x world-to-camera of c x local-to-world of t.
    static Matrix4x4 CameraMVPMatrix(const Ref<Transform>& t, const Ref<Camera>& c);
    /// Reads an FGA vector field into a cube texture of four 32-bit float channels that repeats
    /// at its edges. A file that cannot be read throws FormatError naming it, before any texture
    /// is made.
    static Ref<Texture3D> DeserializeVectorField(const Ref<TextAsset>& fgaFile);
    /// The reading itself: nine header numbers (grid sizes and bounds, skipped), then x, y, z
    /// of each voxel, separated and ended by commas (a missing final comma is the same file).
    /// The grid is taken as a cube whose side comes from the count of numbers; a count that is
    /// no cube, or a piece that is no number, throws FormatError naming `name`.
    NOSCRIPT static VectorFieldVoxels ReadVectorField(std::string_view text, std::string_view name);
};

/// Colour over life baked into a texture of 8 bits a channel, clamped, without mipmaps: one
/// colour (w x 1), two colours down the rows, one gradient along the columns, or two gradients
/// (columns: the gradient, rows: the pick between them). w is the width of particleColor; the
/// factor reaches (w - 1) / w at the last column or row.
class SCRIPT() GPUParticleSystemTextureHelper {
public:
    static Ref<Texture2D> BakeColor(const Ref<Texture2D>& particleColor, Color color);
    static Ref<Texture2D> BakeColor(const Ref<Texture2D>& particleColor, Color color1, Color color2);
    static Ref<Texture2D> BakeColor(const Ref<Texture2D>& particleColor, const Gradient& gradient);
    static Ref<Texture2D> BakeColor(const Ref<Texture2D>& particleColor, const Gradient& gradient1,
                                    const Gradient& gradient2);
};

} // namespace Engine
