// Calls by name with Values: what templates, scenes, data assets and cloning use to reach the
// members of a bound type without knowing it, and a Call for thunks whose arguments are Values.
//
// self is the Object* of a class instance, or the address of a record of a value type.
//
//     const TypeInfo* t = Registry::Find("Game.Player");
//     Value player = Construct(t, {});
//     SetStored(t, player.AsObject().Get(), "m_hp", 10);   // as a template stores it
//     Ref<Object> twin = Clone(player.AsObject());
#pragma once
#include "engine/reflect/call.h"
#include "engine/reflect/type_info.h"
#include "engine/reflect/value.h"

#include <deque>
#include <span>
#include <string_view>
#include <vector>

namespace Engine::Reflect {

/// The arguments are borrowed: they must outlive the call.
class ValueCall final : public Call {
public:
    ValueCall(std::span<const Value> args, void* self = nullptr, const TypeInfo* selfType = nullptr);

    /// The results pushed so far.
    std::vector<Value>& Results() { return results_; }
    /// None, the one result, or a list of several.
    Value Result();

    int Count() const override;
    bool IsNone(int i) const override;
    bool Accepts(int i, const TypeRef& t) const override;
    std::string DescribeArg(int i) const override;
    bool GetBool(int i) override;
    std::int64_t GetInt(int i) override;
    double GetFloat(int i) override;
    std::string_view GetString(int i) override;
    std::string_view GetBytes(int i) override;
    Object* GetObject(int i, const TypeInfo* type) override;
    void* GetStruct(int i, const TypeInfo* type) override;
    Value GetValue(int i, const TypeRef& type) override;
    Object* SelfObject(const TypeInfo* type, bool allowDestroyed) override;
    void* SelfStruct(const TypeInfo* type) override;
    void PushNone() override;
    void PushBool(bool v) override;
    void PushInt(std::int64_t v) override;
    void PushFloat(double v) override;
    void PushString(std::string_view v) override;
    void PushBytes(std::string_view v) override;
    void PushObject(Object* o, const TypeInfo* type) override;
    void PushStruct(const void* data, const TypeInfo* type) override;
    void PushValue(const Value& v, const TypeRef& type) override;
    void PushView(void* address, const TypeRef& type) override;

private:
    const Value& At(int i) const;
    static Value BuildStruct(int i, const TypeInfo* type, const Value& v);
    std::span<const Value> args_;
    void* self_;
    const TypeInfo* selfType_;
    std::vector<Value> results_;
    std::deque<Value> scratch_; // records built from maps for this call
};

/// Whether v converts to t (the check that overloads use).
bool Fits(const Value& v, const TypeRef& t);
/// The bound type of an object: its own class when bound, else the nearest bound one known.
const TypeInfo* DynamicType(const Object* o, const TypeInfo* known = nullptr);
/// A field or property by script name (throws KeyError when there is none).
Value GetMember(const TypeInfo* type, void* self, std::string_view name);
void SetMember(const TypeInfo* type, void* self, std::string_view name, const Value& v);
/// A method by script name; several results come back as a list.
Value CallMember(const TypeInfo* type, void* self, std::string_view name, std::span<const Value> args);
/// A new instance: an object handle, or a record.
Value Construct(const TypeInfo* type, std::span<const Value> args);
/// A stored field by its stored name (throws KeyError when there is none).
void SetStored(const TypeInfo* type, void* self, std::string_view storedName, const Value& v);
/// Every stored field of self, here and up the base chain, by stored name.
Value::Map GetStored(const TypeInfo* type, void* self);
/// A new object of o's class with o's stored fields. Throws when the class cannot be made.
Ref<Object> Clone(const Ref<Object>& o);

} // namespace Engine::Reflect
