// RPSParameter: one typed value of a render setting block, with the flag that says whether the
// block sets it. A profile merged over another takes the values whose flag is on.
//
// Parameters are values stored inside the block that owns them (copied with it); the block lists
// them in declaration order (RenderPipelineSettings::parameters) so that two blocks of one class
// match index by index.
//
//     FloatParameter fov{60};          // not overridden
//     fov.Override(45);                // value 45, overrideState true
//     fov.Interp(1, 3, 0.5f);          // value 2
//
// Scripts see each kind as a record of value and overrideState:
//     block.fieldOfView = {value = 45, overrideState = true}
#pragma once
#include "engine/base/object.h"
#include "engine/graphics/camera.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"

#include <cstdint>
#include <typeinfo>

namespace RPS {

/// The hash of a value as parameters fold it: equal values hash alike.
std::int32_t HashOf(bool v);
std::int32_t HashOf(int v);
std::int32_t HashOf(float v);
std::int32_t HashOf(Engine::Color v);
std::int32_t HashOf(Engine::Vector2 v);
std::int32_t HashOf(Engine::Vector3 v);
std::int32_t HashOf(Engine::Vector4 v);
std::int32_t HashOf(const Engine::Ref<Engine::Object>& v);
template <class E>
    requires std::is_enum_v<E>
std::int32_t HashOf(E v) {
    return HashOf(static_cast<int>(v));
}
template <class T>
    requires std::is_base_of_v<Engine::Object, T>
std::int32_t HashOf(const Engine::Ref<T>& v) {
    return HashOf(Engine::Ref<Engine::Object>(v));
}

[[noreturn]] void ThrowParameterCast(const std::type_info& want, const std::type_info& got);

template <class T>
class RPSParameter_;

/// The interface every parameter kind offers, whatever its value type.
class RPSParameter {
public:
    virtual ~RPSParameter() = default;
    /// This parameter's value becomes the interpolation of from's and to's by t (kinds of
    /// another value type: ConversionError).
    virtual void Interp(const RPSParameter& from, const RPSParameter& to, float t) = 0;
    /// 17, times 23 plus the flag's hash, times 23 plus the value's hash (wrapping).
    virtual std::int32_t GetHash() const = 0;
    /// Called by the owning block when it is loaded and when it ends.
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    /// Takes the other parameter's value; the flag stays.
    virtual void SetValue(const RPSParameter& parameter) = 0;

    virtual bool& OverrideState() noexcept = 0;
    bool OverrideState() const noexcept { return const_cast<RPSParameter*>(this)->OverrideState(); }

    /// The value seen as a parameter of T; another value type throws ConversionError.
    template <class T>
    const T& GetValue() const {
        auto* typed = dynamic_cast<const RPSParameter_<T>*>(this);
        if (!typed) ThrowParameterCast(typeid(T), typeid(*this));
        return typed->Value();
    }
};

/// What every kind of value type T shares. The kinds declare their own value and flag fields
/// (RPS_PARAMETER_FIELDS), so that the type table stores and binds them.
template <class T>
class RPSParameter_ : public RPSParameter {
public:
    virtual T& Value() noexcept = 0;
    virtual const T& Value() const noexcept = 0;

    /// A step: to once t is above 0, else from.
    virtual void Interp(T from, T to, float t) { Value() = t > 0 ? to : from; }
    void Interp(const RPSParameter& from, const RPSParameter& to, float t) override {
        Interp(from.GetValue<T>(), to.GetValue<T>(), t);
    }
    void SetValue(const RPSParameter& parameter) override { Value() = parameter.GetValue<T>(); }
    /// Sets the value and marks it as set by this block.
    void Override(T x) {
        OverrideState() = true;
        Value() = std::move(x);
    }
    std::int32_t GetHash() const override {
        std::uint32_t h = 17;
        h = h * 23u + static_cast<std::uint32_t>(HashOf(RPSParameter::OverrideState()));
        h = h * 23u + static_cast<std::uint32_t>(HashOf(Value()));
        return static_cast<std::int32_t>(h);
    }
    operator const T&() const noexcept { return Value(); }
};

/// Declares a kind's stored fields and constructors.
#define RPS_PARAMETER_FIELDS(Kind, T, initial)                                                               \
public:                                                                                                      \
    STORED() T value = initial;                                                                              \
    STORED() bool overrideState = false;                                                                     \
    Kind() = default;                                                                                        \
    Kind(T v)                                                                                                \
        : value(std::move(v)) {}                                                                             \
    Kind(T v, bool o)                                                                                        \
        : value(std::move(v))                                                                                \
        , overrideState(o) {}                                                                                \
    using RPSParameter_<T>::Interp;                                                                          \
    NOSCRIPT T& Value() noexcept override {                                                                  \
        return value;                                                                                        \
    }                                                                                                        \
    NOSCRIPT const T& Value() const noexcept override {                                                      \
        return value;                                                                                        \
    }                                                                                                        \
    NOSCRIPT bool& OverrideState() noexcept override {                                                       \
        return overrideState;                                                                                \
    }

struct SCRIPT() BoolParameter final : RPSParameter_<bool> {
    RPS_PARAMETER_FIELDS(BoolParameter, bool, false)
};

struct SCRIPT() IntParameter final : RPSParameter_<int> {
    RPS_PARAMETER_FIELDS(IntParameter, int, 0)
    /// Interpolated in float and truncated toward zero.
    void Interp(int from, int to, float t) override;
};

struct SCRIPT() FloatParameter final : RPSParameter_<float> {
    RPS_PARAMETER_FIELDS(FloatParameter, float, 0.0f)
    /// Unclamped: t = 1.5 goes past to.
    void Interp(float from, float to, float t) override { value = from + (to - from) * t; }
};

struct SCRIPT() ColorParameter final : RPSParameter_<Engine::Color> {
    RPS_PARAMETER_FIELDS(ColorParameter, Engine::Color, Engine::Color())
    void Interp(Engine::Color from, Engine::Color to, float t) override;
};

struct SCRIPT() Vector2Parameter final : RPSParameter_<Engine::Vector2> {
    RPS_PARAMETER_FIELDS(Vector2Parameter, Engine::Vector2, Engine::Vector2())
    void Interp(Engine::Vector2 from, Engine::Vector2 to, float t) override {
        value = from + (to - from) * t;
    }
};

struct SCRIPT() Vector3Parameter final : RPSParameter_<Engine::Vector3> {
    RPS_PARAMETER_FIELDS(Vector3Parameter, Engine::Vector3, Engine::Vector3())
    void Interp(Engine::Vector3 from, Engine::Vector3 to, float t) override {
        value = from + (to - from) * t;
    }
};

struct SCRIPT() Vector4Parameter final : RPSParameter_<Engine::Vector4> {
    RPS_PARAMETER_FIELDS(Vector4Parameter, Engine::Vector4, Engine::Vector4())
    void Interp(Engine::Vector4 from, Engine::Vector4 to, float t) override;
};

/// A 32-bit layer mask (bit n: layer n).
struct SCRIPT() LayerMaskParameter final : RPSParameter_<int> {
    RPS_PARAMETER_FIELDS(LayerMaskParameter, int, 0)
};

struct SCRIPT() AntialiasingModeParameter final : RPSParameter_<Engine::AntialiasingMode> {
    RPS_PARAMETER_FIELDS(AntialiasingModeParameter, Engine::AntialiasingMode, Engine::AntialiasingMode::None)
};

} // namespace RPS
