/*
 * Connects the host's HTTP reports to Http: each registered lambda unpacks its arguments by
 * position and passes them to the matching static handler. ensureHostCallbacks puts a
 * once-per-process guard around the registration.
 */
#include <mutex>

#include "host/NativeMethods.h"
#include "net/Http.h"

void Http::registerHostCallbacks() {
    using host::NativeArguments;
    namespace natives = host::natives;
    host::registerNative(natives::kHttpResponse, [](const NativeArguments& arguments) {
        HttpResponse(arguments.integer(0), arguments.text(1), arguments.text(2), arguments.text(3));
    });
    host::registerNative(natives::kHttpDownloadStart, [](const NativeArguments& arguments) {
        HttpDownloadStart(arguments.text(0), arguments.integer(1));
    });
    host::registerNative(natives::kHttpDownloadRate, [](const NativeArguments& arguments) {
        HttpDownloadRate(arguments.text(0), arguments.real(1));
    });
    host::registerNative(natives::kHttpDownloadEnd, [](const NativeArguments& arguments) {
        HttpDownloadEnd(arguments.text(0));
    });
    host::registerNative(natives::kHttpDownloadFinal, [](const NativeArguments& arguments) {
        HttpDownloadFinal(arguments.text(0), arguments.text(1));
    });
}

void Http::ensureHostCallbacks() {
    // Threads arriving during the first call wait until it has finished, so none of them goes on
    // before the handlers are registered.
    static std::once_flag once;
    std::call_once(once, [] { registerHostCallbacks(); });
}
