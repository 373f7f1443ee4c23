/*
 * Pairs a Java reference with a shared hold on its bridge and forwards each call there, so the
 * handle keeps working after another bridge becomes current.
 */
#include "engine/platform/java/java_object.h"

namespace Engine {

JavaObject::JavaObject(JavaRef ref, std::shared_ptr<JavaBridge> bridge)
    : ref_(std::move(ref))
    , bridge_(std::move(bridge)) {
    // Tests the member, because the parameter has been moved from.
    if (!ref_) throw NullError("a Java object handle needs a reference");
}

Ref<JavaObject> JavaObject::Wrap(JavaRef ref) {
    if (!ref) return nullptr;
    // Takes the current bridge without comparing it with the reference's own; a mismatch throws at
    // the first call.
    return MakeRef<JavaObject>(std::move(ref), JavaBridge::CurrentShared());
}

std::string JavaObject::ClassName() const {
    return bridge_->ClassName(ref_);
}

JavaValue JavaObject::Call(std::string_view method, std::initializer_list<JavaValue> args) const {
    return bridge_->Call(ref_, method, args);
}

JavaValue JavaObject::Call(std::string_view method, JavaBridge::Args args) const {
    return bridge_->Call(ref_, method, args);
}

JavaValue JavaObject::Get(std::string_view field) const {
    return bridge_->Get(ref_, field);
}

void JavaObject::Set(std::string_view field, const JavaValue& value) const {
    bridge_->Set(ref_, field, value);
}

} // namespace Engine
