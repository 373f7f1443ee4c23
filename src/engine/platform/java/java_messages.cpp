/*
 * Routes messages from any thread to receivers on the main thread. Post queues a message, and
 * Deliver later hands it to the custom deliverer if one is set, otherwise to the listeners under
 * the object's name. The registry has no lock, so whatever touches it requires the main thread.
 */
#include "engine/platform/java/java_messages.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/base/thread.h"

#include <fmt/format.h>
#include <map>

namespace Engine {

namespace {

struct Registry {
    // The transparent comparison lets Unlisten search with a string_view without building a
    // string.
    std::map<std::string, std::vector<JavaMessages::Receiver>, std::less<>> byName;
    JavaMessages::Deliverer deliverer;
};

Registry& Receivers() {
    static Registry r;
    return r;
}

void RequireMain(const char* what) {
    if (!IsMainThread()) throw StateError(fmt::format("JavaMessages::{} is for the main thread", what));
}

bool ToListeners(const std::string& objectName, const std::string& method, const std::string& text) {
    auto& names = Receivers().byName;
    auto it = names.find(objectName);
    if (it == names.end()) return false;
    // A copy: a receiver may listen or stop listening while it runs.
    std::vector<JavaMessages::Receiver> receivers = it->second;
    // Receivers that have gone are dropped before the calls, since a call may change the map and
    // invalidate the iterator.
    std::erase_if(it->second, [](const JavaMessages::Receiver& r) { return !r; });
    if (it->second.empty()) names.erase(it);
    bool any = false;
    for (const auto& r : receivers) {
        // Gone before the copy or destroyed by an earlier receiver in this round. If all are gone,
        // the result is false and Deliver warns.
        if (!r) continue;
        any = true;
        r(method, text);
    }
    return any;
}

} // namespace

void JavaMessages::Listen(std::string objectName, Receiver receiver) {
    RequireMain("Listen");
    if (receiver.GetTarget().IsNull()) return;
    // Duplicates are kept: a receiver added twice is called twice.
    Receivers().byName[std::move(objectName)].push_back(std::move(receiver));
}

void JavaMessages::Unlisten(std::string_view objectName, const Receiver& receiver) {
    RequireMain("Unlisten");
    auto& names = Receivers().byName;
    auto it = names.find(objectName);
    if (it == names.end()) return;
    auto& list = it->second;
    // Searches from the back and removes one entry, the latest equal one: from A, B, A it takes
    // the last A. The base of a reverse iterator lies one past its element, hence the next.
    if (auto r = std::find(list.rbegin(), list.rend(), receiver); r != list.rend())
        list.erase(std::next(r).base());
    if (list.empty()) names.erase(it);
}

void JavaMessages::Clear() {
    RequireMain("Clear");
    // The custom deliverer stays set.
    Receivers().byName.clear();
}

void JavaMessages::Post(std::string objectName, std::string method, std::string text) {
    MainQueue::Post([objectName = std::move(objectName), method = std::move(method), text = std::move(text)] {
        Deliver(objectName, method, text);
    });
}

void JavaMessages::Deliver(const std::string& objectName, const std::string& method,
                           const std::string& text) {
    RequireMain("Deliver");
    // A copy, so the deliverer may replace itself while it runs.
    Deliverer custom = Receivers().deliverer;
    const bool received = custom ? custom(objectName, method, text) : ToListeners(objectName, method, text);
    if (!received)
        Log::Warning(fmt::format("Java message {} to \"{}\": no receiver has that name", method, objectName));
}

void JavaMessages::SetDeliverer(Deliverer deliverer) {
    RequireMain("SetDeliverer");
    Receivers().deliverer = std::move(deliverer);
}

} // namespace Engine
