// PropertySheet: named shader values (floats, integers, vectors, matrices, textures and arrays
// of them), the store behind materials, property blocks and the global values.
#pragma once
#include "engine/base/object.h"
#include "engine/graphics/texture.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Engine {

enum class PropertyType : std::uint8_t {
    Float,
    Int,
    Vector,
    Matrix,
    Texture,
    FloatArray,
    VectorArray,
    MatrixArray
};

struct PropertyValue {
    int id = -1;
    PropertyType type = PropertyType::Float;
    Vector4 vector{}; ///< Float in x; Int in intValue
    int intValue = 0;
    Matrix4x4 matrix{};
    Ref<Texture> texture;
    std::vector<float> floats;
    std::vector<Vector4> vectors;
    std::vector<Matrix4x4> matrices;
};

class PropertySheet {
public:
    /// None when absent.
    const PropertyValue* Find(int id) const noexcept {
        for (const auto& v : values_)
            if (v.id == id) return &v;
        return nullptr;
    }
    void SetFloat(int id, float v);
    void SetInt(int id, int v);
    void SetVector(int id, Vector4 v);
    void SetMatrix(int id, const Matrix4x4& m);
    void SetTexture(int id, Ref<Texture> t);
    void SetFloatArray(int id, std::vector<float> v);
    void SetVectorArray(int id, std::vector<Vector4> v);
    void SetMatrixArray(int id, std::vector<Matrix4x4> v);
    void Remove(int id);
    void Clear();
    bool Empty() const noexcept { return values_.empty(); }
    const std::vector<PropertyValue>& Values() const noexcept { return values_; }
    /// Changes on every change; no two sheets ever share a version.
    std::uint64_t version() const noexcept { return version_; }
    /// Copies every value of other over this one.
    void Merge(const PropertySheet& other);

private:
    PropertyValue& Slot(int id, PropertyType type);
    std::vector<PropertyValue> values_;
    std::uint64_t version_ = NextVersion();
    static std::uint64_t NextVersion() noexcept;
};

} // namespace Engine
