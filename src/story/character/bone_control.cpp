/*
 * Answers bone lookups by name from two maps that BonesHelper builds for one root. The maps are
 * snapshots, so nodes added, renamed or removed later show up only after Refresh; a null root
 * leaves both empty.
 */
#include "story/character/bone_control.h"

#include "story/character/bones_helper.h"

#include "engine/animation/animator.h"
#include "engine/base/error.h"
#include "engine/graphics/renderer.h"
#include "engine/scene/scene_object.h"

using namespace Engine;
using BoneMap = std::map<std::string, Ref<Transform>>;

void BoneControl::Init(const Ref<Transform>& fnode) {
    m_fnode = fnode;
    Refresh();
}

void BoneControl::Refresh() {
    m_dic = BonesHelper::GetAllBone(m_fnode);
    m_child = BonesHelper::GetChildBone(m_fnode);
}

Ref<Transform> BoneControl::GetBone(const std::string& boneName) const {
    auto it = m_dic.find(boneName);
    return it == m_dic.end() ? Ref<Transform>() : it->second;
}

// The result can be shorter than names, so indexes need not line up; a name given twice yields its
// bone twice.
std::vector<Ref<Transform>> BoneControl::GetBones(const std::vector<std::string>& names) const {
    std::vector<Ref<Transform>> out;
    for (const auto& n : names)
        if (auto it = m_dic.find(n); it != m_dic.end()) out.push_back(it->second);
    return out;
}

std::vector<Ref<Transform>> BoneControl::GetBonesOf(const std::vector<Ref<Transform>>& ts) const {
    std::vector<std::string> names;
    for (const auto& t : ts)
        if (t) names.push_back(t->name());
    return GetBones(names);
}

// A bone deeper than the root's direct children is not in m_child, so naming one does nothing.
void BoneControl::RemoveChildBone(const std::string& boneName) {
    auto it = m_child.find(boneName);
    if (it == m_child.end()) return;
    if (it->second) SceneObject::DestroyImmediate(it->second->sceneObject());
    m_child.erase(it);
}
