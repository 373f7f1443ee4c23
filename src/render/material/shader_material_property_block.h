// The property-block family: a stored list of named colour and float arrays
// (MaterPropertyBlockData) turned into a property block for one renderer, and back.
//
//     ShaderMaterialPropertyBlock b;
//     b.SetData(data);                       // one entry per record, colours first
//     renderer->SetPropertyBlock(b.GetNewBlock());
//
// The small components that apply such data, switch passes off, and mark objects for tools.
#pragma once
#include "engine/graphics/material.h"
#include "engine/graphics/renderer.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

#include <string>
#include <vector>

class SCRIPT() MaterPropertyBlockColorData {
public:
    STORED() std::string m_name;
    STORED() std::vector<Engine::Color> m_data;
};
class SCRIPT() MaterPropertyBlockFloatData {
public:
    STORED() std::string m_name;
    STORED() std::vector<float> m_data;
};

/// A stored asset of named arrays.
class SCRIPT() MaterPropertyBlockData final : public Engine::Object {
public:
    STORED() std::vector<MaterPropertyBlockFloatData> m_floatDataList;
    STORED() std::vector<MaterPropertyBlockColorData> m_colorDataList;
};

enum class SCRIPT() ShaderMaterialPropertyBlockTypeEnum { Color = 0, Float = 1 };

/// One named array that writes itself into a property block.
class SCRIPT() IShaderMaterialPropertyBlockTypeSetValue : public Engine::Object {
public:
    virtual void SetValue(const Engine::Ref<Engine::MaterialPropertyBlock>& block) = 0;
    virtual ShaderMaterialPropertyBlockTypeEnum GetTypeEnum() const = 0;
    PROPERTY virtual int Count() const = 0;
    virtual void Add() = 0;
    virtual void Remove(int index) = 0;
    PROPERTY virtual std::string Name() const = 0;
    PROPERTY virtual void Name(std::string name) = 0;
};

template <class T>
class ShaderMaterialPropertyBlockTypeBase_ : public IShaderMaterialPropertyBlockTypeSetValue {
public:
    ShaderMaterialPropertyBlockTypeEnum m_enum{};
    std::string m_name;
    std::vector<T> m_list;

    void SetValue(const Engine::Ref<Engine::MaterialPropertyBlock>&) override {}
    ShaderMaterialPropertyBlockTypeEnum GetTypeEnum() const override { return m_enum; }
    int Count() const override { return static_cast<int>(m_list.size()); }
    void Add() override { m_list.push_back(T{}); }
    /// An index at or past Count does nothing.
    void Remove(int index) override {
        if (index >= 0 && index < Count()) m_list.erase(m_list.begin() + index);
    }
    std::string Name() const override { return m_name; }
    void Name(std::string name) override { m_name = std::move(name); }
    /// At or past Count: the zero value.
    T Get(int index) const {
        return index >= 0 && index < Count() ? m_list[static_cast<std::size_t>(index)] : T{};
    }
    /// Below Count replaces, at or past it appends.
    void Set(int index, T v) {
        if (index >= 0 && index < Count())
            m_list[static_cast<std::size_t>(index)] = v;
        else
            m_list.push_back(v);
    }
};

class SCRIPT() ShaderMaterialPropertyBlockTypeColor final
    : public ShaderMaterialPropertyBlockTypeBase_<Engine::Vector4> {
public:
    ShaderMaterialPropertyBlockTypeColor() { m_enum = ShaderMaterialPropertyBlockTypeEnum::Color; }
    /// The record's name and colours, as (r, g, b, a) vectors.
    void SetData(const MaterPropertyBlockColorData& record);
    /// Sets the block's vector array named after the entry, when the entry holds any.
    void SetValue(const Engine::Ref<Engine::MaterialPropertyBlock>& block) override;
    Engine::Vector4 GetAt(int index) const { return Get(index); }
    void SetAt(int index, Engine::Vector4 v) { Set(index, v); }
    PROPERTY std::vector<Engine::Vector4> list() const { return m_list; }
};

class SCRIPT() ShaderMaterialPropertyBlockTypeFloat final
    : public ShaderMaterialPropertyBlockTypeBase_<float> {
public:
    ShaderMaterialPropertyBlockTypeFloat() { m_enum = ShaderMaterialPropertyBlockTypeEnum::Float; }
    void SetData(const MaterPropertyBlockFloatData& record);
    void SetValue(const Engine::Ref<Engine::MaterialPropertyBlock>& block) override;
    float GetAt(int index) const { return Get(index); }
    void SetAt(int index, float v) { Set(index, v); }
    PROPERTY std::vector<float> list() const { return m_list; }
};

class SCRIPT() ShaderMaterialPropertyBlock final : public Engine::Object {
public:
    std::vector<Engine::Ref<IShaderMaterialPropertyBlockTypeSetValue>> m_list;
    /// Never filled by the framework.
    Engine::Ref<MaterPropertyBlockData> m_data;

    /// One colour entry per colour record, then one float entry per float record, each with the
    /// record's name and values.
    void SetData(const Engine::Ref<MaterPropertyBlockData>& data);
    /// A new block that every entry has written itself into, in order.
    Engine::Ref<Engine::MaterialPropertyBlock> GetNewBlock() const;
    /// The entries as records again, names included.
    Engine::Ref<MaterPropertyBlockData> GetData() const;
};

/// Gives its renderer a property block made from stored data, when it is created.
class SCRIPT() RenderShaderMaterialPropertyBlock final : public Engine::Component {
public:
    STORED() Engine::Ref<MaterPropertyBlockData> m_block;
    PROPERTY Engine::Ref<Engine::Renderer> m_renderer() const { return renderer_; }

protected:
    void OnCreate() override;

private:
    Engine::Ref<Engine::Renderer> renderer_;
};

/// Switches the listed passes off on its renderer's own materials, when it is created.
class SCRIPT() ShaderPassEnable final : public Engine::Component {
public:
    STORED() std::vector<std::string> m_enablePassList;

protected:
    void OnCreate() override;
};

/// Lists shaders for a support check; it does nothing by itself.
class SCRIPT() ShaderSupportTest final : public Engine::Component {
public:
    STORED() std::vector<Engine::Ref<Engine::Shader>> shaders;
};

/// A marker for mesh-merging tools; it does nothing by itself.
class SCRIPT() MeshMerge final : public Engine::Component {};
