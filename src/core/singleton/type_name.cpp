/*
 * Turns the ABI's encoded type symbol into readable text and cuts off the namespaces in front.
 */
#include "core/singleton/type_name.h"

#include <cstdlib>
#include <cxxabi.h>

namespace Util {

std::string SimpleTypeName(const std::type_info& type) {
    int status = 0;
    char* plain = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : type.name();
    // __cxa_demangle returns malloc memory, so it is freed once copied; free accepts the null of a
    // failed call.
    std::free(plain);
    // The last "::" outside template arguments ends the namespaces.
    std::size_t start = 0;
    // Counting brackets keeps Util::Box<Engine::Object> as Box<Engine::Object>, not Object>.
    int depth = 0;
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        char c = name[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (depth == 0 && c == ':' && name[i + 1] == ':')
            start = i + 2;
    }
    return name.substr(start);
}

} // namespace Util
