/*
 * Keeps handlers under class, method and signature, and calls them after the table's lock is
 * released.
 */
#include "host/MethodTable.h"

namespace host {

void MethodTable::set(const std::string& className, const std::string& method,
                      const std::string& signature, Handler handler) {
    // Sharing the handler lets a call that is under way keep using it after it is replaced or
    // removed.
    auto shared = std::make_shared<const Handler>(std::move(handler));
    m_methods.with([&](auto& methods) {
        methods.insert_or_assign(Key{className, method, signature}, std::move(shared));
    });
}

void MethodTable::remove(const std::string& className, const std::string& method) {
    m_methods.with([&](auto& methods) {
        std::erase_if(methods, [&](const auto& entry) {
            return std::get<0>(entry.first) == className && std::get<1>(entry.first) == method;
        });
    });
}

std::string argument(const std::vector<std::string>& arguments, size_t index) {
    return index < arguments.size() ? arguments[index] : std::string();
}

bool MethodTable::has(const std::string& className, const std::string& method,
                      const std::string& signature) const {
    return m_methods.with([&](const auto& methods) {
        return methods.count(Key{className, method, signature}) > 0;
    });
}

CallResult MethodTable::call(const std::string& className, const std::string& method,
                             const std::string& signature,
                             const std::vector<std::string>& arguments) const {
    std::shared_ptr<const Handler> handler =
        m_methods.with([&](const auto& methods) -> std::shared_ptr<const Handler> {
            auto found = methods.find(Key{className, method, signature});
            return found == methods.end() ? nullptr : found->second;
        });
    // A handler set as an empty function is still an entry, so has answers true for it while the
    // call reports it as not found.
    if (!handler || !*handler) {
        return {};
    }
    CallResult result = (*handler)(arguments);
    // Set here for every handler that returns, so one that answers a plain CallResult{} still
    // counts as found.
    result.found = true;
    return result;
}

}  // namespace host
