/*
 * Loads JSON templates, instantiates and clones them, and checks the scene trees, stored fields
 * and references that result, along with the error text for malformed input. Data runs from a JSON
 * string through Template::Parse or Template::Load to a Template, and from there through
 * Instantiate or OpenScene into live objects, while Clone goes straight from one live tree to
 * another. The order of events is read from Journal(), the shared list that Unit writes to in
 * OnCreate, so it must be empty before the step being measured. The fixture's in-memory assets
 * answer the "$asset" names.
 */
#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/time.h"
#include "template_probe.h"

#include <gtest/gtest.h>

using namespace Engine;
using namespace TemplateProbe;

namespace {

struct Templates : ::testing::Test {
    Ref<Scene> scene;
    MemoryAssets assets;
    // A new fixture object is built for each test, but the journal is a function-level static, so
    // lines from an earlier test would still be there if it were not cleared here. The clock is
    // stepped by a fixed 0.1 so that no result hangs on real time.
    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0.1f);
        scene = SceneManager::CreateScene("Test");
        Journal().clear();
    }
    // Puts back what SetUp changed outside the fixture: the terminal log is switched on again
    // last, after the assets and the frame loop are gone.
    void TearDown() override {
        assets.Clear();
        FrameLoop::Shutdown();
        Log::SetTerminal(true);
    }
    Ref<Unit> UnitOf(const Ref<SceneObject>& o) { return o->GetComponent<Unit>(); }
};

// One tree that uses every kind of stored field. The references point both ways on purpose:
// bossUnit names minionUnit before that id has been read, and minionUnit names bossUnit back, so
// ids can only be resolved once the whole tree is known. The fields left out, such as the minion's
// "m_hp", are there to show that defaults survive.
constexpr const char* kSquad = R"({
  "name": "Squad",
  "roots": [{
    "$id": "boss", "name": "Boss", "tag": "Enemy", "layer": "UI", "position": [1, 2, 3], "euler": [0, 90, 0],
    "components": [{
      "$type": "TemplateProbe.Unit", "$id": "bossUnit", "label": "boss", "m_hp": 500, "team": "Green",
      "offset": {"x": 1, "z": -1}, "tint": [1, 0, 0, 1], "levels": [1, 2, 3], "stats": {"armor": 2.5},
      "falloff": {"keys": [[0, 1], [2, 0]], "postWrapMode": "Loop"},
      "glow": {"colorKeys": [{"color": [1, 0, 0, 1], "time": 0}, {"color": [0, 0, 1, 1], "time": 1}],
               "alphaKeys": [{"alpha": 0.5, "time": 0}]},
      "weapon": {"$type": "TemplateProbe.Sword", "damage": 4, "length": 2},
      "icon": {"$asset": "ui/skull"},
      "squad": [{"$ref": "minionUnit"}, null],
      "buddy": {"$ref": "minion"},
      "anchor": {"$ref": "minion"},
      "onClick": {"calls": [{"target": {"$ref": "minionUnit"}, "method": "Open"},
                            {"target": {"$ref": "minionUnit"}, "method": "Push", "argument": 7}]},
      "extra": {"any": [1, "two", {"$ref": "minion"}]}
    }],
    "children": [{
      "$id": "minion", "name": "Minion", "active": true, "scale": {"x": 2, "y": 2, "z": 2},
      "components": [{"$type": "TemplateProbe.Unit", "$id": "minionUnit", "label": "minion",
                      "leader": {"$ref": "bossUnit"}, "buddy": {"$ref": "boss"}}]
    }, {
      "name": "Sleeper", "active": false,
      "components": [{"$type": "TemplateProbe.Unit", "label": "sleeper", "$enabled": false}]
    }]
  }]
})";

} // namespace

// The skull has to be in the assets before Parse, which looks up "$asset" names itself and fails
// on one that is absent. Parsing alone must leave the scene and the journal empty; only
// Instantiate makes objects.
TEST_F(Templates, LoadedTemplateIsInertAndInstancesGetEveryKindOfField) {
    auto skull = MakeRef<Bow>();
    assets.AddAsset("ui/skull", skull);
    Ref<Template> t = Template::Parse(kSquad, "squad.json", &assets);
    EXPECT_EQ(scene->rootCount(), 0);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(t->name(), "Squad");
    EXPECT_EQ(t->objectCount(), 3);

    Ref<SceneObject> boss = t->Instantiate();
    // Every field was set, and the references resolved, before the first OnCreate.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"boss:create:loaded:-:Minion", "minion:create:loaded:boss:Boss"}));
    Ref<Unit> b = UnitOf(boss);
    Ref<SceneObject> minion = boss->transform()->GetChild(0)->sceneObject();
    Ref<Unit> m = UnitOf(minion);
    EXPECT_EQ(boss->tag(), "Enemy");
    // The template gives the layer by name, "UI", and it is read back as its index.
    EXPECT_EQ(boss->layer(), 5);
    EXPECT_TRUE(NearlyEqual(boss->transform()->localPosition(), {1, 2, 3}));
    EXPECT_TRUE(NearlyEqual(boss->transform()->localEulerAngles(), {0, 90, 0}));
    EXPECT_TRUE(NearlyEqual(minion->transform()->localScale(), {2, 2, 2}));
    EXPECT_EQ(b->hp, 500);
    EXPECT_EQ(m->hp, 100) << "omitted fields keep their defaults";
    EXPECT_FLOAT_EQ(b->speed, 1.5f);
    EXPECT_EQ(b->team, Team::Green);
    // The JSON gives only x and z, so y stays at the 0 of the default value.
    EXPECT_EQ(b->offset, (Vector3{1, 0, -1}));
    EXPECT_EQ(b->tint, Color::red());
    EXPECT_EQ(b->levels, (std::vector<int>{1, 2, 3}));
    EXPECT_FLOAT_EQ(b->stats.at("armor"), 2.5f);
    // The curve falls from 1 at time 0 to 0 at time 2, so time 1 gives one half. Time 3 lies one
    // past the last key and loops back to time 1, which gives the same value.
    EXPECT_FLOAT_EQ(b->falloff.Evaluate(1), 0.5f);
    EXPECT_FLOAT_EQ(b->falloff.Evaluate(3), 0.5f) << "post wrap loops";
    // Red goes from 1 at time 0 to 0 at time 1, hence one half in the middle. Alpha has a single
    // key, whose 0.5 holds at other times as well.
    EXPECT_FLOAT_EQ(b->glow.Evaluate(0.5f).r, 0.5f);
    EXPECT_FLOAT_EQ(b->glow.Evaluate(0.5f).a, 0.5f);
    // The field is declared as Ref<Weapon>, so the cast proves that "$type" chose the derived
    // class. Its hook then computes reach from the stored fields: damage 4 * 10 + length 2 = 42.
    auto* sword = dynamic_cast<Sword*>(b->weapon.Get());
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->reach, 42) << "the sub-asset's after-load hook ran";
    EXPECT_EQ(b->icon.Get(), skull.Get());
    EXPECT_EQ(b->squad, (std::vector<Ref<Unit>>{m, nullptr}));
    EXPECT_EQ(b->buddy, minion);
    EXPECT_EQ(b->anchor, minion->transform()) << "an object's reference where a component is wanted";
    EXPECT_EQ(m->leader, b);
    EXPECT_EQ(m->buddy, boss);
    // References are resolved inside untyped values too: element 2 of the list is the object
    // itself, not a map holding "$ref".
    EXPECT_EQ(b->extra.Find("any")->AsList()[2].AsObject().Get(), minion.Get());
    // Invoke returns how many calls ran. Open raises the counter to 1, and Push adds its stored 7
    // to the default 100, which gives 107.
    EXPECT_EQ(b->onClick.Invoke(), 2);
    EXPECT_EQ(m->opened, 1);
    EXPECT_EQ(m->hp, 107);
    // The sleeper left no line in the journal above because its object is inactive. A disabled
    // component alone does not hold OnCreate back, as the clone test shows with its disabled
    // child.
    Ref<SceneObject> sleeper = boss->transform()->GetChild(1)->sceneObject();
    EXPECT_FALSE(sleeper->activeSelf());
    EXPECT_FALSE(UnitOf(sleeper)->enabled());

    // A second instance refers into its own tree and shares the sub-asset.
    Ref<SceneObject> boss2 = t->Instantiate(boss->transform());
    // The new tree hangs below the first boss, yet its ids must lead to its own minion and not to
    // the one already there. The weapon is the exception: it belongs to the template, so a change
    // made through one instance shows in the other.
    EXPECT_EQ(boss2->transform()->parent(), boss->transform());
    Ref<Unit> b2 = UnitOf(boss2);
    EXPECT_NE(b2->squad[0], m);
    EXPECT_EQ(b2->squad[0]->leader, b2);
    EXPECT_EQ(b2->weapon, b->weapon);
}

// Builds a tree with one reference up, one down, one inside a call list and one to an object
// outside, so that each way of remapping is seen in a single clone.
TEST_F(Templates, CloningRemapsInsideTheTreeAndKeepsOutsideReferences) {
    auto outsider = SceneObject::Create("Outsider");
    auto root = SceneObject::Create("Root");
    auto child = SceneObject::Create("Child");
    child->transform()->SetParent(root->transform(), false);
    child->transform()->localPosition({0, 5, 0});
    auto ru = root->AddComponent<Unit>();
    auto cu = child->AddComponent<Unit>();
    ru->label = "root";
    cu->label = "child";
    cu->leader = ru;
    cu->buddy = outsider;
    ru->squad = {cu};
    ru->onClick.Add(cu, "Push", Value(3));
    cu->enabled(false);
    // Adding the components has already written create lines for the originals. They are dropped
    // here so that the next comparison sees the clone's lines only.
    Journal().clear();

    Ref<SceneObject> copy = Template::Clone(root);
    EXPECT_EQ(copy->name(), "Root");
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"root:create:loaded:-:-", "child:create:loaded:root:Outsider"}))
        << "the fields were set and the references remapped first";
    Ref<Unit> ru2 = UnitOf(copy);
    Ref<SceneObject> child2 = copy->transform()->GetChild(0)->sceneObject();
    Ref<Unit> cu2 = child2->GetComponent<Unit>();
    EXPECT_NE(child2, child);
    EXPECT_EQ(child2->transform()->localPosition(), (Vector3{0, 5, 0}));
    EXPECT_EQ(cu2->leader, ru2);
    EXPECT_EQ(cu2->buddy, outsider);
    EXPECT_EQ(ru2->squad, (std::vector<Ref<Unit>>{cu2}));
    // The copy keeps the disabled state, and it was still created: its line is in the journal
    // above.
    EXPECT_FALSE(cu2->enabled());
    // The stored argument 3 must reach the copied child, 100 + 3 = 103, while the original child
    // stays at 100. A call list that still pointed at the old tree would swap the two numbers.
    ru2->onClick.Invoke();
    EXPECT_EQ(cu2->hp, 103) << "the call list inside a record was remapped";
    EXPECT_EQ(cu->hp, 100);

    // A component that the table cannot make refuses the clone before anything is made.
    child->AddComponent<Unbound>();
    // Counted after Unbound was added and before the attempt, so an equal count afterwards means
    // that the refused clone left no partial root behind.
    const int before = scene->rootCount();
    EXPECT_THROW(Template::Clone(root), NotSupportedError);
    EXPECT_EQ(scene->rootCount(), before);
}

// Level names Armory as an icon, so both texts must be registered before Load follows that name.
TEST_F(Templates, SceneFilesAndDataAssets) {
    assets.AddText("Level", R"({"name": "Level1", "roots": [{"name": "A"}, {"name": "B", "components": [
        {"$type": "TemplateProbe.Unit", "icon": {"$asset": "Armory"}}]}]})");
    assets.AddText("Armory", R"({"$type": "TemplateProbe.Armory", "m_title": "north",
        "weapons": [{"$type": "TemplateProbe.Sword", "damage": 2}, {"$type": "TemplateProbe.Bow", "arrows": 12}, null],
        "prices": {"sword": 10}})");
    // Opening with false replaces the current scene: the new one becomes active and the fixture's
    // own scene is no longer loaded.
    Ref<Scene> level = Template::Load("Level", assets)->OpenScene(false);
    EXPECT_EQ(level->name(), "Level1");
    EXPECT_EQ(SceneManager::GetActiveScene(), level);
    EXPECT_FALSE(scene->isLoaded());
    ASSERT_EQ(level->rootCount(), 2);
    auto armory = dynamic_cast<Armory*>(UnitOf(level->GetRootObjects()[1])->icon.Get());
    ASSERT_NE(armory, nullptr);
    EXPECT_EQ(armory->title, "north");
    ASSERT_EQ(armory->weapons.size(), 3u);
    EXPECT_EQ(armory->weapons[0]->Kind(), "sword");
    // The JSON leaves out length, so its default of 1 counts: 2 * 10 + 1 = 21.
    EXPECT_EQ(static_cast<Sword*>(armory->weapons[0].Get())->reach, 21);
    EXPECT_EQ(static_cast<Bow*>(armory->weapons[1].Get())->arrows, 12);
    EXPECT_EQ(armory->weapons[2], nullptr);
    EXPECT_EQ(armory->prices.at("sword"), 10);
    // Asking again by name must give the very object that the unit's icon holds, not a second copy
    // parsed from the same text.
    EXPECT_EQ(assets.FindAsset("Armory", nullptr).Get(), armory) << "loaded once";
}

// The asset Self names itself as an icon, which lets one case below check that a cycle ends in an
// error and not in endless loading.
TEST_F(Templates, MalformedTemplatesNameTheFileAndThePathOfTheField) {
    assets.AddText(
        "Self",
        R"({"roots": [{"components": [{"$type": "TemplateProbe.Unit", "icon": {"$asset": "Self"}}]}]})");
    // Wraps the given fields in a complete template with one object "o" and one unit "u". Those
    // two ids are what the wrong-type reference cases point at.
    auto unit = [](const std::string& fields) {
        return R"({"roots": [{"$id": "o", "components": [{"$type": "TemplateProbe.Unit", "$id": "u")" +
               (fields.empty() ? "" : ", " + fields) + "}]}]}";
    };
    // Each pair holds a template text and a piece of the message it must cause. The piece may
    // start in the middle of a path. Fields go by their stored names, so "hp" is refused although
    // the member is called that, because Unit stores it as "m_hp".
    const std::pair<std::string, std::string> cases[] = {
        {"{", "t.json: "},
        {"[]", "t.json: a template is a JSON object"},
        {R"({"roots": []})", "t.json: roots: a list of one or more objects"},
        {R"({"roots": [{"nam": "x"}]})", "t.json: roots[0].nam: an object has no 'nam'"},
        {R"({"roots": [{"layer": 40}]})", "roots[0].layer: a layer is 0 to 31"},
        {R"({"roots": [{"position": [1, "a"]}]})", "roots[0].position[1]: number expected, got string"},
        {R"({"roots": [{"children": [{"components": [{"$type": "Nope"}]}]}]})",
         "roots[0].children[0].components[0].$type: no bound type is named 'Nope'"},
        {R"({"roots": [{"components": [{"$type": "TemplateProbe.Weapon"}]}]})", "is not a component class"},
        {R"({"roots": [{"components": [{"$type": "Engine.Transform"}]}]})", "has its transform already"},
        {R"({"roots": [{"$id": "a"}, {"$id": "a"}]})", "roots[1].$id: the id 'a' is used twice"},
        {unit(R"("hp": 1)"), "components[0].hp: TemplateProbe.Unit stores no field 'hp'"},
        {unit(R"("unstored": 1)"), "stores no field 'unstored'"},
        {unit(R"("m_hp": "x")"), "components[0].m_hp: integer expected, got string"},
        {unit(R"("m_hp": 1e12)"), "m_hp: 1000000000000 is out of the range of int32"},
        {unit(R"("team": "Purple")"),
         "team: TemplateProbe.Team has no item 'Purple' (it has Red, Blue, Green)"},
        {unit(R"("offset": {"w": 1})"), "offset.w: Engine.Vector3 has no field 'w'"},
        {unit(R"("offset": [1, 2, 3, 4])"), "offset: Engine.Vector3 has 3 fields, not 4"},
        {unit(R"("falloff": {"keys": [[0, "x"]]})"), "falloff.keys[0][1]: number expected"},
        {unit(R"("leader": {"$ref": "nobody"})"), "leader: no object or component has the id 'nobody'"},
        {unit(R"("anchor": {"$ref": "u"})"), "anchor: 'u' is a TemplateProbe.Unit, not a Engine.Transform"},
        {unit(R"("buddy": {"$ref": "u"})"), "buddy: 'u' is a TemplateProbe.Unit, not a Engine.SceneObject"},
        {unit(R"("weapon": {"$type": "TemplateProbe.Armory"})"),
         "weapon.$type: TemplateProbe.Armory is not a TemplateProbe.Weapon"},
        {unit(R"("weapon": {"$type": "TemplateProbe.Sword", "leader": 1})"),
         "weapon.leader: TemplateProbe.Sword stores no field"},
        {unit(R"("icon": {"$asset": "missing"})"), "icon: there is no asset 'missing'"},
        {unit(R"("icon": {"$asset": "Self"})"),
         "Self: roots[0].components[0].icon: the asset 'Self' could not be loaded"},
        {unit(R"("icon": 3)"), "icon: Engine.Object expected"},
        {unit(R"("onClick": {"calls": [{"target": 1}]})"), "onClick.calls[0].target: Engine.Object expected"},
        {unit(R"("weapon": {"$type": "TemplateProbe.Bow", "arrows": {"$ref": "o"}})"),
         "weapon.arrows: integer expected"},
    };
    for (const auto& [text, expected] : cases) {
        try {
            Template::Parse(text, "t.json", &assets);
            // Reached only when Parse did not throw. It records a failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << text;
        } catch (const TemplateError& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos)
                << e.what() << "\nfor " << text;
            // An error inside an asset that the template names is that asset's.
            EXPECT_EQ(e.File(), expected.starts_with("Self") ? "Self" : "t.json");
        }
    }
    // None of the failed parses may have left an object in the scene.
    EXPECT_EQ(scene->rootCount(), 0);
}

TEST_F(Templates, StoredCallsWithoutAnArgumentGetTheEventsValueWhereTheMethodNeedsOne) {
    auto o = SceneObject::Create("Target");
    auto u = o->AddComponent<Unit>();
    PersistentCalls calls;
    calls.Add(u, "Hit");            // Hit(damage): takes the event's value
    calls.Add(u, "Open");           // Open(): called without it
    calls.Add(u, "Push", Value(2)); // a stored argument wins
    EXPECT_EQ(calls.Invoke(Value(7)), 3);
    // Hit takes the event's 7 and Push keeps its stored 2, so 100 becomes 95. The second Invoke
    // carries no value, skips Hit and adds 2 once more, which gives 97.
    EXPECT_EQ(u->hp, 100 - 7 + 2);
    EXPECT_EQ(u->opened, 1);
    calls.Invoke(); // an event without a value: Hit cannot be called, the others still run
    EXPECT_EQ(u->hp, 100 - 7 + 2 + 2);
    EXPECT_EQ(u->opened, 2);
}
