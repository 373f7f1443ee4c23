// The graphics components' stored settings: every one is read back as it was set, survives a
// clone, and a template sets it by its script name.
#include "graphics_fixture.h"

#include "engine/assets/asset_lookup.h"
#include "engine/assets/template.h"
#include "engine/graphics/post_processing.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture.h"
#include "engine/platform/app_manifest.h"
#include "engine/reflect/marshal.h"
#include "engine/reflect/value_call.h"

#include <map>
#include <set>

namespace GraphicsTest {

using Reflect::Marshal;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class StoredTest : public GraphicsTest {};

/// Equal values; records (which compare as the same copy) compare field by field.
bool Same(const Value& a, const Value& b) {
    // Struct values are taken apart through reflection, because == on two separately read records
    // would report a difference even when their contents match.
    if (a.GetKind() == Value::Kind::Struct && b.GetKind() == Value::Kind::Struct) {
        const Reflect::TypeInfo* type = a.StructType();
        if (type != b.StructType()) return false;
        for (const Reflect::Property& p : type->Properties()) {
            // Skips computed properties and statics, leaving the per-instance fields that make up
            // the record's contents.
            if (!(p.flags & Reflect::kField) || (p.flags & Reflect::kStatic)) continue;
            // Each getter runs as a call with no arguments on the struct's own memory and leaves
            // its answer in Result(). The casts are needed because ValueCall takes a mutable
            // pointer.
            Reflect::ValueCall ga({}, const_cast<void*>(a.StructData()), type),
                gb({}, const_cast<void*>(b.StructData()), type);
            p.get(ga);
            p.get(gb);
            // Recursion handles records inside records and lists inside records, such as the
            // camera stack in CameraPipelineData.
            if (!Same(ga.Result(), gb.Result())) return false;
        }
        return true;
    }
    if (a.GetKind() == Value::Kind::List && b.GetKind() == Value::Kind::List) {
        // Comparing sizes first keeps the index below within both lists.
        if (a.AsList().size() != b.AsList().size()) return false;
        for (std::size_t i = 0; i < a.AsList().size(); ++i)
            if (!Same(a.AsList()[i], b.AsList()[i])) return false;
        return true;
    }
    // Plain values land here, and so do pairs of different kinds, such as a list against a record.
    return a == b;
}

// Runs in two stages. First each component is filled from the table and read back, with checks in
// both directions between table and stored settings. Then the whole hierarchy is cloned and the
// copies are compared with their originals, the pipeline data apart from the rest.
TEST_F(StoredTest, EveryStoredSettingReadsBackAndSurvivesAClone) {
    auto texture = MakeRef<Texture2D>(4, 4);
    auto sprite = Sprite::Create(texture, Rect(0, 0, 4, 4), Vector2(0.5f, 0.5f), 100);
    auto red = Unlit(Color::red()), blue = Unlit(Color::blue());
    auto target = MakeRef<RenderTexture>(16, 16, 24);
    auto profile = MakeRef<VolumeProfile>();
    profile->Add<Bloom>()->intensity.Override(2);
    // Must come before the rows naming this layer are applied, since an unknown sorting layer name
    // turns into Default and would not read back.
    SortingLayer::Add("Effects");

    auto root = SceneObject::Create("Rig");
    // The overlay camera sits below the root, so cloning the root copies it too and the stack
    // reference has something in the copy to point to.
    auto overlay = SceneObject::CreateChild("Overlay", root->transform())->AddComponent<Camera>();
    CameraPipelineData data;
    data.renderType = CameraRenderType::Base;
    data.cameraStack = {overlay};
    data.renderPostProcessing = true;
    data.antialiasing = AntialiasingMode::FastApproximate;

    // A value unlike the default for every stored setting; a new stored setting without a row
    // here fails the test.
    const std::map<std::string, std::map<std::string, Value>> values = {
        {"Engine.Camera",
         {{"fieldOfView", Marshal<float>::To(35)},
          {"orthographic", Value(true)},
          {"orthographicSize", Marshal<float>::To(2.5f)},
          {"nearClipPlane", Marshal<float>::To(0.5f)},
          {"farClipPlane", Marshal<float>::To(250)},
          {"depth", Marshal<float>::To(3)},
          {"clearFlags", Marshal<CameraClearFlags>::To(CameraClearFlags::Depth)},
          {"backgroundColor", Marshal<Color>::To(Color(0.1f, 0.2f, 0.3f, 1))},
          {"cullingMask", Marshal<int>::To(0x120)},
          {"rect", Marshal<Rect>::To(Rect(0.25f, 0, 0.5f, 1))},
          {"targetTexture", Marshal<Ref<RenderTexture>>::To(target)},
          {"depthTextureMode", Marshal<int>::To(DepthTextureMode::Depth)},
          {"allowHDR", Value(false)},
          {"allowMSAA", Value(false)},
          {"keepDepthNormals", Value(true)},
          {"requiresOpaqueTexture", Value(true)},
          {"allowDynamicResolution", Value(true)},
          {"useOcclusionCulling", Value(false)},
          {"renderingPath", Marshal<int>::To(1)},
          {"pipelineData", Marshal<CameraPipelineData>::To(data)}}},
        {"Engine.Light",
         {{"type", Marshal<LightType>::To(LightType::Spot)},
          {"color", Marshal<Color>::To(Color(1, 0.5f, 0.25f, 1))},
          {"intensity", Marshal<float>::To(2)},
          {"range", Marshal<float>::To(4)},
          {"spotAngle", Marshal<float>::To(45)},
          {"shadows", Marshal<LightShadows>::To(LightShadows::Soft)},
          {"shadowStrength", Marshal<float>::To(0.5f)},
          {"shadowBias", Marshal<float>::To(0.25f)},
          {"cullingMask", Marshal<int>::To(0x22)}}},
        {"Engine.MeshFilter", {{"sharedMesh", Marshal<Ref<Mesh>>::To(Cube())}}},
        {"Engine.MeshRenderer",
         {{"sharedMaterials", Marshal<std::vector<Ref<Material>>>::To({red, blue})},
          {"sortingLayerName", Value("Effects")},
          {"sortingOrder", Marshal<int>::To(-7)},
          {"renderingLayerMask", Marshal<std::uint32_t>::To(6)},
          {"shadowCastingMode", Marshal<ShadowCastingMode>::To(ShadowCastingMode::TwoSided)},
          {"receiveShadows", Value(false)},
          {"lightmapIndex", Marshal<int>::To(2)},
          {"lightmapScaleOffset", Marshal<Vector4>::To(Vector4(0.5f, 0.25f, 0.5f, 0))}}},
        {"Engine.SpriteRenderer",
         {{"sharedMaterials", Marshal<std::vector<Ref<Material>>>::To({blue})},
          {"sortingLayerName", Value("Effects")},
          {"sortingOrder", Marshal<int>::To(12)},
          {"renderingLayerMask", Marshal<std::uint32_t>::To(2)},
          {"shadowCastingMode", Marshal<ShadowCastingMode>::To(ShadowCastingMode::Off)},
          {"receiveShadows", Value(false)},
          {"lightmapIndex", Marshal<int>::To(0)},
          {"lightmapScaleOffset", Marshal<Vector4>::To(Vector4(1, 1, 0.5f, 0.5f))},
          {"sprite", Marshal<Ref<Sprite>>::To(sprite)},
          {"color", Marshal<Color>::To(Color(0, 1, 0, 0.5f))},
          {"flipX", Value(true)},
          {"flipY", Value(true)}}},
        {"Engine.Volume",
         {{"isGlobal", Value(false)},
          {"blendDistance", Marshal<float>::To(3)},
          {"weight", Marshal<float>::To(0.5f)},
          {"priority", Marshal<float>::To(2)},
          {"sharedProfile", Marshal<Ref<VolumeProfile>>::To(profile)}}},
    };

    // Remembers the filled components with their types, so the clone can be checked after the
    // whole hierarchy is built.
    std::vector<std::pair<Ref<Component>, const Reflect::TypeInfo*>> parts;
    for (const auto& [typeName, fields] : values) {
        const Reflect::TypeInfo* type = Reflect::Registry::Find(typeName);
        ASSERT_TRUE(type) << typeName;
        // The camera goes on the root itself, so the clone check covers a component there as well.
        // The others get a child named after their type, and that name is how their copies are
        // found later.
        Ref<SceneObject> holder =
            typeName == "Engine.Camera" ? root : SceneObject::CreateChild(typeName, root->transform());
        Ref<Component> c = holder->AddComponent(type);
        std::set<std::string> stored;
        // The settings are listed once, before this loop changes anything, so the values seen here
        // are the defaults of a freshly added component.
        for (const auto& [name, value] : Reflect::GetStored(type, c.Get())) {
            const std::string field = name.AsString();
            stored.insert(field);
            auto row = fields.find(field);
            // Reports the gap and moves on, so one run names each setting that still lacks a row.
            if (row == fields.end()) {
                ADD_FAILURE() << typeName << "." << field << " has no value in the table";
                continue;
            }
            // If the table held the default, the read-back check below would pass even when
            // setting did nothing.
            EXPECT_FALSE(Same(value, row->second))
                << typeName << "." << field << ": the table's value is the default";
            Reflect::SetStored(type, c.Get(), field, row->second);
        }
        // The opposite direction: a row whose setting is no longer stored fails too. Reading
        // starts after the last set, so a setter that disturbs a setting made earlier is also
        // caught.
        for (const auto& [field, value] : fields) {
            EXPECT_TRUE(stored.count(field)) << typeName << "." << field << " is not stored";
            if (!stored.count(field)) continue;
            // Stays an empty value if the name is not found, which then fails the comparison.
            Value back;
            for (const auto& [name, v] : Reflect::GetStored(type, c.Get()))
                if (name.AsString() == field) back = v;
            EXPECT_TRUE(Same(back, value))
                << typeName << "." << field << " reads back otherwise than it was set";
        }
        parts.emplace_back(c, type);
    }

    // Cloned only now, when the children and their settings are in place.
    Ref<SceneObject> copy = Template::Clone(root);
    for (const auto& [c, type] : parts) {
        // A component on the original root is looked for on the copy's root, others on the child
        // with the same name, for example "Engine.Light".
        Transform* at = c->Owner() == root.Get() ? copy->RawTransform()
                                                 : copy->transform()->Find(c->Owner()->name()).Get();
        ASSERT_TRUE(at) << type->fullName;
        Ref<Component> twin = at->sceneObject()->GetComponent(type);
        ASSERT_TRUE(twin) << type->fullName;
        // Both lists come from the same type, so their entries are paired by position rather than
        // looked up by name.
        Value::Map from = Reflect::GetStored(type, c.Get()), to = Reflect::GetStored(type, twin.Get());
        for (std::size_t i = 0; i < from.size(); ++i) {
            const std::string field = from[i].first.AsString();
            if (field == "pipelineData") continue; // its camera stack points into the copy: below
            EXPECT_TRUE(Same(to[i].second, from[i].second)) << type->fullName << "." << field;
        }
    }
    // The camera stack names the overlay camera of the copy, not the original's; the rest of the
    // record is copied as it was.
    CameraPipelineData copied = copy->GetComponent<Camera>()->pipelineData();
    // Stops the test here if the stack is empty, since the next lines read its first element.
    ASSERT_EQ(copied.cameraStack.size(), 1u);
    // The reference has to be redirected during cloning; one copied as it stands would make the
    // new rig render the old rig's overlay.
    EXPECT_EQ(copied.cameraStack[0], copy->transform()->Find("Overlay")->GetComponent<Camera>());
    EXPECT_NE(copied.cameraStack[0], overlay);
    EXPECT_TRUE(copied.renderPostProcessing);
    EXPECT_EQ(copied.antialiasing, AntialiasingMode::FastApproximate);
    // Assets are shared, not copied.
    EXPECT_EQ(copy->transform()->Find("Engine.Volume")->GetComponent<Volume>()->sharedProfile(), profile);
}

// Goes from JSON to picture: parse, instantiate, compare the components with what was written,
// then draw a frame to see that the settings take effect.
TEST_F(StoredTest, ATemplateSetsTheSettingsByTheirScriptNames) {
    // Supplies the objects that "$asset" names in the JSON refer to.
    MemoryAssets assets;
    auto cube = Cube();
    cube->name("Crate");
    auto material = Unlit(Color::green());
    assets.AddAsset("Crate", cube);
    assets.AddAsset("Green", material);
    SortingLayer::Add("Effects");
    // Covers the ways a setting can be written: enums by name, colours and positions as arrays,
    // assets by reference, and a whole profile built in place through a nested "$type".
    auto t = Template::Parse(R"({"roots": [{
        "name": "Crate", "position": [0, 0, 0],
        "components": [
            {"$type": "Engine.MeshFilter", "sharedMesh": {"$asset": "Crate"}},
            {"$type": "Engine.MeshRenderer", "sharedMaterials": [{"$asset": "Green"}],
             "sortingLayerName": "Effects", "sortingOrder": 4, "shadowCastingMode": "Off"},
            {"$type": "Engine.Light", "type": "Point", "color": [1, 0, 0, 1], "range": 3},
            {"$type": "Engine.Volume", "isGlobal": true, "priority": 2,
             "sharedProfile": {"$type": "Engine.VolumeProfile", "components": [
                 {"$type": "Engine.ColorAdjustments", "saturation": {"value": -100, "overrideState": true}}]}}
        ]}, {
        "name": "Eye", "position": [0, 0, -5],
        "components": [{"$type": "Engine.Camera", "clearFlags": "SolidColor",
                        "backgroundColor": [0, 0, 0, 1], "orthographic": true, "orthographicSize": 1,
                        "pipelineData": {"renderPostProcessing": true}}]
    }]})",
                             "crate.json", &assets);
    auto roots = t->InstantiateAll(nullptr, nullptr);
    // One object per entry of "roots", in the order written; the count is asserted because both
    // are indexed below.
    ASSERT_EQ(roots.size(), 2u);
    auto r = roots[0]->GetComponent<MeshRenderer>();
    // The very mesh that was registered, not a copy of it.
    EXPECT_EQ(roots[0]->GetComponent<MeshFilter>()->sharedMesh(), cube);
    EXPECT_EQ(r->sharedMaterial(), material);
    EXPECT_EQ(r->sortingLayerName(), "Effects");
    EXPECT_EQ(r->sortingOrder(), 4);
    EXPECT_EQ(r->shadowCastingMode(), ShadowCastingMode::Off);
    EXPECT_EQ(roots[0]->GetComponent<Light>()->type(), LightType::Point);
    auto volume = roots[0]->GetComponent<Volume>();
    EXPECT_FLOAT_EQ(volume->priority(), 2);
    ASSERT_TRUE(volume->sharedProfile());
    auto adjust = volume->sharedProfile()->Get<ColorAdjustments>();
    // Get finds the override by its type in the profile; without this stop the next lines would go
    // through a null reference.
    ASSERT_TRUE(adjust);
    // An override carries a flag beside its value, and the template has to set both for the effect
    // to count.
    EXPECT_TRUE(adjust->saturation.overrideState);
    EXPECT_FLOAT_EQ(adjust->saturation.value, -100);
    EXPECT_TRUE(roots[1]->GetComponent<Camera>()->orthographic());
    // What the template set is drawn: the green crate fills the middle of the picture, in grey
    // (the volume takes the colour out).
    EXPECT_TRUE(roots[1]->GetComponent<Camera>()->pipelineData().renderPostProcessing);
    // With saturation at -100 the green turns grey, so red and green come out nearly equal. That
    // alone would hold for the black background too, hence the second check that the pixel is
    // bright enough to be the crate.
    Color centre = Frame()->GetPixel(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(centre.r, centre.g, 0.02f) << centre;
    EXPECT_GT(centre.g, 0.2f) << centre;
}

// The manifest that is current decides which layer and sorting layer names exist. The test follows
// those names into lookups, a template and the drawing order, then swaps the manifest.
TEST_F(StoredTest, TheAppsLayerNamesServeTemplatesAndItsSortingLayersSortBackToFront) {
    AppManifest::SetCurrent(AppManifest::Parse(R"({"id": "a", "layers": {"Role": 8},
        "sortingLayers": ["Background", "Default", "Effects"]})"));
    EXPECT_EQ(Layers::NameToLayer("Role"), 8);
    EXPECT_EQ(Layers::LayerToName(8), "Role");
    EXPECT_EQ(Layers::NameToLayer("UI"), 5) << "the built-in names stay";
    EXPECT_EQ(SortingLayer::layers(), (std::vector<std::string>{"Background", "Default", "Effects"}));
    // Values count from Default, which is 0: Background stands one place before it and gets -1,
    // Effects one place after and gets 1.
    EXPECT_EQ(SortingLayer::GetLayerValueFromID(SortingLayer::NameToID("Background")), -1);
    EXPECT_EQ(SortingLayer::GetLayerValueFromID(SortingLayer::NameToID("Effects")), 1);

    MemoryAssets assets;
    assets.AddAsset("Red", Unlit(Color::red()));
    assets.AddAsset("Blue", Unlit(Color::blue()));
    assets.AddAsset("Plate", Quad(4));
    // The red plate is nearer and sorts later by order, but on a layer behind Default.
    auto t = Template::Parse(R"({"roots": [
        {"name": "Near", "layer": "Role", "position": [0, 0, -1], "components": [
            {"$type": "Engine.MeshFilter", "sharedMesh": {"$asset": "Plate"}},
            {"$type": "Engine.MeshRenderer", "sharedMaterials": [{"$asset": "Red"}],
             "sortingLayerName": "Background", "sortingOrder": 100}]},
        {"name": "Far", "layer": "Role", "position": [0, 0, 1], "components": [
            {"$type": "Engine.MeshFilter", "sharedMesh": {"$asset": "Plate"}},
            {"$type": "Engine.MeshRenderer", "sharedMaterials": [{"$asset": "Blue"}]}]}]})",
                             "plates.json", &assets);
    // Without depth writes, drawing order alone decides what is on top; otherwise the nearer red
    // plate would hide the blue one whatever the sorting. The changes are made after parsing and
    // still count, because the template uses these same material objects.
    for (const char* m : {"Red", "Blue"}) {
        auto material = Cast<Material>(assets.FindAsset(m, nullptr));
        material->SetFloat("_ZWrite", 0);
        material->renderQueue(RenderQueue::Transparent);
    }
    auto roots = t->InstantiateAll(nullptr, nullptr);
    // The template gave the layer by name, and the manifest maps "Role" to 8.
    EXPECT_EQ(roots[0]->layer(), 8);
    auto cam = MakeCamera();
    cam->Owner()->transform()->position({0, 0, -5});
    cam->Owner()->transform()->rotation({});
    // The camera sees layer 8 alone, so the plates appear only if their layer name was resolved
    // properly.
    cam->cullingMask(1 << 8);
    // Sorting layer comes before order: red has order 100 and is nearer, but on Background it is
    // drawn first and blue covers it.
    EXPECT_TRUE(Near(Frame()->GetPixel(kWidth / 2, kHeight / 2), Color::blue())) << "Background draws first";
    // A name that is no sorting layer means Default; a layer name that is none is refused.
    roots[0]->GetComponent<MeshRenderer>()->sortingLayerName("Nowhere");
    EXPECT_EQ(roots[0]->GetComponent<MeshRenderer>()->sortingLayerName(), "Default");
    // Both plates are on Default now, so the order decides: red with 100 is drawn after blue,
    // which has no order set, and covers it.
    EXPECT_TRUE(Near(Frame()->GetPixel(kWidth / 2, kHeight / 2), Color::red()));
    // The layer name is checked while parsing, so the error comes before anything is instantiated.
    EXPECT_THROW(Template::Parse(R"({"roots": [{"layer": "Nowhere"}]})", "x.json"), TemplateError);

    // The next app's names replace these.
    AppManifest::SetCurrent(AppManifest::Parse(R"({"id": "b", "layers": {"Water2": 9}})"));
    // A name known only to the previous manifest is now unknown, which NameToLayer reports as -1.
    EXPECT_EQ(Layers::NameToLayer("Role"), -1);
    EXPECT_EQ(Layers::NameToLayer("Water2"), 9);
    // The second manifest lists no sorting layers, which leaves Default alone rather than the
    // earlier three.
    EXPECT_EQ(SortingLayer::layers(), std::vector<std::string>{"Default"});
}

} // namespace GraphicsTest
