// Components and data assets that the template tests load, instantiate and clone.
#pragma once
#include "engine/assets/persistent_call.h"
#include "engine/assets/template.h"
#include "engine/math/curve.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

#include <map>
#include <string>
#include <vector>

namespace TemplateProbe {

enum class SCRIPT() Team { Red = 0, Blue = 1, Green = 7 };

/// A polymorphic sub-asset: the base, and two kinds.
class SCRIPT() Weapon : public Engine::Object {
public:
    STORED() int damage = 1;
    virtual std::string Kind() const { return "weapon"; }
};
class SCRIPT() Sword final : public Weapon, public Engine::AfterLoad {
public:
    STORED() float length = 1;
    std::string Kind() const override { return "sword"; }
    /// Set by the after-load hook from the stored fields.
    int reach = 0;
    void OnAfterLoad() override { reach = damage * 10 + static_cast<int>(length); }
};
class SCRIPT() Bow final : public Weapon {
public:
    STORED() int arrows = 0;
    std::string Kind() const override { return "bow"; }
};

/// A data asset with lists and maps of sub-assets.
class SCRIPT() Armory final : public Engine::Object {
public:
    STORED() std::vector<Engine::Ref<Weapon>> weapons;
    STORED() std::map<std::string, int> prices;
    STORED("m_title") std::string title = "untitled";
};

/// The journal of what the components saw, in order.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

class SCRIPT() Unit final : public Engine::Component, public Engine::AfterLoad {
public:
    STORED("m_hp") int hp = 100;
    STORED() float speed = 1.5f;
    STORED() std::string label = "unit";
    STORED() Team team = Team::Red;
    STORED() Engine::Vector3 offset {};
    STORED() Engine::Color tint = Engine::Color::white();
    STORED() Engine::AnimationCurve falloff;
    STORED() Engine::Gradient glow;
    STORED() std::vector<int> levels;
    STORED() std::map<std::string, float> stats;
    STORED() Engine::Ref<Engine::SceneObject> buddy;
    STORED() Engine::Ref<Unit> leader;
    STORED() Engine::Ref<Engine::Transform> anchor;
    STORED() Engine::Ref<Weapon> weapon;
    STORED() Engine::Ref<Engine::Object> icon;
    STORED() std::vector<Engine::Ref<Unit>> squad;
    STORED() Engine::PersistentCalls onClick;
    STORED() Engine::Value extra;
    int unstored = 0;

    int opened = 0;
    void Open() { ++opened; }
    void Push(int by) { hp += by; }
    void Hit(int damage) { hp -= damage; }

    bool loaded = false;
    void OnAfterLoad() override { loaded = true; }

protected:
    void OnCreate() override {
        Journal().push_back(label + ":create:" + (loaded ? "loaded" : "raw") + ":" +
                            (leader ? leader->label : std::string("-")) + ":" +
                            (buddy ? buddy->name() : std::string("-")));
    }
    void OnDestroy() override {
        Journal().push_back(label + ":destroy");
        // Components that hold each other would keep each other's memory.
        buddy = nullptr;
        leader = nullptr;
        anchor = nullptr;
        squad.clear();
        onClick.calls.clear();
        extra = {};
    }
};

/// A component that no template can make: its class is not bound.
class Unbound final : public Engine::Component {};

} // namespace TemplateProbe
