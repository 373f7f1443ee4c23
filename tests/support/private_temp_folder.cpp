// Linked into every test program: the program's temporary files go to a folder of its own, made
// before main and removed at exit. Tests that name fixed files in the temporary folder then never
// meet another program's (a parallel test, another user's run, a run that was killed).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct PrivateTempFolder {
    PrivateTempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kalvet-test-XXXXXX";
        if (!::mkdtemp(pattern.data())) return; // the system's folder, as without this file
        path = pattern;
        ::setenv("TMPDIR", path.c_str(), 1);
        ::setenv("TEST_TMPDIR", path.c_str(), 1);
    }
    ~PrivateTempFolder() {
        if (path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

PrivateTempFolder folder;

} // namespace
