// OpenAL Soft looks for a sound server when it starts, on threads of the server's client library.
// That library is not built for the thread sanitizer, so its own locking looks like races.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libpulse.so\n"
           "race:libpulsecommon\n";
}
