/*
 * Numbers objects from one process-wide counter, derives a class name from run-time type
 * information, and throws the NullErrors raised by Ref<T>::Checked.
 */
#include "engine/base/object.h"

#include "engine/base/error.h"

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace Engine {

namespace {
// Starts at 1, so no object gets id 0. Relaxed order is enough, as only uniqueness matters.
std::atomic<std::int64_t> g_nextId{1};
}

Object::Object()
    : id_(g_nextId.fetch_add(1, std::memory_order_relaxed)) {}
Object::~Object() = default;

std::string Object::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    // __cxa_demangle allocates with malloc, so the result needs free(); after a failure it is
    // null, which free() accepts.
    std::free(plain);
    // Scripts and logs show the simple name: "Engine::SceneObject" reads "SceneObject".
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

void ThrowNullHandle() {
    throw NullError("Object reference not set to an instance of an object");
}

void ThrowDestroyedHandle(const Object* object) {
    throw NullError("The object of type '" + object->TypeName() +
                    "' has been destroyed but is still being accessed");
}

} // namespace Engine
