// BonesHelper: bone lookups by name, and the bone table of the junior dress outfit: which skeleton
// bone each of its outfit bones (ribbons, hair, skirt, collar, shawl) hangs under. A node is a bone
// when it carries neither an animator nor a renderer.
//
//     local bones = Native.BonesHelper.GetAllBone(hero.transform)
//     Native.BonesHelper.RebindBone(bones, ribbon)   -- under the skeleton bone its table child names
#pragma once
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class SCRIPT() BonesHelper {
public:
    /// Skeleton bone name -> the outfit bones that hang under it.
    static const std::map<std::string, std::vector<std::string>> childDic;

    /// Every bone under the node (itself included, active ones), by name; a second bone of one
    /// name fails with a duplicate-key error.
    static std::map<std::string, Engine::Ref<Engine::Transform>>
    GetAllBone(const Engine::Ref<Engine::Transform>& t);
    /// The node's direct children that are bones, by name; duplicates fail likewise.
    static std::map<std::string, Engine::Ref<Engine::Transform>>
    GetChildBone(const Engine::Ref<Engine::Transform>& t);
    /// Moves go (world placement kept) under the skeleton bone that its first direct child bone
    /// of the table names, when bones holds it.
    static void RebindBone(const std::map<std::string, Engine::Ref<Engine::Transform>>& bones,
                           const Engine::Ref<Engine::SceneObject>& go);
    /// FindBindBoneName of each bone -> the first bone that gives it (bones outside the table
    /// share the empty key).
    static std::map<std::string, Engine::Ref<Engine::Transform>>
    FindBones(const std::vector<Engine::Ref<Engine::Transform>>& bones);
    /// The skeleton bone of an outfit bone, or the empty text.
    static std::string FindBindBoneName(const std::string& boneName);
    /// The outfit bones under a skeleton bone, or none.
    static std::optional<std::vector<std::string>> GetChildBoneNameList(const std::string& name);

    NOSCRIPT static bool IsBone(const Engine::Ref<Engine::Transform>& t);
};
