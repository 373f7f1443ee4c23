#include "hub/startup/hub_values.h"

#include "engine/base/format.h"

namespace Yarlo {

Engine::Value JsonToValue(const Engine::Json& json) {
    using K = Engine::Json::Kind;
    switch (json.GetKind()) {
    case K::Null:
        return {};
    case K::Bool:
        return json.AsBool();
    case K::Int:
        return json.AsInt64();
    case K::UInt:
        return static_cast<double>(json.AsUInt64());
    case K::Float:
        return json.AsDouble();
    case K::String:
        return json.AsString();
    case K::Array: {
        Engine::Value::List list;
        for (const auto& e : json.Elements()) list.push_back(JsonToValue(e));
        return Engine::Value(std::move(list));
    }
    case K::Object: {
        Engine::Value map = Engine::Value::EmptyMap();
        for (const auto& [key, value] : json.Members()) map.Set(key, JsonToValue(value));
        return map;
    }
    }
    return {};
}

Engine::Json ValueToJson(const Engine::Value& value) {
    using K = Engine::Value::Kind;
    switch (value.GetKind()) {
    case K::Bool:
        return Engine::Json(value.AsBool());
    case K::Int:
        return Engine::Json(static_cast<long long>(value.AsInt()));
    case K::Float:
        return Engine::Json(value.AsFloat());
    case K::String:
    case K::Bytes:
        return Engine::Json(value.AsString());
    case K::List: {
        Engine::Json list = Engine::Json::Array();
        for (const auto& e : value.AsList()) list.Push(ValueToJson(e));
        return list;
    }
    case K::Map: {
        Engine::Json map = Engine::Json::Object();
        for (const auto& [key, v] : value.AsMap()) map.Set(ValueText(key), ValueToJson(v));
        return map;
    }
    default:
        return {};
    }
}

Engine::Value ParseJsonObject(std::string_view text) {
    try {
        Engine::Json json = Engine::Json::Parse(text);
        if (!json.IsObject()) return {};
        return JsonToValue(json);
    } catch (const Engine::Error&) {
        return {};
    }
}

std::string ValueText(const Engine::Value& value) {
    using K = Engine::Value::Kind;
    switch (value.GetKind()) {
    case K::None:
        return {};
    case K::Bool:
        return value.AsBool() ? "True" : "False";
    case K::Int:
        return std::to_string(value.AsInt());
    case K::Float:
        return ValueToJson(value).Dump();
    case K::String:
    case K::Bytes:
        return value.AsString();
    case K::List:
    case K::Map:
        return ValueToJson(value).Dump();
    default:
        return value.Describe();
    }
}

std::string Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

} // namespace Yarlo
