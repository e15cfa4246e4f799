/*
 * Keeps one process-wide host behind a mutex and forwards static calls to whichever is installed
 * at that moment.
 */
#include "host/Host.h"

#include <mutex>

namespace host {

namespace {

std::mutex g_hostMutex;
std::shared_ptr<Host> g_host;

}  // namespace

void installHost(std::shared_ptr<Host> host) {
    std::lock_guard<std::mutex> lock(g_hostMutex);
    g_host = std::move(host);
}

std::shared_ptr<Host> installedHost() {
    std::lock_guard<std::mutex> lock(g_hostMutex);
    return g_host;
}

CallResult callStatic(const std::string& className, const std::string& method,
                      const std::string& signature, const std::vector<std::string>& arguments) {
    // This copy keeps the host alive through the call, even if another thread replaces it
    // meanwhile.
    std::shared_ptr<Host> current = installedHost();
    if (!current) {
        return {};
    }
    return current->callStatic(className, method, signature, arguments);
}

}  // namespace host
