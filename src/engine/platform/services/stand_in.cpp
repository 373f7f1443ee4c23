/*
 * Formats recorded calls as text; a call without arguments keeps its parentheses, so a bare Pause
 * reads as "Pause()".
 */
#include "engine/platform/services/stand_in.h"

namespace Engine {

std::string ServiceCall::ToString() const {
    std::string s = method + "(";
    for (std::size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i];
    return s + ")";
}

std::vector<std::string> CallRecord::Lines() const {
    std::vector<std::string> lines;
    for (const auto& c : calls_) lines.push_back(c.ToString());
    return lines;
}

} // namespace Engine
