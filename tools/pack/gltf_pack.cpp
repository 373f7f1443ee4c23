/*
 * Turns one glTF file into a list of packer assets: a template with the object tree, then meshes,
 * materials, images and animation clips. All names are settled first, because the tree, the
 * materials and the animation component refer to other assets by name, and a shared set refuses
 * duplicates across the kinds. Node names are settled once as well, since the clips find their
 * bones by paths made of the same names the tree uses. The small helpers build the JSON texts, and
 * the tree is put together from its last node to its first.
 */
#include "gltf_pack.h"

#include "pack.h"

#include "engine/base/json.h"
#include "engine/graphics/gltf_model.h"

#include <map>
#include <set>

namespace Pack {

namespace {

using Engine::GltfModel;
using Engine::Json;

/// Positions written as they are, without a negative zero from the mirroring.
Json Numbers(std::initializer_list<float> values) {
    Json out = Json::Array();
    // -0.0f == 0 is true, so both zeros are written as 0.0f.
    for (float v : values) out.Push(Json(v == 0 ? 0.0f : v));
    return out;
}

// Points to another asset by its final name, so callers pass a name that ModelAssets has settled,
// never the raw one from the file.
Json AssetRef(const std::string& name) {
    Json j = Json::Object();
    j.Set("$asset", name);
    return j;
}

/// A glTF material as a material asset of the stock lit shader.
std::string MaterialText(const GltfModel::Material& m, const std::string& name, const std::string& texture) {
    Json props = Json::Object();
    const Engine::Color c = m.baseColor;
    props.Set("_Color", Numbers({c.r, c.g, c.b, c.a}));
    if (!texture.empty()) props.Set("_MainTex", AssetRef(texture));
    // Glossiness is the complement of roughness: 0.25 rough gives 0.75 glossy.
    props.Set("_Glossiness", Json(1 - m.roughness));
    // Metals reflect in their own colour, other surfaces in a faint grey.
    const float t = m.metallic;
    // Blends each channel from 0.04 to the base colour by metallic. A red of 0.8 at metallic 0.5
    // gives 0.04 + 0.76 * 0.5 = 0.42.
    props.Set("_SpecColor",
              Numbers({0.04f + (c.r - 0.04f) * t, 0.04f + (c.g - 0.04f) * t, 0.04f + (c.b - 0.04f) * t, 1}));
    Json keywords = Json::Array();
    // Colour and keyword are written together, and only when some channel gives light; a black
    // emissive leaves both out.
    if (m.emissive.r > 0 || m.emissive.g > 0 || m.emissive.b > 0) {
        props.Set("_EmissionColor", Numbers({m.emissive.r, m.emissive.g, m.emissive.b, 1}));
        keywords.Push("_EMISSION");
    }
    // -1 means no queue of its own: an opaque material gets no renderQueue member.
    int queue = -1;
    if (m.alpha == GltfModel::Material::Alpha::Mask) {
        keywords.Push("_ALPHATEST_ON");
        props.Set("_Cutoff", Json(m.alphaCutoff));
        queue = 2450;
    } else if (m.alpha == GltfModel::Material::Alpha::Blend) {
        props.Set("_SrcBlend", Json(5.0f));  // source alpha
        props.Set("_DstBlend", Json(10.0f)); // one minus source alpha
        // Blended surfaces write no depth, so they do not hide what is drawn behind them later.
        props.Set("_ZWrite", Json(0.0f));
        queue = 3000;
    }
    if (m.doubleSided) props.Set("_Cull", Json(0.0f));
    Json j = Json::Object();
    j.Set("shader", "Kalvet/Lit");
    j.Set("name", name);
    if (queue >= 0) j.Set("renderQueue", queue);
    if (keywords.Size()) j.Set("keywords", std::move(keywords));
    j.Set("properties", std::move(props));
    return j.Dump(2);
}

// Points to an object in the same template by its "$id", unlike AssetRef, which points outside it.
// The target must have been given that id, which ModelAssets does for joints and skeleton nodes
// only.
Json Ref(const std::string& id) {
    Json j = Json::Object();
    j.Set("$ref", id);
    return j;
}

/// The path of a node below the file's root object, as clips and animators name bones.
std::string PathOf(const GltfModel& model, int node, const std::vector<std::string>& names) {
    // Climbs from the node to its top ancestor and puts each name in front, giving
    // "Hips/Spine/Head" for Head. The object named after the file is no node of the model, so it
    // is not part of the path.
    std::string path;
    for (int n = node; n >= 0; n = model.nodes[static_cast<std::size_t>(n)].parent)
        path = path.empty() ? names[static_cast<std::size_t>(n)]
                            : names[static_cast<std::size_t>(n)] + "/" + path;
    return path;
}

/// A glTF animation as a looping clip of bone curves (and blend-shape weights, 0 to 100).
std::string ClipText(const GltfModel& model, const GltfModel::Animation& a,
                     const std::vector<std::string>& names) {
    Json bones = Json::Array();
    for (const GltfModel::Channel& c : a.channels) {
        const std::string path = PathOf(model, c.node, names);
        // Adds one curve for this channel's node. The property codes are 0 position, 1 rotation, 2
        // scale and 3 blend-shape weight; only the last carries a shape index.
        auto curve = [&](int property, int shape, const std::vector<float>& values) {
            Json j = Json::Object();
            j.Set("path", path);
            j.Set("property", property);
            if (property == 3) j.Set("shape", shape);
            if (c.step) j.Set("step", true);
            Json times = Json::Array();
            for (float t : c.times) times.Push(Json(t));
            Json v = Json::Array();
            for (float x : values) v.Push(Json(x == 0 ? 0.0f : x));
            j.Set("times", std::move(times));
            j.Set("values", std::move(v));
            bones.Push(std::move(j));
        };
        switch (c.path) {
        case GltfModel::Channel::Path::Position:
            curve(0, 0, c.values);
            break;
        case GltfModel::Channel::Path::Rotation:
            curve(1, 0, c.values);
            break;
        case GltfModel::Channel::Path::Scale:
            curve(2, 0, c.values);
            break;
        case GltfModel::Channel::Path::Weights: {
            // Weights lie key by key, with all shapes of a key together. 2 keys and 6 values make
            // 3 shapes, and shape 1 takes values 1 and 4. Without keys shapes is 0, which avoids a
            // division by zero and writes no curve.
            const std::size_t keys = c.times.size(), shapes = keys ? c.values.size() / keys : 0;
            for (std::size_t s = 0; s < shapes; ++s) {
                std::vector<float> w;
                // glTF weights run from 0 to 1, so 0.25 becomes 25.
                for (std::size_t k = 0; k < keys; ++k) w.push_back(c.values[k * shapes + s] * 100);
                curve(3, static_cast<int>(s), w);
            }
            break;
        }
        }
    }
    Json j = Json::Object();
    j.Set("$type", "Engine.AnimationClip");
    j.Set("length", Json(a.length));
    j.Set("loop", true);
    j.Set("bones", std::move(bones));
    return j.Dump(2);
}

} // namespace

// rel names the file in errors and stem starts most asset names. The template comes first in the
// result, and problems found in the file are thrown as PackError.
std::vector<ModelAsset> ModelAssets(const std::filesystem::path& file, const std::string& rel,
                                    const std::string& stem) {
    GltfModel model;
    try {
        model = GltfModel::Read(file);
    } catch (const Engine::Error& e) {
        // The reader names the file by its path; the packer names it by its place in the source.
        const std::string& m = e.Message();
        // Cuts the reader's "path: " off the front so the file is not named twice; the 2 skips the
        // colon and the space. A message that starts otherwise is kept whole.
        const std::string path = file.generic_string();
        throw PackError(rel + ": " + (m.rfind(path + ": ", 0) == 0 ? m.substr(path.size() + 2) : m));
    }
    auto fail = [&](const std::string& why) -> void { throw PackError(rel + ": " + why); };

    std::vector<std::string> meshNames;
    // Shared by meshes, materials, images and clips, so a clash between kinds is refused too. The
    // template's name is not entered, which lets a single mesh carry the plain stem as well.
    std::set<std::string> seen;
    for (std::size_t i = 0; i < model.meshes.size(); ++i) {
        std::string own = model.meshes[i]->name();
        if (own.empty()) own = "Mesh" + std::to_string(i);
        // With the stem "robot", a lone mesh is "robot", while two become "robot.Arm" and
        // "robot.Leg".
        std::string name = model.meshes.size() == 1 ? stem : stem + "." + own;
        if (!seen.insert(name).second) fail("two meshes are named '" + own + "'");
        meshNames.push_back(name);
    }
    std::vector<std::string> materialNames;
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        std::string name = model.materials[i].name;
        // Only unnamed materials get the stem, such as "robot.Material1" for index 1; a named one
        // keeps its bare name.
        if (name.empty()) name = stem + ".Material" + std::to_string(i);
        if (!seen.insert(name).second) fail("two materials or meshes are named '" + name + "'");
        materialNames.push_back(name);
    }
    std::vector<std::string> imageNames;
    for (const GltfModel::Image& im : model.images) {
        std::string name = stem + "." + im.name;
        if (!seen.insert(name).second) fail("two images are named '" + im.name + "'");
        imageNames.push_back(name);
    }
    // glTF's default material, for primitives that name none.
    const std::string fallback = stem + ".Default";
    // Set while the tree is built, so the default material is written only if a drawn primitive
    // uses it.
    bool needsFallback = false;

    std::vector<std::string> names;
    for (std::size_t i = 0; i < model.nodes.size(); ++i)
        names.push_back(model.nodes[i].name.empty() ? "Node" + std::to_string(i) : model.nodes[i].name);
    // Joints get ids, for the skins' references.
    std::vector<bool> jointOf(model.nodes.size(), false);
    for (const GltfModel::Skin& skin : model.skins) {
        for (int j : skin.joints) jointOf[static_cast<std::size_t>(j)] = true;
        // The skeleton node need not be a joint, but rootBone may refer to it, so it needs an id
        // as well.
        if (skin.skeleton >= 0) jointOf[static_cast<std::size_t>(skin.skeleton)] = true;
    }
    std::vector<std::string> clipNames;
    for (const GltfModel::Animation& a : model.animations) {
        const std::string name = stem + "." + a.name;
        if (!seen.insert(name).second) fail("two animations or assets are named '" + a.name + "'");
        clipNames.push_back(name);
    }

    // The tree: an object named after the file holds the scene's top nodes.
    std::vector<Json> objects(model.nodes.size());
    // objects keeps the order of model.nodes; parent and joint indices therefore work for both.
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const GltfModel::Node& n = model.nodes[i];
        Json o = Json::Object();
        o.Set("name", names[i]);
        o.Set("position", Numbers({n.position.x, n.position.y, n.position.z}));
        o.Set("rotation", Numbers({n.rotation.x, n.rotation.y, n.rotation.z, n.rotation.w}));
        o.Set("scale", Numbers({n.scale.x, n.scale.y, n.scale.z}));
        if (jointOf[i]) o.Set("$id", "node" + std::to_string(i));
        if (n.mesh >= 0 && n.skin >= 0) {
            // Drawn by the skin's joints: references to the joints' objects in this tree.
            const GltfModel::Skin& skin = model.skins[static_cast<std::size_t>(n.skin)];
            Json bones = Json::Array();
            // The order of the joints is kept, because skinned vertices pick their bones by
            // position in this list.
            for (int j : skin.joints) bones.Push(Ref("node" + std::to_string(j)));
            Json slots = Json::Array();
            for (int m : n.materials) {
                if (m < 0) needsFallback = true;
                slots.Push(AssetRef(m < 0 ? fallback : materialNames[static_cast<std::size_t>(m)]));
            }
            Json renderer = Json::Object();
            renderer.Set("$type", "Engine.SkinnedMeshRenderer");
            renderer.Set("sharedMesh", AssetRef(meshNames[static_cast<std::size_t>(n.mesh)]));
            renderer.Set("bones", std::move(bones));
            // The root bone is the skin's skeleton if it names one, else its first joint; a skin
            // with neither gets no rootBone.
            const int top = skin.skeleton >= 0 ? skin.skeleton : (skin.joints.empty() ? -1 : skin.joints[0]);
            if (top >= 0) renderer.Set("rootBone", Ref("node" + std::to_string(top)));
            renderer.Set("sharedMaterials", std::move(slots));
            Json components = Json::Array();
            components.Push(std::move(renderer));
            o.Set("components", std::move(components));
        } else if (n.mesh >= 0) {
            Json filter = Json::Object();
            filter.Set("$type", "Engine.MeshFilter");
            filter.Set("sharedMesh", AssetRef(meshNames[static_cast<std::size_t>(n.mesh)]));
            Json slots = Json::Array();
            for (int m : n.materials) {
                if (m < 0) needsFallback = true;
                slots.Push(AssetRef(m < 0 ? fallback : materialNames[static_cast<std::size_t>(m)]));
            }
            Json renderer = Json::Object();
            renderer.Set("$type", "Engine.MeshRenderer");
            renderer.Set("sharedMaterials", std::move(slots));
            Json components = Json::Array();
            components.Push(std::move(filter));
            components.Push(std::move(renderer));
            o.Set("components", std::move(components));
        }
        objects[i] = std::move(o);
    }
    // Children into their parents, deepest first (parents come before their children).
    Json top = Json::Array();
    std::vector<Json> children(model.nodes.size(), Json::Array());
    // By the time a node is reached, its children have all been gathered, so it can be moved into
    // its parent complete. This needs every parent to have a smaller index than its children.
    for (std::size_t i = model.nodes.size(); i-- > 0;) {
        if (children[i].Size()) objects[i].Set("children", std::move(children[i]));
        const int parent = model.nodes[i].parent;
        Json& into = parent < 0 ? top : children[static_cast<std::size_t>(parent)];
        // Walking backwards, each child goes in front of the ones after it.
        Json reordered = Json::Array();
        // If nodes 1 and 2 are children of 0, node 2 gives [2], then node 1 gives [1, 2], which is
        // the file's order again.
        reordered.Push(std::move(objects[i]));
        for (std::size_t k = 0; k < into.Size(); ++k) reordered.Push(into.At(k));
        into = std::move(reordered);
    }
    Json root = Json::Object();
    root.Set("name", stem);
    if (!clipNames.empty()) {
        Json clips = Json::Array();
        for (const std::string& c : clipNames) clips.Push(AssetRef(c));
        Json animation = Json::Object();
        // The component sits on the root object because the clips' paths start just below it.
        animation.Set("$type", "Engine.Animation");
        animation.Set("clips", std::move(clips));
        Json components = Json::Array();
        components.Push(std::move(animation));
        root.Set("components", std::move(components));
    }
    if (top.Size()) root.Set("children", std::move(top));
    Json roots = Json::Array();
    roots.Push(std::move(root));
    Json tmpl = Json::Object();
    tmpl.Set("name", stem);
    tmpl.Set("roots", std::move(roots));

    std::vector<ModelAsset> out;
    out.push_back({ModelAsset::Kind::Template, stem, tmpl.Dump(2), {}});
    for (std::size_t i = 0; i < model.meshes.size(); ++i) {
        // Renamed before Encode, so the encoder sees the asset's name and not the file's own.
        model.meshes[i]->name(meshNames[i]);
        out.push_back({ModelAsset::Kind::Mesh, meshNames[i], model.meshes[i]->Encode(), {}});
    }
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        // A negative index means no texture; the empty name then makes MaterialText leave out
        // _MainTex.
        const int t = model.materials[i].baseColorTexture;
        out.push_back({ModelAsset::Kind::Material,
                       materialNames[i],
                       MaterialText(model.materials[i], materialNames[i],
                                    t < 0 ? std::string() : imageNames[static_cast<std::size_t>(t)]),
                       {}});
    }
    if (needsFallback) {
        // Checked only here because the name matters only if the default material is written; by
        // now seen holds every other name.
        if (seen.count(fallback)) fail("a mesh or material is named '" + fallback + "'");
        out.push_back(
            {ModelAsset::Kind::Material, fallback, MaterialText(GltfModel::Material(), fallback, {}), {}});
    }
    for (std::size_t i = 0; i < model.images.size(); ++i)
        out.push_back({ModelAsset::Kind::Texture, imageNames[i], std::move(model.images[i].bytes),
                       model.images[i].format});
    // Gets the same names as the tree, including made-up ones like "Node3", so each path matches
    // an object.
    for (std::size_t i = 0; i < model.animations.size(); ++i)
        out.push_back(
            {ModelAsset::Kind::Clip, clipNames[i], ClipText(model, model.animations[i], names), {}});
    return out;
}

} // namespace Pack
