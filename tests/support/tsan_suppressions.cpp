// Linked into every threaded test program of the thread-sanitizer build.
//
// Three libraries that the tests run are not built for the thread sanitizer, so their own locks
// and atomics are invisible to it and what they do inside reads as races: the Java virtual
// machine, the sound server's client library (OpenAL Soft looks for a server when it starts), and
// the software graphics driver, which runs threads of its own. Our side of every hand-over to
// them uses locks that the sanitizer sees. The same holds for the C library's time zone state,
// which its own hidden lock guards: the zip library converts entry times through it, and an
// archive extracted by several threads opens it once in each.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libjvm.so\n"
           "race:libjvm.so\n"
           "called_from_lib:libjimage.so\n" // the virtual machine's reader of its class image
           "race:libjimage.so\n"
           "mutex:libjvm.so\n"
           "deadlock:libjvm.so\n"
           "signal:libjvm.so\n"
           "race:libpulse.so\n"
           "race:libpulsecommon\n"
           "race:swrast_dri.so\n"
           "race:tzset_internal\n";
}
