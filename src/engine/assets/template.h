// Template: a tree of scene objects and components read from JSON, inert until it is
// instantiated; and the cloning of live trees. Scenes and data assets come from the same code.
// The format is described for game programmers in docs/templates.md.
//
//     Ref<Template> enemy = Template::Parse(jsonText, "enemy.json");  // TemplateError when malformed
//     Ref<SceneObject> e = enemy->Instantiate();                     // its callbacks run now
//     Ref<SceneObject> twin = Template::Clone(e);                     // a live tree copied
//     Ref<Scene> level = Template::Parse(levelText, "level1.json")->OpenScene(false);
//
// Reading checks the whole text: every type, field, enumeration name, reference and asset, so a
// malformed template fails at once, naming its file and the path of the field
// ("enemy.json: roots[0].components[1].m_speed: number expected, got string"). A loaded
// template holds no scene object and runs no callback; assets and sub-assets that it names are
// loaded with it and shared by every instance.
//
// Instantiating (and cloning) makes every object and component first, with the root inactive;
// then it sets the stored fields, with references inside the tree pointing at the new objects
// and references outside it kept; then it calls the after-load hooks; only then does it activate
// the root, so that OnCreate sees a complete tree. A failure on the way destroys what was made.
// Main thread only. A template lives while a handle to it exists.
#pragma once
#include "engine/assets/asset_lookup.h"
#include "engine/base/error.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/scene.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// A malformed template or data asset: its file, the path of the field, and what is wrong.
class TemplateError : public FormatError {
public:
    TemplateError(std::string file, std::string path, std::string problem);
    const std::string& File() const noexcept { return file_; }
    /// "roots[0].children[2].components[0].m_hp"; empty for the text as a whole.
    const std::string& Path() const noexcept { return path_; }
    const std::string& Problem() const noexcept { return problem_; }

private:
    std::string file_, path_, problem_;
};

/// Objects that finish themselves once their stored fields are set: a data asset or sub-asset
/// when it is loaded, a component when it is instantiated or cloned (before its OnCreate).
class AfterLoad {
public:
    virtual ~AfterLoad() = default;
    virtual void OnAfterLoad() = 0;
};

class SCRIPT() Template final : public Object {
public:
    /// Reads a template from JSON text; file names it in errors. Assets that it names come from
    /// assets (none: naming an asset is an error).
    NOSCRIPT static Ref<Template> Parse(std::string_view json, std::string file, AssetLookup* assets);
    /// For scripts: a template without assets.
    static Ref<Template> Parse(std::string_view json, std::string file);
    /// The template of that name from the lookup (through FindAsset, which also loads texts).
    NOSCRIPT static Ref<Template> Load(std::string_view name, AssetLookup& assets);
    /// Reads a data asset (a bound class's object with its stored fields) from JSON text whose
    /// root has a "$type".
    NOSCRIPT static Ref<Object> ParseAsset(std::string_view json, std::string file, AssetLookup* assets);
    ~Template() override;

    /// The template's name: its "name", else its file.
    PROPERTY const std::string& name() const noexcept;
    PROPERTY const std::string& file() const noexcept;
    PROPERTY int rootCount() const noexcept;
    PROPERTY int objectCount() const noexcept;

    /// A new instance of the first root, under parent (none: a root of the active scene, or of
    /// the parent's scene).
    Ref<SceneObject> Instantiate(Ref<Transform> parent = nullptr);
    /// Every root, in order, in scene (none: the active scene).
    std::vector<Ref<SceneObject>> InstantiateAll(Ref<Transform> parent = nullptr, Ref<Scene> scene = nullptr);
    /// Opens a scene named after the template (closing the others unless additive) and
    /// instantiates every root into it.
    Ref<Scene> OpenScene(bool additive);

    /// A copy of a live object and everything below it, under parent (none: beside the source,
    /// at the root of its scene). Components of classes that the type table cannot make refuse
    /// the clone (NotSupportedError) before anything is made.
    static Ref<SceneObject> Clone(Ref<SceneObject> source, Ref<Transform> parent = nullptr);

    struct Data;

private:
    explicit Template(std::unique_ptr<Data> data);
    std::unique_ptr<Data> data_;
};

} // namespace Engine
