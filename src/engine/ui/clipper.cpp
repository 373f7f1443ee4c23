/*
 * Keeps the clippers in one static list of bare pointers, which Cull walks by index, logging what
 * a clipper throws and carrying on with the next.
 */
#include "engine/ui/clipper.h"

#include "engine/base/log.h"

#include <algorithm>

namespace Engine {

std::vector<IClipper*>& ClipperRegistry::List() {
    static std::vector<IClipper*> list;
    return list;
}

void ClipperRegistry::Register(IClipper* c) {
    if (!c) return;
    auto& l = List();
    if (std::find(l.begin(), l.end(), c) == l.end()) l.push_back(c);
}

void ClipperRegistry::Unregister(IClipper* c) {
    // Leaves a hole, so that a pass under way keeps its place; the pass closes the holes.
    for (auto& e : List())
        if (e == c) e = nullptr;
}

bool ClipperRegistry::IsRegistered(const IClipper* c) {
    const auto& l = List();
    // Holes are null, so a null c would otherwise be found among them.
    return c && std::find(l.begin(), l.end(), c) != l.end();
}

int ClipperRegistry::count() {
    const auto& l = List();
    return static_cast<int>(std::count_if(l.begin(), l.end(), [](IClipper* c) { return c != nullptr; }));
}

void ClipperRegistry::Cull() {
    auto& l = List();
    // The size is fixed first, so clippers added by a PerformClipping wait for the next pass; the
    // index stays valid when the vector grows.
    const std::size_t n = l.size();
    for (std::size_t i = 0; i < n && i < l.size(); ++i) {
        IClipper* c = l[i];
        if (!c) continue;
        try {
            c->PerformClipping();
        } catch (...) {
            Log::CurrentException();
        }
    }
    std::erase(l, nullptr);
}

} // namespace Engine
