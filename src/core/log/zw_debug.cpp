/*
 * Joins a list of script values into one line, picking the text form by the kind of each value,
 * then logs and returns it.
 */
#include "core/log/zw_debug.h"

#include "engine/reflect/type_info.h"

std::string ZWDebug::Log(std::vector<Engine::Value> values) {
    std::string line;
    for (const Engine::Value& v : values) {
        switch (v.GetKind()) {
        case Engine::Value::Kind::None:
            break;
        case Engine::Value::Kind::Bool:
            // Append adds the tab itself, hence the continue; the cases that break get theirs
            // below the switch. The values 1, none and "a" give "1\t\ta\t".
            Append(line, v.AsBool());
            continue;
        case Engine::Value::Kind::Int:
            Append(line, v.AsInt());
            continue;
        case Engine::Value::Kind::Float:
            Append(line, v.AsFloat());
            continue;
        case Engine::Value::Kind::String:
        case Engine::Value::Kind::Bytes:
            line += v.AsString();
            break;
        case Engine::Value::Kind::Object:
            line += v.AsObject().IsNull() ? std::string() : v.AsObject().Get()->TypeName();
            break;
        default:
            line += v.Describe();
            break;
        }
        line += '\t';
    }
    Engine::Log::Plain(line);
    return line;
}
