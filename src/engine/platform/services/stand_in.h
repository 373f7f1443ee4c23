// What the platform services share: a record of the calls that a desktop stand-in received, and
// the slot that holds the service in use.
//
// On the desktop no real service stands behind these interfaces: each stand-in records what it
// was asked, answers what a test or sample told it to, and otherwise answers as the service does
// when all goes well. Services are used on the main thread.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

struct ServiceCall {
    std::string method;
    std::vector<std::string> args;
    /// "Method(a, b)".
    std::string ToString() const;
    friend bool operator==(const ServiceCall&, const ServiceCall&) = default;
};

/// The calls a stand-in received, in order.
class CallRecord {
public:
    void Add(std::string method, std::vector<std::string> args = {}) {
        calls_.push_back({std::move(method), std::move(args)});
    }
    const std::vector<ServiceCall>& Calls() const noexcept { return calls_; }
    /// One line a call, as ServiceCall::ToString writes it.
    std::vector<std::string> Lines() const;
    void Clear() noexcept { calls_.clear(); }

private:
    std::vector<ServiceCall> calls_;
};

/// The service of kind T in use: the desktop stand-in D until another is set.
template <class T, class D>
class ServiceSlot {
public:
    static T& Current() { return *Slot(); }
    /// none puts a fresh stand-in back.
    static void SetCurrent(std::shared_ptr<T> service) {
        Slot() = service ? std::move(service) : std::make_shared<D>();
    }

private:
    static std::shared_ptr<T>& Slot() {
        static std::shared_ptr<T> s = std::make_shared<D>();
        return s;
    }
};

} // namespace Engine
