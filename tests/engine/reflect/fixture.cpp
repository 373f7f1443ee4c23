/*
 * Implements the out-of-line parts of the Probe types, whose results are simple enough that a test
 * can tell whether arguments and results crossed the binding layer intact. The constructors with
 * arguments delegate to the default one, so the two counters are raised in a single place.
 */
#include "fixture.h"

#include <cmath>

namespace Probe {

int Fixture::s_instances = 0;
int Fixture::s_created = 0;

float Vec2::Length() const {
    return std::sqrt(x * x + y * y);
}
std::string Vec2::ToString() const {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

Fixture::Fixture() {
    // The destructor lowers s_instances again, which makes it a count of live objects; s_created
    // keeps rising.
    ++s_instances;
    ++s_created;
}
Fixture::Fixture(int id)
    : Fixture() {
    id_ = id;
}
Fixture::Fixture(std::string name, int id)
    : Fixture() {
    name_ = std::move(name);
    id_ = id;
}
Fixture::~Fixture() {
    --s_instances;
}

int Fixture::Count(std::vector<int> rest) {
    return static_cast<int>(rest.size());
}

std::string Fixture::Join(const std::string& sep, std::vector<Engine::Value> rest) {
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i) out += sep;
        out += rest[i].GetKind() == Engine::Value::Kind::String ? rest[i].AsString() : rest[i].Describe();
    }
    return out;
}

bool Fixture::TryGet(int key, std::string& out) {
    // For any key but 1, out keeps the value the caller gave it.
    if (key != 1) return false;
    out = "one";
    return true;
}

std::vector<int> Fixture::Doubled(const std::vector<int>& v) {
    std::vector<int> out;
    for (int x : v) out.push_back(x * 2);
    return out;
}

std::map<std::string, int> Fixture::Counts(const std::vector<std::string>& words) {
    std::map<std::string, int> out;
    // A new word starts at 0 through operator[] and is then raised, so a, b, a gives a=2 and b=1.
    for (const auto& w : words) ++out[w];
    return out;
}

Config Fixture::Echo(const Config& c) {
    Config out = c;
    // The change is made on a copy: a level of 3 comes back as 4 while the caller's record keeps
    // 3.
    out.level += 1;
    return out;
}

std::chrono::system_clock::time_point Fixture::Later(std::chrono::system_clock::time_point t,
                                                     double seconds) {
    // A duration in floating-point seconds does not convert implicitly to the clock's integer
    // ticks; the cast drops any fraction of a tick.
    return t + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                   std::chrono::duration<double>(seconds));
}

std::string Fixture::TypeNameOf(const Engine::Reflect::TypeInfo* t) {
    return t ? t->fullName : "none";
}

Engine::Callback<int(int)> Fixture::Adder(int n) {
    // n is captured by value, so the callback stays valid after Adder returns; Adder(2) called
    // with 5 gives 7.
    return [n](int v) { return v + n; };
}

} // namespace Probe
