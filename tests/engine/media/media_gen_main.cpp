// kalvet-media-gen FOLDER: writes the media tests' fixtures into FOLDER.
#include "media_gen.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kalvet-media-gen FOLDER\n");
        return 2;
    }
    try {
        MediaGen::WriteFixtures(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kalvet-media-gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
