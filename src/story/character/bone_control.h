// BoneControl: the bone lookup of an animation control. A node is a bone when it carries neither
// an animator nor a renderer.
//
//     local hand = control:GetBone("R Hand")
#pragma once
#include "engine/scene/transform.h"

#include <map>
#include <string>
#include <vector>

class SCRIPT() BoneControl : public Engine::Object {
public:
    /// Every bone under the root (itself included, active ones), by name.
    std::map<std::string, Engine::Ref<Engine::Transform>> m_dic;
    /// The root's direct children that are bones, by name.
    std::map<std::string, Engine::Ref<Engine::Transform>> m_child;
    Engine::Ref<Engine::Transform> m_fnode;

    void Init(const Engine::Ref<Engine::Transform>& fnode);
    void Refresh();
    Engine::Ref<Engine::Transform> GetBone(const std::string& boneName) const;
    /// The bones found for the names, in input order; misses are skipped.
    std::vector<Engine::Ref<Engine::Transform>> GetBones(const std::vector<std::string>& bonesName) const;
    NOSCRIPT std::vector<Engine::Ref<Engine::Transform>>
    GetBonesOf(const std::vector<Engine::Ref<Engine::Transform>>& ts) const;
    void Release() { m_dic.clear(); }
    /// Destroys a direct child bone at once; m_dic keeps its entry.
    void RemoveChildBone(const std::string& boneName);
};
