// A class that passes every kind of value both ways, for the binding tests of every language.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/type_info.h"
#include "engine/reflect/value.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Probe {

// The values have a gap, so an item's position differs from its value: Auto is at index 2 but has
// the value 5.
enum class SCRIPT() Mode { Off = 0, On = 1, Auto = 5 };

/// A value type with operators: copied by value.
struct SCRIPT() Vec2 {
    float x = 0;
    float y = 0;
    Vec2() = default;
    Vec2(float x, float y)
        : x(x)
        , y(y) {}
    float Length() const;
    void Scale(float by) {
        // Changes the vector in place, unlike operator*, which returns a new one.
        x *= by;
        y *= by;
    }
    std::string ToString() const;
    Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    friend Vec2 operator+(const Vec2& a, const Vec2& b) { return {a.x + b.x, a.y + b.y}; }
    // Compares exactly, without a tolerance, so results of float arithmetic may differ in the last
    // bit and a NaN never equals itself.
    friend bool operator==(const Vec2& a, const Vec2& b) { return a.x == b.x && a.y == b.y; }
};

/// A record that scripts give as a table and templates store.
struct SCRIPT() Config {
    // The name in STORED is the key for stored data only; a script table fills this member under
    // its own name, "name".
    STORED("m_name") std::string name;
    STORED() int level = 1;
    std::vector<std::string> tags;
    Mode mode = Mode::Off;
};

// The base half of the inheritance tests: baseValue and Who must be reachable through the type
// record of Fixture as well.
class SCRIPT() Base : public Engine::Object {
public:
    virtual std::string Who() const { return "base"; }
    int baseValue = 7;
};

// The object type that the binding tests construct, call and clone. Its methods are trivial on
// purpose of the signature: what matters is how each parameter and result type is converted.
// Objects are held through Engine::Ref, as in Make and Self.
class SCRIPT() Fixture final : public Base {
public:
    enum class SCRIPT() Size { Small, Large };
    struct SCRIPT() Inner {
        int a = 0;
    };

    Fixture();
    explicit Fixture(int id);
    // The default lets a single string construct an object, with id 3.
    Fixture(std::string name, int id = 3);
    ~Fixture() override;

    std::string Who() const override { return "fixture"; }

    // Plain values
    float Add(float v) { return total_ += v; }
    static int Twice(int v) { return v * 2; }
    std::int64_t Big(std::int64_t v) { return v + 1; }
    // The sum is computed as int and cut back to eight bits, so 255 gives 0.
    std::uint8_t Byte(std::uint8_t v) { return static_cast<std::uint8_t>(v + 1); }
    double Half(double v) { return v / 2; }
    bool Not(bool v) { return !v; }
    char16_t NextChar(char16_t c) { return static_cast<char16_t>(c + 1); }
    // Off and Auto both become On; only On becomes Off.
    Mode Flip(Mode m) { return m == Mode::On ? Mode::Off : Mode::On; }
    Size Grow(Size s) { return s == Size::Small ? Size::Large : Size::Small; }

    // Overloads, defaults, variadic
    std::string Pick(int v) { return "int"; }
    // Each overload returns a fixed word and ignores its arguments, so the result tells which one
    // was chosen.
    std::string Pick(const std::string& v) { return "string"; }
    std::string Pick(int a, int b) { return "two"; }
    // The defaults differ in magnitude so that the sum shows which were filled in: Sum(1) is 1 +
    // 10 + 100 = 111.
    int Sum(int a, int b = 10, int c = 100) { return a + b + c; }
    int Count(VARIADIC std::vector<int> rest);
    std::string Join(const std::string& sep, VARIADIC std::vector<Engine::Value> rest);

    // By reference: further results
    bool TryGet(int key, std::string& out);
    // Both parameters are read and written, so a binding has to pass them in and also hand them
    // back as results.
    void Swap(int& a, int& b) { std::swap(a, b); }

    // Optional, bytes, lists, maps, records, times, any value, several results
    std::optional<int> Maybe(std::optional<int> v) { return v ? std::optional<int>(*v * 10) : std::nullopt; }
    Engine::Bytes Reverse(const Engine::Bytes& b) { return Engine::Bytes(b.rbegin(), b.rend()); }
    std::vector<int> Doubled(const std::vector<int>& v);
    std::map<std::string, int> Counts(const std::vector<std::string>& words);
    Config Echo(const Config& c);
    Vec2 Move(Vec2 v, Vec2 by) { return v + by; }
    Inner Wrap(int a) { return Inner{a}; }
    std::chrono::system_clock::time_point Later(std::chrono::system_clock::time_point t, double seconds);
    Engine::Value Identity(const Engine::Value& v) { return v; }
    // A tuple reaches dynamic callers as a list: 3 gives the number 3 and the string "3".
    std::tuple<int, std::string> Both(int v) { return {v, std::to_string(v)}; }
    std::string TypeNameOf(const Engine::Reflect::TypeInfo* t);

    // Objects
    Engine::Ref<Fixture> Self() { return Engine::Ref<Fixture>(this); }
    static Engine::Ref<Fixture> Make(int id) { return Engine::MakeRef<Fixture>(id); }
    // Compares addresses, so an equal but separate object, such as a clone, is not the same.
    bool IsSame(Engine::Ref<Fixture> other) { return other.Get() == this; }
    /// True when other names a live object; a destroyed one arrives as a handle that tests false.
    static bool Alive(Engine::Ref<Base> other) { return static_cast<bool>(other); }
    // Takes the base by reference and calls a virtual method, so a Fixture passed here answers
    // "fixture".
    static std::string WhoOf(Base& b) { return b.Who(); }
    // Marks the object without freeing it: memory stays while a reference holds it, but access by
    // name then throws NullError.
    void Destroy() { MarkDestroyed(); }

    // Callbacks and events
    int CallWith(Engine::Callback<int(int)> f, int v) { return f(v); }
    static Engine::Callback<int(int)> Adder(int n);
    void Fire(int v) {
        // Listeners of the event run before the single onChange callback.
        changed.Invoke(v);
        onChange(v);
    }

    // Properties
    PROPERTY int Id() const { return id_; }
    // Getter and setter share one name and form one writable property. Name below has only a
    // getter, so setting it by name throws StateError.
    PROPERTY void Id(int id) { id_ = id; }
    PROPERTY std::string Name() const { return name_; }
    PROPERTY static int Created() { return s_created; }

    // Fields
    int counter = 0;
    std::vector<int> items;
    std::map<std::string, int> table;
    Engine::Callback<void(int)> onChange;
    Engine::Event<int> changed;
    STORED("m_title") std::string title;
    // With no name given to STORED, the member's own name is the key: "position".
    STORED() Vec2 position;
    Mode mode = Mode::Off;
    // A const member removes copy assignment, and scripts can only read it.
    const int fixed = 42;
    static int s_instances;
    static constexpr int kLimit = 10;
    int end_ = 0; // scripts see "end"

    // Left out of the type record, so FindMethod does not find it. The pointer must not be null.
    NOSCRIPT void Hidden(int* p) { *p = 1; }

private:
    int id_ = 0;
    std::string name_;
    // Running total kept between calls to Add: Add(1) and then Add(2) returns 3.
    float total_ = 0;
    static int s_created;
};

/// Functions that are also methods of Fixture.
struct SCRIPT() FixtureTools {
    // Listed as a method of Fixture although it is declared outside: the object it is called on
    // arrives as f, and the caller passes only v.
    EXTENSION static int Plus(Engine::Ref<Fixture> f, int v) { return f->Id() + v; }
    static std::string Version() { return "1"; }
};

} // namespace Probe
