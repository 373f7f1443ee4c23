// Pools that hand out reusable objects and arrays, to keep allocations out of hot paths.
//
// Nothing is reset on the way in or out: whoever takes an object or an array initialises what
// it needs. Nothing ever shrinks a cache. Each cache belongs to one thread.
#pragma once
#include "engine/base/callback.h"
#include "engine/base/error.h"
#include "engine/base/log.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

/// A last-in, first-out pool of reusable objects.
///
///     ZWObjectCache<Ref<Bullet>> cache;
///     auto b = cache.Take();  if (!b) b = MakeRef<Bullet>();
///     ...
///     cache.Put(b);
template <class T>
class ZWObjectCache {
public:
    /// For users that make an object when the cache is empty.
    using ConstructDelegate = Engine::Callback<T()>;

    ZWObjectCache()
        : ZWObjectCache(16) {}
    /// Capacities below 1 give 16.
    explicit ZWObjectCache(int capacity)
        : _capacity(capacity < 1 ? 16 : capacity) {
        _cache.resize(static_cast<std::size_t>(_capacity));
    }

    int count() const noexcept { return _count; }
    int capacity() const noexcept { return _capacity; }

    /// The most recently put object, removed; a default value when the cache is empty.
    T Take() {
        if (_count == 0) return T{};
        --_count;
        T obj = std::move(_cache[_count]);
        _cache[_count] = T{};
        return obj;
    }

    /// Stores obj on top, doubling the capacity first when the cache is full.
    void Put(T obj) {
        if (_count == _capacity) {
            _capacity *= 2;
            _cache.resize(static_cast<std::size_t>(_capacity));
        }
        _cache[_count++] = std::move(obj);
    }

    void Clear() {
        for (auto& slot : _cache) slot = T{};
        _count = 0;
    }

private:
    std::vector<T> _cache;
    int _count = 0;
    int _capacity;
};

/// Pools of reusable arrays, one pool per array length. Arrays move in and out of the cache:
/// Take gives the caller an array of its own and Put takes one back.
///
///     ZWObjectArrayCache<float> cache;
///     auto samples = *cache.Take(1000);    // an array of 1000 floats, old content
///     ...
///     cache.Put(std::move(samples));
template <class T>
class ZWObjectArrayCache {
public:
    /// Fills a freshly made array.
    using AllocateDelegate = Engine::Callback<void(std::vector<T>& unallocateArray)>;

    /// The arrays of one length.
    class ArrayPool {
    public:
        /// The most recently put array, removed; none when the pool is empty.
        std::optional<std::vector<T>> Take() {
            if (count == 0) return std::nullopt;
            --count;
            return std::exchange(_pool[static_cast<std::size_t>(count)], {});
        }
        void Put(std::vector<T> array) {
            if (count + 1 >= _capacity) _capacity *= 2;
            if (_pool.size() < static_cast<std::size_t>(_capacity))
                _pool.resize(static_cast<std::size_t>(_capacity));
            _pool[static_cast<std::size_t>(count++)] = std::move(array);
        }

        int count = 0;

    private:
        std::vector<std::vector<T>> _pool = std::vector<std::vector<T>>(16);
        int _capacity = 16;
    };

    ZWObjectArrayCache()
        : ZWObjectArrayCache(32) {}
    /// Capacities below 1 give 32 slots.
    explicit ZWObjectArrayCache(int capacity)
        : _capacity(capacity < 1 ? 32 : capacity) {
        _cache.resize(static_cast<std::size_t>(_capacity));
    }

    /// An array of length elements (length rounded up to a multiple of alignment when alignment
    /// is above 1): a pooled one with whatever content its last user left, else a new one, filled
    /// by allocator when given. None only when allocator throws; the failure is logged.
    std::optional<std::vector<T>> Take(int length, const AllocateDelegate& allocator = {},
                                       int alignment = 0) {
        if (alignment > 1)
            length = static_cast<int>(std::ceil(static_cast<float>(length) / static_cast<float>(alignment))) *
                     alignment;
        if (length < 0) throw Engine::OverflowError("Arithmetic operation resulted in an overflow.");
        if (length < _capacity) {
            if (auto& pool = _cache[static_cast<std::size_t>(length)]; pool && pool->count > 0)
                return pool->Take();
        }
        std::vector<T> array(static_cast<std::size_t>(length));
        if (allocator) {
            try {
                allocator(array);
            } catch (...) {
                Engine::Log::Error(Engine::DescribeCurrentException());
                return std::nullopt;
            }
        }
        return array;
    }

    /// Keeps the array in the pool of its length; the slot table grows to fit any length.
    void Put(std::vector<T> array) {
        const auto length = array.size();
        if (length >= static_cast<std::size_t>(_capacity)) {
            _capacity = static_cast<int>(length) + 1;
            _cache.resize(length + 1);
        }
        auto& pool = _cache[length];
        if (!pool) pool = std::make_unique<ArrayPool>();
        pool->Put(std::move(array));
    }

    /// Drops every pool and its arrays; the number of slots stays.
    void Clear() {
        for (auto& pool : _cache) pool.reset();
    }

private:
    std::vector<std::unique_ptr<ArrayPool>> _cache;
    int _capacity;
};
