// kalvet-pack SOURCE OUT: builds the app folder OUT from the source folder SOURCE.
#include "pack.h"
#include "publish.h"

#include "engine/base/log.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Tested before the argument count, because this mode checks its own arguments: "--publish X"
    // also makes argc 3 and would otherwise be packed as SOURCE "--publish" and OUT "X".
    if (argc >= 2 && std::strcmp(argv[1], "--publish") == 0) return Pack::PublishMain(argc, argv);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("usage: kalvet-pack SOURCE OUT\n  builds the app folder OUT from the source folder SOURCE");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "kalvet-pack: usage: kalvet-pack SOURCE OUT\n");
        // The exit status tells a wrong command line (2) from a pack that failed (1).
        return 2;
    }
    Engine::Log::SetTerminal(true);
    try {
        Pack::Summary s = Pack::PackApp(argv[1], argv[2]);
        std::printf("kalvet-pack: %d assets in %d bundles -> %s\n", s.assets, s.bundles, argv[2]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kalvet-pack: %s\n", e.what());
        return 1;
    }
}
