// Call: one call of a bound member, as a language presents it to the thunks. Lua, JavaScript and
// the Value-based calls of templates and cloning each implement it once; the generated thunks
// read their arguments from it and push their results to it, knowing no language.
//
// Arguments count from 0 and never include the receiver. A Get that does not fit throws
// ArgumentMismatch, which the caller turns into a message naming the member.
#pragma once
#include "engine/reflect/type_info.h"
#include "engine/reflect/value.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Engine::Reflect {

/// An argument that does not fit its parameter.
class ArgumentMismatch : public ConversionError {
public:
    ArgumentMismatch(int index, std::string expected, std::string got = {})
        : ConversionError(std::move(expected))
        , index_(index)
        , got_(std::move(got)) {}
    /// -1 for the receiver.
    int Index() const noexcept { return index_; }
    const std::string& Expected() const noexcept { return Message(); }
    const std::string& Got() const noexcept { return got_; }

private:
    int index_;
    std::string got_;
};

class Call {
public:
    virtual ~Call() = default;

    virtual int Count() const = 0;
    /// True for a missing argument and for none.
    virtual bool IsNone(int i) const = 0;
    /// Whether argument i would convert to t, without converting it (for overloads).
    virtual bool Accepts(int i, const TypeRef& t) const = 0;
    /// What argument i is, in the language's words ("string", "nil"), for messages.
    virtual std::string DescribeArg(int i) const = 0;

    virtual bool GetBool(int i) = 0;
    /// An integer; an integral float counts. Range checks are the caller's.
    virtual std::int64_t GetInt(int i) = 0;
    virtual double GetFloat(int i) = 0;
    /// Text, valid until the call returns.
    virtual std::string_view GetString(int i) = 0;
    virtual std::string_view GetBytes(int i) = 0;
    /// The object (alive or destroyed) or null for none; throws unless it is a type.
    virtual Object* GetObject(int i, const TypeInfo* type) = 0;
    /// A record of type, valid until the call returns.
    virtual void* GetStruct(int i, const TypeInfo* type) = 0;
    virtual Value GetValue(int i, const TypeRef& type) = 0;

    /// The receiver, checked to be a type and, unless allowed, alive.
    virtual Object* SelfObject(const TypeInfo* type, bool allowDestroyed) = 0;
    virtual void* SelfStruct(const TypeInfo* type) = 0;

    // Results, in order; a further push is a further result.
    virtual void PushNone() = 0;
    virtual void PushBool(bool v) = 0;
    virtual void PushInt(std::int64_t v) = 0;
    /// A 64-bit integer (the bits of an unsigned one when isSigned is false). A language that has
    /// a separate kind for big integers pushes it as one; the others push it as PushInt does.
    virtual void PushInt64(std::int64_t v, bool isSigned) {
        (void)isSigned;
        PushInt(v);
    }
    virtual void PushFloat(double v) = 0;
    virtual void PushString(std::string_view v) = 0;
    virtual void PushBytes(std::string_view v) = 0;
    /// Bytes that the script may see live (JavaScript: a Uint8Array over them, so writes go
    /// both ways); keeper keeps them alive and in place for as long as the script holds the view.
    /// A language without such views gets a copy.
    virtual void PushBytesView(std::span<std::uint8_t> bytes, std::shared_ptr<void> keeper) {
        (void)keeper;
        PushBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    /// An object handle; type is its static type (the language may find a more derived one).
    virtual void PushObject(Object* o, const TypeInfo* type) = 0;
    virtual void PushStruct(const void* data, const TypeInfo* type) = 0;
    virtual void PushValue(const Value& v, const TypeRef& type) = 0;
    /// A field of the receiver that scripts see live: a list, map or event at address.
    virtual void PushView(void* address, const TypeRef& type) = 0;
};

/// Picks the overload of m for the arguments of c: by count, then by type. Throws
/// ArgumentMismatch (index -2) naming the overloads when none fits.
const Overload& Resolve(const Method& m, const Call& c);

} // namespace Engine::Reflect
