/*
 * Logs the native heap figures that glibc's mallinfo2 gives for the process.
 */
#include "core/profiler/profiler.h"

#include <malloc.h>
#include <string>

namespace Util::Profiler {

void Profiler::ShowMemory() {
    using DebugTools::DebugHelper;
    if (!DebugHelper::DebugWork()) return;
    const struct mallinfo2 info = mallinfo2();
    // Blocks mapped on their own lie outside the arena and count as used, so they enter both sums:
    // arena 100, used 60 and mapped 40 give 140, 100 and 40.
    const std::size_t reserved = info.arena + info.hblkhd;
    const std::size_t allocated = info.uordblks + info.hblkhd;
    auto line = [](const char* label, std::size_t bytes) {
        DebugHelper::Log(std::string(label) + std::to_string(bytes) + "Bytes");
    };
    line("Total Reserved memory by Unity: ", reserved);
    line("- Allocated memory by Unity: ", allocated);
    line("- Reserved but not allocated: ", reserved - allocated);
    line("- Mono Heap Size", 0);
    line("- Mono Used Size: ", 0);
}

} // namespace Util::Profiler
