// Object and Ref<T>: the one handle for everything that a script can hold.
//
// An Object counts the handles to it and is freed when the last one goes. Scene objects and
// components belong to their scene, which holds a handle until they are destroyed; any other
// object lives while somebody holds a handle. Destroying an object only marks it: every handle
// to it then tests false and throws when used, but the memory stays until the last handle is
// dropped, so a callback may destroy the very object that called it.
//
//     Ref<Texture> t = MakeRef<Texture>(64, 64);
//     Destroy(t);          // t now tests false ...
//     t->width();          // ... and this throws NullError instead of reading freed memory.
//
// Handles belong to the main thread: the count is not atomic. Workers get plain values.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace Engine {

class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    /// False once the object is destroyed (or, for assets, unloaded).
    bool IsAlive() const noexcept { return !destroyed_; }
    /// A number unique to this object for the life of the process; never reused.
    std::int64_t InstanceId() const noexcept { return id_; }
    /// The class name as scripts and logs show it; the type table overrides it.
    virtual std::string TypeName() const;

    void AddRef() noexcept { ++refs_; }
    void DropRef() noexcept {
        if (--refs_ == 0) delete this;
    }
    std::uint32_t RefCount() const noexcept { return refs_; }

protected:
    /// Ends the object's life as a handle target. Subclasses call it from their destroy path.
    void MarkDestroyed() noexcept { destroyed_ = true; }

private:
    std::uint32_t refs_ = 0;
    bool destroyed_ = false;
    std::int64_t id_;
};

[[noreturn]] void ThrowNullHandle();
[[noreturn]] void ThrowDestroyedHandle(const Object* object);

template <class T>
class Ref {
public:
    using element_type = T;

    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T* p) noexcept
        : p_(p) {
        if (p_) p_->AddRef();
    }
    Ref(const Ref& o) noexcept
        : Ref(o.p_) {}
    Ref(Ref&& o) noexcept
        : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& o) noexcept
        : Ref(o.Get()) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(Ref<U>&& o) noexcept
        : p_(o.Detach()) {}
    ~Ref() {
        if (p_) p_->DropRef();
    }

    Ref& operator=(const Ref& o) noexcept {
        Ref(o).Swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        Ref(std::move(o)).Swap(*this);
        return *this;
    }
    Ref& operator=(std::nullptr_t) noexcept {
        Ref().Swap(*this);
        return *this;
    }

    /// True when the handle names an object that is still alive.
    explicit operator bool() const noexcept { return p_ && p_->IsAlive(); }
    /// True only for a handle that names nothing at all (a destroyed object is not null).
    bool IsNull() const noexcept { return p_ == nullptr; }

    /// The object, checked: throws NullError for none and for a destroyed object.
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    T* Checked() const {
        if (!p_) ThrowNullHandle();
        if (!p_->IsAlive()) ThrowDestroyedHandle(p_);
        return p_;
    }
    /// The raw pointer, alive or not. For identity, maps and the engine's own bookkeeping.
    T* Get() const noexcept { return p_; }

    T* Detach() noexcept { return std::exchange(p_, nullptr); }
    void Swap(Ref& o) noexcept { std::swap(p_, o.p_); }

    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }
    template <class U>
    friend bool operator==(const Ref& a, const Ref<U>& b) noexcept {
        return static_cast<const void*>(a.Get()) == static_cast<const void*>(b.Get());
    }

private:
    T* p_ = nullptr;
};

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}

/// A checked downcast: none when the object is not a T.
template <class T, class U>
Ref<T> Cast(const Ref<U>& r) noexcept {
    return Ref<T>(dynamic_cast<T*>(r.Get()));
}

} // namespace Engine

template <class T>
struct std::hash<Engine::Ref<T>> {
    std::size_t operator()(const Engine::Ref<T>& r) const noexcept {
        return std::hash<const void*>()(r.Get());
    }
};
