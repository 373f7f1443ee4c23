// GpuResource: the base of every class that holds device objects. The device asks each to let
// go of them when it closes; the object keeps what it needs to make them again on next use.
// No GL here: public headers include this file.
#pragma once

#include <cstdint>

namespace Engine::Internal {

class GpuResource {
public:
    GpuResource();
    GpuResource(const GpuResource&) = delete;
    GpuResource& operator=(const GpuResource&) = delete;
    virtual ~GpuResource();
    /// Frees the device objects (the context is still current).
    virtual void ReleaseGpu() = 0;

protected:
    /// Records that this object now holds bytes of storage on the device (0 once it let go).
    void HoldDeviceBytes(std::int64_t bytes) noexcept;

private:
    std::int64_t deviceBytes_ = 0;
    friend void ReleaseAllGpu();
    /// How many objects that can hold device objects exist (tests check that repeated work leaves
    /// the number flat).
    int GpuResourceCount() noexcept;
    friend int GpuResourceCount() noexcept;
    GpuResource* prev_ = nullptr;
    GpuResource* next_ = nullptr;
};

void ReleaseAllGpu();
/// How many objects that can hold device objects exist (tests check that repeated work leaves
/// the number flat).
int GpuResourceCount() noexcept;

/// How many calls the engine has made into the device's interface so far, and how many of them
/// read pixels back (tests compare two frames' calls).
struct GlCallCounts {
    std::uint64_t calls = 0;
    std::uint64_t readBacks = 0;
};
GlCallCounts GlCalls() noexcept;

/// The bytes of storage that textures, render targets and meshes hold on the device now.
std::int64_t DeviceBytes() noexcept;

/// A context is open: device objects may be made and used.
bool DeviceReady() noexcept;

} // namespace Engine::Internal
