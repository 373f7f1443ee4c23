// Members that the generator must refuse, each on a line that the test names.
#pragma once
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

#include <set>

namespace Probe {

class SCRIPT(Lua) Unbindable final : public Engine::Object {
public:
    void TakesASet(std::set<int> s);
    void TakesAPointer(int* p);
    NOSCRIPT void Hidden(int* p);
    int Fine(int v);
    template <class T>
    void Generic(const T& v);
    template <class T>
    int Fine(T v, T w);
    template <class T>
    NOSCRIPT void Kept(T v);
};

using NotAnInstance SCRIPT(Lua) = int;

} // namespace Probe
