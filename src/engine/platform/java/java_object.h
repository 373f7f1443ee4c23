// JavaObject: a Java object as a handle (Ref<JavaObject>) that the game and its scripts can hold.
//
// It keeps one global reference, released when the last handle goes; calls go through the bridge
// that made the reference. Main thread only, as every handle; a Java thread uses the JavaRef.
//
//     Ref<JavaObject> activity = JavaObject::Wrap(JavaBridge::Current().CurrentActivity());
//     activity->Call("SDKLogin", {});
#pragma once
#include "engine/base/object.h"
#include "engine/platform/java/java_bridge.h"

namespace Engine {

class JavaObject final : public Object {
public:
    explicit JavaObject(JavaRef ref, std::shared_ptr<JavaBridge> bridge);
    /// A handle for ref of the current bridge; none for a null reference.
    static Ref<JavaObject> Wrap(JavaRef ref);

    const JavaRef& Java() const noexcept { return ref_; }
    std::string ClassName() const;
    JavaValue Call(std::string_view method, std::initializer_list<JavaValue> args) const;
    JavaValue Call(std::string_view method, JavaBridge::Args args) const;
    JavaValue Get(std::string_view field) const;
    void Set(std::string_view field, const JavaValue& value) const;
    std::string TypeName() const override { return "JavaObject"; }

private:
    JavaRef ref_;
    std::shared_ptr<JavaBridge> bridge_;
};

} // namespace Engine
