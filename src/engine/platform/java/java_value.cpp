/*
 * Reads a Java value out of its variant. The As functions accept their own kind and, for Long,
 * Float and Double, some narrower or whole-number kinds; anything else throws a StateError that
 * names both kinds. ToString takes every kind and is meant for display.
 */
#include "engine/platform/java/java_value.h"

#include <fmt/format.h>

namespace Engine {

JavaValue::JavaValue(JavaRef v) noexcept {
    // A null reference leaves the value Null, so callers test IsNull rather than an Object holding
    // nothing.
    if (v) v_ = std::move(v);
}

const char* JavaValue::KindName(Kind kind) noexcept {
    switch (kind) {
    case Kind::Null:
        return "Null";
    case Kind::Bool:
        return "Bool";
    case Kind::Int:
        return "Int";
    case Kind::Long:
        return "Long";
    case Kind::Float:
        return "Float";
    case Kind::Double:
        return "Double";
    case Kind::String:
        return "String";
    case Kind::Object:
        return "Object";
    }
    return "Null";
}

namespace {
[[noreturn]] void Wrong(JavaValue::Kind want, JavaValue::Kind have) {
    throw StateError(fmt::format("a Java value of kind {} read as {}", JavaValue::KindName(have),
                                 JavaValue::KindName(want)));
}
} // namespace

bool JavaValue::AsBool() const {
    // No conversion from numbers: an Int of 1 throws here.
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    Wrong(Kind::Bool, kind());
}

std::int32_t JavaValue::AsInt() const {
    if (auto* i = std::get_if<std::int32_t>(&v_)) return *i;
    Wrong(Kind::Int, kind());
}

std::int64_t JavaValue::AsLong() const {
    if (auto* l = std::get_if<std::int64_t>(&v_)) return *l;
    // An Int widens without loss; AsInt does not take a Long, even a small one.
    if (auto* i = std::get_if<std::int32_t>(&v_)) return *i;
    Wrong(Kind::Long, kind());
}

float JavaValue::AsFloat() const {
    if (auto* f = std::get_if<float>(&v_)) return *f;
    if (auto* i = std::get_if<std::int32_t>(&v_)) return static_cast<float>(*i);
    // Whole numbers may lose low digits: 16777217 reads as 16777216. A Double is refused rather
    // than narrowed.
    if (auto* l = std::get_if<std::int64_t>(&v_)) return static_cast<float>(*l);
    Wrong(Kind::Float, kind());
}

double JavaValue::AsDouble() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    if (auto* f = std::get_if<float>(&v_)) return *f;
    if (auto* i = std::get_if<std::int32_t>(&v_)) return *i;
    // Exact up to 2^53; beyond that, 9007199254740993 reads as 9007199254740992.
    if (auto* l = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*l);
    Wrong(Kind::Double, kind());
}

// The reference points into this value and is good only while the value lives unchanged.
const std::string& JavaValue::AsString() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    Wrong(Kind::String, kind());
}

const JavaRef& JavaValue::AsObject() const {
    if (auto* o = std::get_if<JavaRef>(&v_)) return *o;
    Wrong(Kind::Object, kind());
}

std::string JavaValue::ToString() const {
    switch (kind()) {
    case Kind::Null:
        return "null";
    case Kind::Bool:
        return AsBool() ? "true" : "false";
    case Kind::Int:
        return fmt::format("{}", AsInt());
    case Kind::Long:
        return fmt::format("{}", AsLong());
    case Kind::Float:
        // Formatted as a float, not through AsDouble: 0.1f prints as 0.1, where the widened number
        // would print 0.10000000149011612.
        return fmt::format("{}", std::get<float>(v_));
    case Kind::Double:
        return fmt::format("{}", std::get<double>(v_));
    case Kind::String:
        return AsString();
    case Kind::Object:
        return "(object)";
    }
    return "null";
}

} // namespace Engine
