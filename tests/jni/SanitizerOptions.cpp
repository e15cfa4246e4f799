// The Java virtual machine in a sanitized test process: read once by each sanitizer's runtime
// at start-up, before main. Options given in the environment come on top of these.

// The machine keeps its own memory until the process ends, and leaves it to the system then.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\n"
           "leak:libjli.so\n"
           "leak:libjava.so\n";
}

// The machine takes SIGSEGV and SIGBUS for itself (null checks, safepoint polls); the
// sanitizers' handlers would report them as crashes.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:allow_user_segv_handler=1";
}

extern "C" const char* __tsan_default_options() {
    return "handle_segv=0:handle_sigbus=0:allow_user_segv_handler=1";
}

extern "C" const char* __ubsan_default_options() {
    return "handle_segv=0:handle_sigbus=0";
}

// The machine and its libraries are built without ThreadSanitizer: its own locks and barriers are
// invisible, so its writes through intercepted calls (memset, memcpy on its heap) look like races
// between the threads that run it. Our code's accesses stay checked, on Java threads as well.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libjvm.so\n"
           "called_from_lib:libjimage.so\n"
           "called_from_lib:libjava.so\n"
           "called_from_lib:libzip.so\n"
           "called_from_lib:libnio.so\n"
           "called_from_lib:libnet.so\n"
           "called_from_lib:libverify.so\n";
}
