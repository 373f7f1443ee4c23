// The main thread and the queue through which other threads hand work to it.
#pragma once
#include <functional>

namespace Engine {

/// True on the thread that runs the frame loop (the thread that started the process, unless
/// SetMainThread moved it).
bool IsMainThread() noexcept;
/// Makes the calling thread the main thread. The frame loop calls it when it starts.
void SetMainThread() noexcept;

/// Work posted from any thread, run on the main thread at the start of the next frame, in the
/// order of posting. Posted work must not capture handles (Ref) made on another thread.
namespace MainQueue {
void Post(std::function<void()> work);
/// Runs everything posted so far; called by the frame loop. Work posted while it runs waits for
/// the next call. An exception ends that item only and is logged.
void Drain();
} // namespace MainQueue

} // namespace Engine
