// Every stored field of every engine component survives a clone. The test knows no component:
// it walks the type table, gives each stored field of a live component a value that differs
// from a new component's, clones the object and reads the copy back. References that point into
// the cloned tree must point into the copy; assets stay shared.
//
// A field that no automatic value can move away from its default (a setter that clamps, a value
// that has to be of one kind) gets its value from the table below.
#include "ui_fixture.h"

#include "engine/assets/template.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/sprite.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_mixer.h"
#include "engine/reflect/type_info.h"
#include "engine/reflect/value_call.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"

#include <functional>
#include <map>

using namespace Engine;
using Reflect::Kind;
using Reflect::Property;
using Reflect::TypeInfo;
using Reflect::TypeRef;

namespace {

/// Equal values; records field by field (a Value compares records by identity).
bool Same(const Value& a, const Value& b) {
    // Records are opened up when both sides are records; a record against any other kind falls
    // through to the plain comparison at the end.
    if (a.GetKind() == Value::Kind::Struct && b.GetKind() == Value::Kind::Struct) {
        const TypeInfo* s = a.StructType();
        // The loop below reads both sides through one property list, so records of different types
        // have to be ruled out first.
        if (s != b.StructType()) return false;
        for (const Property& p : s->Properties()) {
            // Statics belong to the type rather than to the record, and properties not flagged as
            // fields are passed over, so a difference in either does not count.
            if ((p.flags & Reflect::kStatic) || !(p.flags & Reflect::kField)) continue;
            // GetMember wants a mutable pointer, hence the casts; this function itself writes
            // nothing. The recursion applies the same rules to nested records and lists.
            if (!Same(Reflect::GetMember(s, const_cast<void*>(a.StructData()), p.name),
                      Reflect::GetMember(s, const_cast<void*>(b.StructData()), p.name)))
                return false;
        }
        return true;
    }
    if (a.GetKind() == Value::Kind::List && b.GetKind() == Value::Kind::List) {
        // The loop indexes b with the range of a, so the sizes must agree before it starts.
        if (a.AsList().size() != b.AsList().size()) return false;
        for (std::size_t i = 0; i < a.AsList().size(); ++i)
            if (!Same(a.AsList()[i], b.AsList()[i])) return false;
        return true;
    }
    return a == b;
}

// Compares values by position and never looks at the keys, so both maps must come from GetStored
// for the same class, as they do in the clone test.
bool SameMap(const Value::Map& a, const Value::Map& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!Same(a[i].second, b[i].second)) return false;
    return true;
}

/// Values for fields that the automatic variation cannot move off their defaults, by class and
/// field ("Engine.Text.fontSize") or by field alone.
std::function<Value()> Chosen(const std::string& type, const std::string& field) {
    // The table holds functions, not finished values, so a side effect such as adding the sorting
    // layer happens when the field is reached and not when the table is built.
    static const std::map<std::string, std::function<Value()>> table = {
        // Only sorting layers that exist can be named.
        {"sortingLayerName",
         [] {
             SortingLayer::Add("Stored");
             return Value("Stored");
         }},
    };
    // The class-qualified key goes first, so an entry for "Engine.Text.fontSize" would win over
    // one for plain "fontSize".
    auto it = table.find(type + "." + field);
    if (it == table.end()) it = table.find(field);
    // An empty function means that there is no entry; the caller tests for that and falls back to
    // Vary.
    return it == table.end() ? nullptr : it->second;
}

class StoredFields : public UiTesting::UiFixture {
protected:
    // The tree that gets cloned. Target hangs scene objects and components below it, so they are
    // cloned along with it and Pair can map them to their copies.
    Ref<SceneObject> root;
    std::vector<Ref<Object>> assets; // kept while the test runs

    /// A component class that can be made and is a t (t itself when it can be made).
    static const TypeInfo* Concrete(const TypeInfo* t) {
        // A class without create cannot be instantiated. The first class in registry order that
        // derives from it, can be made and has an "Engine." name then takes its place.
        if (t->create) return t;
        for (const TypeInfo* c : Reflect::Registry::All())
            if (c->kind == Reflect::TypeKind::Class && c->create && c->IsA(t) &&
                std::string_view(c->fullName).starts_with("Engine."))
                return c;
        return nullptr;
    }

    /// An object of class t for a reference: inside the tree for scene objects and components,
    /// a new asset otherwise.
    Ref<Object> Target(const TypeInfo* t, const std::string& where) {
        // Made up front because three of the four kinds of target need it: the object itself, its
        // transform or a component on it. For an asset it is removed again further down.
        Ref<SceneObject> child = SceneObject::CreateChild("Target", root->transform());
        if (t == Reflect::TypeOf<Object>() || t == Reflect::TypeOf<SceneObject>()) return child;
        if (t->IsA(Reflect::TypeOf<Component>())) {
            if (t->IsA(Reflect::TypeOf<Transform>())) {
                // The child already has a transform, so a plain Transform reference takes that
                // one; a derived transform class has to be added.
                if (t == Reflect::TypeOf<Transform>()) return child->transform();
                return child->AddComponent(t);
            }
            const TypeInfo* c = Concrete(t);
            if (!c) ADD_FAILURE() << where << ": no class of the table makes a " << t->fullName;
            return c ? Ref<Object>(child->AddComponent(c)) : nullptr;
        }
        // An asset lives outside the tree, so the unused child must go before the clone is made.
        SceneObject::DestroyImmediate(child);
        Ref<Object> asset;
        auto texture = [] { return MakeRef<Texture2D>(4, 4); };
        // This exact match has to stand before the wider Texture branch, which would answer with a
        // Texture2D.
        if (t == Reflect::TypeOf<RenderTexture>())
            asset = MakeRef<RenderTexture>(16, 16, 0);
        else if (t->IsA(Reflect::TypeOf<Texture>()))
            asset = texture();
        else if (t == Reflect::TypeOf<Sprite>())
            asset = Sprite::Create(texture(), Rect{0, 0, 4, 4}, {0.5f, 0.5f});
        else if (t == Reflect::TypeOf<Font>())
            asset = Font::CreateDynamicFontFromOSFont("DejaVu Sans", 20);
        else if (t == Reflect::TypeOf<Material>())
            asset = MakeRef<Material>(*Graphic::defaultGraphicMaterial());
        else if (t == Reflect::TypeOf<Mesh>())
            asset = MakeRef<Mesh>();
        else if (t == Reflect::TypeOf<AudioClip>())
            asset = AudioClip::Create("beep", {8000, 1, std::vector<std::int16_t>(800, 1000)});
        else if (t == Reflect::TypeOf<AudioMixerGroup>()) {
            Ref<AudioMixer> mixer = AudioMixer::Create("Mixer");
            // The mixer is kept as well as the group, so the group's owner stays alive as long as
            // the group is in use.
            assets.push_back(mixer);
            asset = mixer->AddGroup(mixer->master(), "Music");
        } else if (std::string_view(t->fullName) == "Engine.RuntimeAnimatorController") {
            asset = Ref<Object>(
                static_cast<Object*>(Reflect::Registry::Find("Engine.AnimatorController")->create()));
        } else if (t->create)
            asset = Ref<Object>(static_cast<Object*>(t->create()));
        else
            ADD_FAILURE() << where << ": the test cannot make a " << t->fullName << " (add it to Target)";
        assets.push_back(asset);
        return asset;
    }

    /// A value of type t that differs from v; step picks another when the first one did not take.
    Value Vary(const Value& v, const TypeRef& t, int step, const std::string& where) {
        // Later steps change direction or distance to get past clamping setters. A float limited
        // to 0..1 with default 1 ignores 1.25 in step 0 but takes 0.75 in step 1.
        const float delta = step == 0 ? 0.25f : step == 1 ? -0.25f : 0.5f;
        switch (t.kind) {
        case Kind::Bool:
            return Value(!(v.IsNone() ? false : v.AsBool()));
        case Kind::Int:
            // A default of 5 is tried as 8, then 4, then 6.
            return Value(v.AsInt() + (step == 0 ? 3 : step == 1 ? -1 : 1));
        case Kind::Float:
            return Value((v.IsNone() ? 0.0f : v.AsFloat()) + delta);
        case Kind::Char:
            return Value(std::string("k"));
        case Kind::String:
            return Value((v.IsNone() ? std::string() : v.AsString()) + (step == 0 ? "stored" : "again"));
        case Kind::Enum: {
            const TypeInfo* e = t.type();
            const auto items = e->Items();
            // Takes a following item and wraps around at the end. With three items and the last
            // one current, step 0 gives index 0, step 1 gives index 1, and step 2 comes back to
            // index 2.
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i].value == v.AsInt()) return Value(items[(i + 1 + step) % items.size()].value);
            // Reached when the current value matches no item.
            return Value(items.front().value);
        }
        case Kind::Struct: {
            Value out = v;
            const TypeInfo* s = out.StructType();
            for (const Property& p : s->Properties()) {
                // A field without a setter cannot be varied and keeps its value; Expected skips
                // the same fields.
                if ((p.flags & Reflect::kStatic) || !(p.flags & Reflect::kField) || !p.set) continue;
                Value field = Reflect::GetMember(s, out.StructData(), p.name);
                Reflect::SetMember(s, out.StructData(), p.name,
                                   Vary(field, *p.type, step, where + "." + p.name));
            }
            return out;
        }
        case Kind::List: {
            // The existing elements stay and one is appended, so the list differs from its default
            // in length whatever the new element holds.
            Value::List list = v.IsNone() ? Value::List{} : v.AsList();
            Value element;
            // The record case of Vary asks the value for its type, which an empty Value cannot
            // tell, so a record element has to be constructed first.
            if (t.element->kind == Kind::Struct) element = Reflect::Construct(t.element->type(), {});
            list.push_back(Vary(element, *t.element, step, where + "[]"));
            return Value(std::move(list));
        }
        case Kind::Object:
            // The old value plays no part: a fresh target differs by identity. A repeated step
            // makes another target, and earlier children stay in the tree and are cloned too.
            return Value(Target(t.type(), where));
        case Kind::Any:
            return Value(step == 0 ? 7 : 8);
        default:
            // Handing back v unchanged also leaves the field at its default, so the caller reports
            // it a second time under its key.
            ADD_FAILURE() << where << ": a stored " << Reflect::Describe(t) << " is not varied by this test";
            return v;
        }
    }

    /// The objects of the source tree and their copies, by place.
    static void Pair(SceneObject* from, SceneObject* to, std::map<const Object*, const Object*>& map) {
        map[from] = to;
        const auto& a = from->Components();
        const auto& b = to->Components();
        // Stops at the shorter list, so a component absent from the copy stays unpaired instead of
        // being read out of range.
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) map[a[i].Get()] = b[i].Get();
        const auto& ca = from->RawTransform()->Children();
        const auto& cb = to->RawTransform()->Children();
        // A failed assertion returns from this call alone; callers further up go on with their
        // other children.
        ASSERT_EQ(ca.size(), cb.size()) << from->name();
        for (std::size_t i = 0; i < ca.size(); ++i) Pair(ca[i]->Owner(), cb[i]->Owner(), map);
    }

    /// v with the objects of the source tree replaced by their copies.
    static Value Expected(const Value& v, const std::map<const Object*, const Object*>& map) {
        switch (v.GetKind()) {
        case Value::Kind::Object: {
            auto it = map.find(v.AsObject().Get());
            // An object that is not in the map lies outside the cloned tree, such as a texture,
            // and the copy must refer to that same object.
            return it == map.end() ? v : Value(Ref<Object>(const_cast<Object*>(it->second)));
        }
        case Value::Kind::List: {
            Value::List out;
            for (const Value& e : v.AsList()) out.push_back(Expected(e, map));
            return Value(std::move(out));
        }
        case Value::Kind::Struct: {
            Value out = v;
            const TypeInfo* s = out.StructType();
            for (const Property& p : s->Properties()) {
                if ((p.flags & Reflect::kStatic) || !(p.flags & Reflect::kField) || !p.set) continue;
                Reflect::SetMember(s, out.StructData(), p.name,
                                   Expected(Reflect::GetMember(s, out.StructData(), p.name), map));
            }
            return out;
        }
        default:
            return v;
        }
    }
};

TEST_F(StoredFields, EveryStoredFieldOfEveryEngineComponentSurvivesAClone) {
    MakeCanvas();
    int classes = 0, fields = 0;
    for (const TypeInfo* type : Reflect::Registry::All()) {
        if (type->kind != Reflect::TypeKind::Class || !type->create ||
            !type->IsA(Reflect::TypeOf<Component>()) ||
            !std::string_view(type->fullName).starts_with("Engine."))
            continue;
        // This instance is attached to no scene object and serves just to read the defaults.
        const Ref<Component> fresh(static_cast<Component*>(static_cast<Object*>(type->create())));
        Value::Map defaults = Reflect::GetStored(type, fresh.Get());
        // Classes that store nothing are left out of the class count too.
        if (defaults.empty()) continue;
        ++classes;
        root = SceneObject::Create(std::string("Root ") + type->name);
        Ref<Component> c = root->AddComponent(type);
        ASSERT_TRUE(c) << type->fullName;
        // All fields are set on the same component, one after the other, so later ones meet a
        // component that has already been changed.
        for (auto& [name, initial] : defaults) {
            const std::string key = std::string(type->fullName) + "." + name.AsString();
            const Property* p = type->FindStored(name.AsString());
            bool moved = false;
            for (int step = 0; step < 3 && !moved; ++step) {
                const auto chosen = Chosen(type->fullName, name.AsString());
                // Vary does not run when a chosen value exists, so no needless target is added to
                // the tree.
                Value v = chosen ? chosen() : Vary(initial, *p->type, step, key);
                try {
                    Reflect::SetStored(type, c.Get(), name.AsString(), v);
                } catch (const Error& e) {
                    // A setter that throws ends the attempts for this field, and moved stays
                    // false, so the expectation below fails as well.
                    ADD_FAILURE() << key << ": " << e.Message();
                    break;
                }
                // Once an earlier field has moved, the map as a whole differs from the defaults
                // anyway, so it is the second test that shows whether this field took its value.
                moved = !SameMap(Reflect::GetStored(type, c.Get()), defaults) &&
                        !Same(Reflect::GetMember(type, c.Get(), p->name), initial);
            }
            EXPECT_TRUE(moved) << key << " keeps its default whatever is set: give it a value in Chosen";
            ++fields;
        }
        // Read after the last setter has run, because one setter may alter another field; the
        // clone is held to this final state and not to the values passed in.
        const Value::Map source = Reflect::GetStored(type, c.Get());
        Ref<SceneObject> copy = Template::Clone(root);
        std::map<const Object*, const Object*> map;
        Pair(root.Get(), copy.Get(), map);
        Ref<Component> twin = copy->GetComponent(type);
        ASSERT_TRUE(twin) << type->fullName;
        const Value::Map cloned = Reflect::GetStored(type, twin.Get());
        // Source and clone are compared by index, so equal sizes are required before the loop.
        ASSERT_EQ(cloned.size(), source.size());
        for (std::size_t i = 0; i < source.size(); ++i)
            EXPECT_TRUE(Same(cloned[i].second, Expected(source[i].second, map)))
                << type->fullName << "." << source[i].first.AsString() << " differs in the clone";
        // The loop steps no frames, so both trees are removed on the spot and do not pile up from
        // class to class.
        SceneObject::DestroyImmediate(copy);
        SceneObject::DestroyImmediate(root);
    }
    // The UI toolkit alone stores this much; a class that lost its annotations shows here.
    EXPECT_GE(classes, 25);
    EXPECT_GE(fields, 120);
}

} // namespace

namespace {

// A malformed screen names its file and the path of the field that is wrong.
TEST_F(StoredFields, AMalformedScreenNamesItsFileAndFieldPath) {
    // The error is matched as a part of the message. The onClick case gives the path alone and
    // leaves the wording after it open.
    const struct {
        const char* components;
        const char* error;
    } cases[] = {
        {R"({"$type": "Engine.Image", "fillMethod": "Diagonal"})",
         "screen.json: roots[0].children[0].components[0].fillMethod: Engine.Image.FillMethod has no item "
         "'Diagonal'"},
        {R"({"$type": "Engine.RectTransform", "sizeDelta": [1, "wide"]})",
         "screen.json: roots[0].children[0].components[0].sizeDelta[1]: number expected, got string"},
        {R"({"$type": "Engine.Button", "onClick": {"calls": [{"target": {"$ref": "nobody"}, "method": "Go"}]}})",
         "screen.json: roots[0].children[0].components[0].onClick.calls[0].target"},
        {R"({"$type": "Engine.Text", "fontSize": "big"})",
         "screen.json: roots[0].children[0].components[0].fontSize: integer expected, got string"},
    };
    for (const auto& c : cases) {
        // The wrapper puts the component at roots[0].children[0].components[0], which is why the
        // expected paths start that way.
        const std::string json =
            std::string(R"({"roots": [{"name": "Screen", "children": [{"components": [)") + c.components +
            "]}]}]}";
        try {
            Template::Parse(json, "screen.json");
            ADD_FAILURE() << "accepted: " << c.components;
        } catch (const TemplateError& e) {
            // An exception of another type is not caught here and fails the test through the
            // framework.
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

} // namespace
