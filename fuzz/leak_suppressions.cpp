// Allocations that the system's font matcher keeps in its own caches for the life of the
// process are not leaks of ours: the leak checker of every fuzz program leaves them out.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
