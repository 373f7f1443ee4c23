// Template: a tree of scene objects with their components, stored as JSON, that is instantiated
// into the scene as often as wanted; SceneAsset: the root objects of a whole scene.
//
//     {
//       "name": "InitPanel", "active": true, "layer": 5,
//       "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],
//       "components": [
//         { "type": "Engine.Animation", "clips": [{ "$ref": 0 }], "playAutomatically": false },
//         { "type": "GameStart", "canvasMain": { "$object": "Canvas" } }
//       ],
//       "children": [ { "name": "Canvas" } ]
//     }
//
// A component names its class as the type table does; every other key is one of its stored
// fields, under its stored name. A value { "$ref": i } is reference i of the bundle entry (an
// asset of this bundle or of a dependency, see bundle_format.h); { "$object": "a/b" } is the
// object at that path below the template's root ("" the root itself), and with
// "$component": "Type" that object's component of that class.
//
// Instances are built inactive and switched on at the end, so every component sees its stored
// fields, and every object of the tree exists, before its OnCreate runs. A template is an asset:
// it lives with its bundle; its instances are scene objects and live on their own.
#pragma once
#include "engine/assets/bundle/asset_types.h"
#include "engine/base/json.h"
#include "engine/reflect/value.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

#include <functional>
#include <string>
#include <vector>

namespace Engine {

class SCRIPT() Template final : public BundleAsset {
public:
    Template() = default;
    NOSCRIPT Template(Json root, std::vector<Ref<Object>> references);
    /// Parses a template text; references are the assets that "$ref" values name.
    NOSCRIPT static Ref<Template> Parse(std::string_view json, std::vector<Ref<Object>> references = {});

    /// A new instance: under parent (keeping the template's world placement when
    /// worldPositionStays), else at the root of the active scene. Throws when the template names
    /// a class or field that this build does not have.
    NOSCRIPT Ref<SceneObject> Instantiate(const Ref<Transform>& parent = nullptr,
                                          bool worldPositionStays = false) const;
    /// The same into the given scene, at its root.
    NOSCRIPT Ref<SceneObject> InstantiateIn(const Ref<Scene>& scene) const;

    /// The name of the template's root object.
    PROPERTY std::string rootName() const;
    NOSCRIPT const Json& Root() const noexcept { return root_; }

    /// Checks a template text against the type table for the packer: every component class and
    /// stored field must exist. Calls onAsset for every "$asset" name in document order. Throws
    /// FormatError naming the place ("children[0].components[1].clips").
    NOSCRIPT static void Check(const Json& root,
                               const std::function<void(const std::string& asset)>& onAsset);

private:
    Json root_;
    std::vector<Ref<Object>> references_;
};

/// A whole scene: its root objects. Bundle::LoadSceneAsync opens it.
class SCRIPT() SceneAsset final : public BundleAsset {
public:
    SceneAsset() = default;
    /// json: { "roots": [ template, ... ] }.
    NOSCRIPT SceneAsset(Json json, std::vector<Ref<Object>> references);
    /// Opens a scene named like the asset and instantiates the roots into it.
    NOSCRIPT Ref<Scene> Open(bool additive) const;

private:
    Json json_;
    std::vector<Ref<Object>> references_;
};

/// Objects that keep state beyond their stored fields implement this to take it over when their
/// object is copied (Instantiate of a live object). Called before the copy's OnCreate.
class CopyAware {
public:
    virtual ~CopyAware() = default;
    virtual void CopyFrom(const Component& original) = 0;
};

/// A copy of a live object and its subtree: names, flags, placement, components with their
/// stored fields; references to objects and components inside the subtree point at their
/// copies. Under parent (worldPositionStays as for SetParent), else at the root of the
/// original's scene.
Ref<SceneObject> Instantiate(const Ref<SceneObject>& original, const Ref<Transform>& parent = nullptr,
                             bool worldPositionStays = true);

/// A JSON value as a Value (numbers, texts, lists, records), with "$ref" values resolved.
Value JsonToValue(const Json& json, const std::vector<Ref<Object>>& references);

} // namespace Engine
