/*
 * Keeps typed values in a flat list keyed by integer id. Setters and Merge go through Slot, which
 * finds or appends the entry and gives the sheet a new version. Versions come from one counter
 * shared by all sheets, so two changes never get the same number, even in different sheets.
 */
#include "engine/graphics/property_sheet.h"

#include "engine/graphics/texture.h"

namespace Engine {

std::uint64_t PropertySheet::NextVersion() noexcept {
    static std::uint64_t counter = 0;
    return ++counter;
}

// The search is linear. Use the returned reference at once, since a later append or removal may
// invalidate it.
PropertyValue& PropertySheet::Slot(int id, PropertyType type) {
    version_ = NextVersion();
    for (auto& v : values_)
        if (v.id == id) {
            if (v.type != type) {
                // Clears what the old type stored, such as a texture reference.
                v = PropertyValue{};
                v.id = id;
            }
            v.type = type;
            return v;
        }
    auto& v = values_.emplace_back();
    v.id = id;
    v.type = type;
    return v;
}

void PropertySheet::SetFloat(int id, float f) {
    auto& v = Slot(id, PropertyType::Float);
    v.vector = {f, 0, 0, 0};
    // Both forms are kept in step, here and in SetInt; 2.7 is stored as the integer 2.
    v.intValue = static_cast<int>(f);
}
void PropertySheet::SetInt(int id, int i) {
    auto& v = Slot(id, PropertyType::Int);
    v.intValue = i;
    v.vector = {static_cast<float>(i), 0, 0, 0};
}
void PropertySheet::SetVector(int id, Vector4 x) {
    Slot(id, PropertyType::Vector).vector = x;
}
void PropertySheet::SetMatrix(int id, const Matrix4x4& m) {
    Slot(id, PropertyType::Matrix).matrix = m;
}
void PropertySheet::SetTexture(int id, Ref<Texture> t) {
    Slot(id, PropertyType::Texture).texture = std::move(t);
}
void PropertySheet::SetFloatArray(int id, std::vector<float> f) {
    Slot(id, PropertyType::FloatArray).floats = std::move(f);
}
void PropertySheet::SetVectorArray(int id, std::vector<Vector4> x) {
    Slot(id, PropertyType::VectorArray).vectors = std::move(x);
}
void PropertySheet::SetMatrixArray(int id, std::vector<Matrix4x4> m) {
    Slot(id, PropertyType::MatrixArray).matrices = std::move(m);
}
void PropertySheet::Remove(int id) {
    if (std::erase_if(values_, [&](const PropertyValue& v) { return v.id == id; })) version_ = NextVersion();
}
void PropertySheet::Clear() {
    // Clearing an empty sheet keeps its version, as removing an absent id does.
    if (!values_.empty()) version_ = NextVersion();
    values_.clear();
}
void PropertySheet::Merge(const PropertySheet& other) {
    for (const auto& o : other.values_) {
        auto& v = Slot(o.id, o.type);
        v = o;
    }
}

} // namespace Engine
