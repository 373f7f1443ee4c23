/*
 * Exercises the reflection layer on the Probe types, from looking up type records to using objects
 * through them. The first cases check what the registry says about types and overloads. The later
 * ones construct, call, read and write by name, convert records and callbacks, and clone through
 * stored fields. Errors are part of the contract, so each kind of misuse is tied to its own
 * exception type.
 */
#include "engine/reflect/marshal.h"
#include "engine/reflect/value_call.h"
#include "fixture.h"

#include <gtest/gtest.h>

using namespace Engine;
using namespace Engine::Reflect;

namespace {
const TypeInfo* FixtureType() {
    return Registry::Find("Probe.Fixture");
}
} // namespace

TEST(TypeTable, FindsTypesByFullNameAndCppTypeWithTheirShape) {
    const TypeInfo* t = FixtureType();
    ASSERT_NE(t, nullptr);
    // Lookup by name and by C++ type must give the same record, so that records can be compared by
    // address.
    EXPECT_EQ(t, TypeOf<Probe::Fixture>());
    EXPECT_EQ(t->kind, TypeKind::Class);
    EXPECT_EQ(t->Base(), Registry::Find("Probe.Base"));
    EXPECT_TRUE(t->IsA(TypeOf<Object>()));
    EXPECT_EQ(Registry::Find("Probe.Fixture.Size")->kind, TypeKind::Enum);
    // A nested type is registered under its outer type's dotted name and links back to that type.
    EXPECT_EQ(Registry::Find("Probe.Fixture.Size")->outer(), t);
    EXPECT_EQ(Registry::Find("Probe.Vec2")->kind, TypeKind::Struct);
    // FixtureTools has only static functions, which makes its kind Static although it is declared
    // as a struct.
    EXPECT_EQ(Registry::Find("Probe.FixtureTools")->kind, TypeKind::Static);
    const TypeInfo* mode = Registry::Find("Probe.Mode");
    ASSERT_EQ(mode->itemCount, 3);
    EXPECT_STREQ(mode->items[2].name, "Auto");
    EXPECT_EQ(mode->items[2].value, 5);
    // The trailing underscore is C++'s alone.
    EXPECT_NE(t->FindProperty("end"), nullptr);
    EXPECT_EQ(t->FindProperty("end_"), nullptr);
    EXPECT_EQ(t->FindMethod("Hidden"), nullptr);
    // Up the base chain, and the extension made for it.
    EXPECT_NE(t->FindProperty("baseValue"), nullptr);
    ASSERT_NE(t->FindMethod("Plus"), nullptr);
    EXPECT_TRUE(t->FindMethod("Plus")->flags & kExtension);
}

TEST(TypeTable, FindsOverloadsByParameterTypesUpTheBaseChain) {
    const TypeRef* one[] = {TypeRefOf<std::string>()};
    const Overload* o = Registry::FindMethod(FixtureType(), "Pick", one);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->signature, "Pick(string)");
    EXPECT_EQ(Registry::FindMethod(FixtureType(), "Who", {}), Registry::FindMethod(FixtureType(), "Who", {}));
    // Pick takes int or string; a double must not be narrowed to find a match.
    const TypeRef* wrong[] = {TypeRefOf<double>()};
    EXPECT_EQ(Registry::FindMethod(FixtureType(), "Pick", wrong), nullptr);
}

TEST(ValueCalls, ConstructCallGetAndSetByName) {
    const TypeInfo* t = FixtureType();
    Value made = Construct(t, std::vector<Value>{Value("ann"), Value(4)});
    // A raw pointer into the object that made holds, so it is valid only while made lives.
    auto* f = static_cast<Probe::Fixture*>(made.AsObject().Get());
    EXPECT_EQ(f->Name(), "ann");
    EXPECT_EQ(GetMember(t, f, "Id").AsInt(), 4);
    SetMember(t, f, "Id", 9);
    EXPECT_EQ(f->Id(), 9);
    EXPECT_EQ(CallMember(t, f, "Sum", std::vector<Value>{Value(1)}).AsInt(), 111);
    // The id was set to 9 above, so the extension returns 9 + 1.
    EXPECT_EQ(CallMember(t, f, "Plus", std::vector<Value>{Value(1)}).AsInt(), 10);
    Value both = CallMember(t, f, "Both", std::vector<Value>{Value(3)});
    ASSERT_EQ(both.AsList().size(), 2u);
    EXPECT_EQ(both.AsList()[1].AsString(), "3");
    // Only the key is passed. The return value comes first in the list and the out parameter
    // follows as element 1.
    Value tried = CallMember(t, f, "TryGet", std::vector<Value>{Value(1)});
    EXPECT_EQ(tried.AsList()[1].AsString(), "one");
    EXPECT_THROW(SetMember(t, f, "Name", "x"), StateError);
    EXPECT_THROW(GetMember(t, f, "nothing"), KeyError);
    EXPECT_THROW(CallMember(t, f, "Sum", std::vector<Value>{Value("x")}), ArgumentMismatch);
    f->Destroy();
    // The memory is still held by made, so the pointer can be passed and the destroyed mark is
    // what raises the error.
    EXPECT_THROW(GetMember(t, f, "Id"), NullError);
}

TEST(ValueCalls, RecordsComeFromMapsAndStoredFieldsCloneAnObject) {
    Value cfg = Value::EmptyMap();
    cfg.Set("name", "ann");
    cfg.Set("level", 3);
    cfg.Set("tags", Value(Value::List{Value("a"), Value("b")}));
    // An enum is accepted as its number; 1 is On.
    cfg.Set("mode", 1);
    cfg.Set("unknown", true); // a table may carry more than the record
    auto c = Marshal<Probe::Config>::From(cfg);
    EXPECT_EQ(c.name, "ann");
    EXPECT_EQ(c.level, 3);
    EXPECT_EQ(c.tags.size(), 2u);
    EXPECT_EQ(c.mode, Probe::Mode::On);
    cfg.Set("level", "high");
    EXPECT_THROW(Marshal<Probe::Config>::From(cfg), ConversionError);

    auto f = MakeRef<Probe::Fixture>(5);
    const TypeInfo* t = FixtureType();
    Value pos = Value::EmptyMap();
    pos.Set("x", 1.5);
    // An integer is given for a float member and has to be converted.
    pos.Set("y", 2);
    SetStored(t, f.Get(), "m_title", "boss");
    SetStored(t, f.Get(), "position", pos);
    EXPECT_EQ(f->title, "boss");
    EXPECT_FLOAT_EQ(f->position.y, 2);
    Ref<Object> twin = Clone(f);
    auto* copy = static_cast<Probe::Fixture*>(twin.Get());
    EXPECT_NE(copy, f.Get());
    EXPECT_EQ(copy->title, "boss");
    EXPECT_FLOAT_EQ(copy->position.x, 1.5);
    Value::Map stored = GetStored(t, f.Get());
    // Only the two members marked STORED are listed, in order of declaration; counter, items and
    // the other plain fields are left out.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].first.AsString(), "m_title");
}

TEST(ValueCalls, CallbacksKeepIdentityAcrossConversions) {
    using Cb = Callback<int(int)>;
    Cb adder = Probe::Fixture::Adder(2);
    Value v = Marshal<Cb>::To(adder);
    EXPECT_TRUE(Marshal<Cb>::From(v) == adder); // a native callback comes back as itself
    // The same callback must also work through the dynamic call: 5 + 2 = 7, as the first of a list
    // of results.
    EXPECT_EQ(v.AsFunction()->Invoke(std::vector<Value>{Value(5)}).at(0).AsInt(), 7);
}
