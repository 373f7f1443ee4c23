// Callback<Signature> holds one function, native or from a script; Event<Args...> holds several.
//
// A callback compares by identity (copies of one callback are equal), keeps its target alive
// while it runs, and reads as unset once the script environment that made it, or the object
// that it is bound to, is gone. Calling an unset callback does nothing and returns a default
// value, so a service may keep a script's callback after that script has been disposed.
//
//     Callback<void(int)> onDone = [](int code) { ... };
//     auto bound = Callback<void()>::Bind(Ref<Panel>(this), &Panel::Close); // never a bare this
//     Event<int> changed;  changed.Add(onDone);  changed.Invoke(3);  changed.Remove(onDone);
#pragma once
#include "engine/base/object.h"
#include "engine/base/walk_list.h"

#include <concepts>
#include <type_traits>

namespace Engine {

template <class Signature>
class Callback;

template <class R, class... A>
class Callback<R(A...)> {
public:
    /// What a callback calls. Script environments derive their own targets from it.
    class Target : public Object {
    public:
        /// False once the callback must no longer run (its environment or owner is gone).
        virtual bool Valid() const { return true; }
        virtual R Invoke(A... args) = 0;
    };

    Callback() noexcept = default;
    Callback(std::nullptr_t) noexcept {}
    explicit Callback(Ref<Target> target) noexcept
        : target_(std::move(target)) {}

    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, Callback> && std::is_invocable_r_v<R, F&, A...> &&
                 !std::is_same_v<std::decay_t<F>, std::nullptr_t>)
    Callback(F f)
        : target_(MakeRef<Native<std::decay_t<F>>>(std::move(f))) {}

    /// A callback that calls method on object, and reads as unset once object is destroyed.
    template <class O, class M>
    static Callback Bind(Ref<O> object, M method) {
        return Callback(MakeRef<Bound<O, M>>(std::move(object), method));
    }

    explicit operator bool() const noexcept { return target_ && target_->Valid(); }

    R operator()(A... args) const {
        Ref<Target> keep = target_; // the callback may be cleared while it runs
        if (!keep || !keep->Valid()) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return keep->Invoke(std::forward<A>(args)...);
    }

    void Reset() noexcept { target_ = nullptr; }
    const Ref<Target>& GetTarget() const noexcept { return target_; }

    friend bool operator==(const Callback& a, const Callback& b) noexcept { return a.target_ == b.target_; }
    friend bool operator==(const Callback& a, std::nullptr_t) noexcept { return a.target_.IsNull(); }

private:
    template <class F>
    class Native final : public Target {
    public:
        explicit Native(F f)
            : f_(std::move(f)) {}
        R Invoke(A... args) override { return f_(std::forward<A>(args)...); }

    private:
        F f_;
    };

    template <class O, class M>
    class Bound final : public Target {
    public:
        Bound(Ref<O> o, M m)
            : o_(std::move(o))
            , m_(m) {}
        bool Valid() const override { return static_cast<bool>(o_); }
        R Invoke(A... args) override { return (o_.Checked()->*m_)(std::forward<A>(args)...); }

    private:
        Ref<O> o_;
        M m_;
    };

    Ref<Target> target_;
};

template <class... A>
class Event {
public:
    using Handler = Callback<void(A...)>;

    void Add(Handler h) {
        if (h.GetTarget().IsNull()) return;
        handlers_.Add(std::move(h));
    }
    /// Takes off the most recently added copy of h; nothing when h was never added.
    void Remove(const Handler& h) { handlers_.RemoveLast(h); }
    void Clear() { handlers_.Clear(); }
    std::size_t Count() const noexcept { return handlers_.Count(); }
    bool Empty() const noexcept { return handlers_.Empty(); }

    /// Calls every handler that was added before the call began and is still there, in the order
    /// of adding. Handlers whose script or owner is gone are skipped.
    void Invoke(A... args) {
        handlers_.ForEach([&](const Handler& h) { h(args...); });
    }

private:
    WalkList<Handler> handlers_;
};

} // namespace Engine
