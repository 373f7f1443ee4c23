/*
 * Turns stored named arrays into a renderer's property block and back again. SetData makes one
 * typed entry per record, GetNewBlock has the entries write themselves into a fresh block, and
 * GetData sorts them back into records by type. The two components at the end do their work once,
 * in OnCreate, and need a renderer on the same object; without one they do nothing.
 */
#include "render/material/shader_material_property_block.h"

#include "engine/base/log.h"
#include "engine/scene/scene_object.h"

using Engine::Ref;

void ShaderMaterialPropertyBlockTypeColor::SetData(const MaterPropertyBlockColorData& record) {
    m_name = record.m_name;
    m_list.clear();
    // Shaders take colours as plain vectors, so the colour (1, 0, 0, 1) is stored as the vector
    // (1, 0, 0, 1).
    for (const Engine::Color& c : record.m_data) m_list.push_back(c.ToVector4());
}

void ShaderMaterialPropertyBlockTypeColor::SetValue(const Ref<Engine::MaterialPropertyBlock>& block) {
    if (!block) throw Engine::ArgumentNullError("SetValue: block");
    // An entry with no values writes nothing, so its name stays unset in the block.
    if (!m_list.empty()) block->SetVectorArray(m_name, m_list);
}

void ShaderMaterialPropertyBlockTypeFloat::SetData(const MaterPropertyBlockFloatData& record) {
    m_name = record.m_name;
    m_list = record.m_data;
}

void ShaderMaterialPropertyBlockTypeFloat::SetValue(const Ref<Engine::MaterialPropertyBlock>& block) {
    if (!block) throw Engine::ArgumentNullError("SetValue: block");
    if (!m_list.empty()) block->SetFloatArray(m_name, m_list);
}

void ShaderMaterialPropertyBlock::SetData(const Ref<MaterPropertyBlockData>& data) {
    if (!data) throw Engine::ArgumentNullError("SetData: data");
    // Clearing first makes a second call replace the entries instead of adding to them.
    m_list.clear();
    for (const auto& record : data->m_colorDataList) {
        auto e = Engine::MakeRef<ShaderMaterialPropertyBlockTypeColor>();
        e->SetData(record);
        m_list.push_back(e);
    }
    for (const auto& record : data->m_floatDataList) {
        auto e = Engine::MakeRef<ShaderMaterialPropertyBlockTypeFloat>();
        e->SetData(record);
        m_list.push_back(e);
    }
}

Ref<Engine::MaterialPropertyBlock> ShaderMaterialPropertyBlock::GetNewBlock() const {
    auto block = Engine::MakeRef<Engine::MaterialPropertyBlock>();
    for (const auto& e : m_list)
        if (e) e->SetValue(block);
    return block;
}

Ref<MaterPropertyBlockData> ShaderMaterialPropertyBlock::GetData() const {
    auto data = Engine::MakeRef<MaterPropertyBlockData>();
    for (const auto& e : m_list) {
        // Colours and floats go to separate lists, so order is kept within a type but not between
        // types: float, colour, float comes back as one colour and two floats.
        if (auto c = Engine::Cast<ShaderMaterialPropertyBlockTypeColor>(e)) {
            MaterPropertyBlockColorData record;
            record.m_name = c->m_name;
            for (const Engine::Vector4& v : c->m_list) record.m_data.push_back(Engine::Color::FromVector4(v));
            data->m_colorDataList.push_back(std::move(record));
        } else if (auto f = Engine::Cast<ShaderMaterialPropertyBlockTypeFloat>(e)) {
            MaterPropertyBlockFloatData record;
            record.m_name = f->m_name;
            record.m_data = f->m_list;
            data->m_floatDataList.push_back(std::move(record));
        }
    }
    return data;
}

void RenderShaderMaterialPropertyBlock::OnCreate() {
    renderer_ = GetComponent<Engine::Renderer>();
    if (!renderer_ || !m_block) return;
    ShaderMaterialPropertyBlock b;
    b.SetData(m_block);
    Ref<Engine::MaterialPropertyBlock> block = b.GetNewBlock();
    // These two reads only decide what is logged. Arrays under names other than "Float" and
    // "Color" log nothing, yet are still applied below.
    if (!block->GetFloatArray("Float").empty()) Engine::Log::Plain("f succeed");
    if (!block->GetVectorArray("Color").empty()) Engine::Log::Plain("c succeed");
    renderer_->SetPropertyBlock(block);
}

void ShaderPassEnable::OnCreate() {
    auto r = GetComponent<Engine::Renderer>();
    if (!r || m_enablePassList.empty()) return;
    // Despite the list's name, its passes are switched off. Null materials and those without
    // passes are skipped.
    for (const auto& m : r->materials())
        if (m && m->passCount() > 0)
            for (const auto& name : m_enablePassList) m->SetShaderPassEnabled(name, false);
}
