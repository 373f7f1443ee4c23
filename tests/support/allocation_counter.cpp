/*
 * Replaces the global operator new and delete so that each allocation passes through two counters
 * on its way to malloc or aligned_alloc. One counter only grows, while the other also drops when a
 * block is freed. Both are atomics shared by all threads, and tests read them through the
 * functions in Testing. When counting is switched off, the operators are not replaced and the
 * counters stay at 0.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The test is nested because a compiler without __has_feature could not parse the call in the same
// condition.
#define KALVET_NO_COUNTING 1
#endif
#endif

namespace {
std::atomic<long> g_allocations{0};
std::atomic<long> g_live{0};
} // namespace

namespace Testing {
long Allocations() noexcept {
    return g_allocations.load();
}
long LiveAllocations() noexcept {
    return g_live.load();
}
#if defined(KALVET_NO_COUNTING)
bool CountsAllocations() noexcept {
    return false;
}
#else
bool CountsAllocations() noexcept {
    return true;
}
#endif
} // namespace Testing

#if !defined(KALVET_NO_COUNTING)
namespace {
// A request for 0 bytes takes 1, as malloc(0) may return null and operator new would take that for
// a failure. Relaxed order is enough, since the counters guard no other data.
void* Take(std::size_t n) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_live.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* TakeAligned(std::size_t n, std::align_val_t a) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_live.fetch_add(1, std::memory_order_relaxed);
    const std::size_t al = static_cast<std::size_t>(a);
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: with an
    // alignment of 32, 20 bytes become 32 and 33 become 64.
    return std::aligned_alloc(al, ((n ? n : 1) + al - 1) / al * al);
}
// Deleting null is allowed and matches no allocation, so it must not lower the live count. free
// takes blocks from malloc and aligned_alloc alike, so every form of delete can end here.
void Give(void* p) noexcept {
    if (!p) return;
    g_live.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}
} // namespace

// Every form, so that libraries' own allocations (drivers are C++ too) pair up with our frees.
void* operator new(std::size_t n) {
    if (void* p = Take(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Take(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Take(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = TakeAligned(n, a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return operator new(n, a);
}
void operator delete(void* p) noexcept {
    Give(p);
}
void operator delete[](void* p) noexcept {
    Give(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Give(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Give(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Give(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Give(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Give(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Give(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Give(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Give(p);
}
#endif
