// Any thread. Handlers run on the calling thread, with no lock of the table held.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/Guarded.h"
#include "host/Host.h"

namespace host {

// The signatures of the host contract's methods.
namespace signatures {
inline constexpr const char* kVoid = "()V";
inline constexpr const char* kBoolean = "()Z";
inline constexpr const char* kText = "()Ljava/lang/String;";
inline constexpr const char* kOneText = "(Ljava/lang/String;)V";
inline constexpr const char* kThreeTexts =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
inline constexpr const char* kFourTexts =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
}  // namespace signatures

// The argument at `index`, or "" when the caller passed fewer.
std::string argument(const std::vector<std::string>& arguments, size_t index);

// The static methods a host offers, found by class, name and exact signature.
class MethodTable {
public:
    using Handler = std::function<CallResult(const std::vector<std::string>& arguments)>;

    // Adds the method, or replaces the handler of one with the same class, name and signature.
    void set(const std::string& className, const std::string& method, const std::string& signature,
             Handler handler);
    // Takes away every signature of the method.
    void remove(const std::string& className, const std::string& method);
    bool has(const std::string& className, const std::string& method,
             const std::string& signature) const;

    // The handler's answer with `found` set, or a result with `found` false.
    CallResult call(const std::string& className, const std::string& method,
                    const std::string& signature, const std::vector<std::string>& arguments) const;

private:
    using Key = std::tuple<std::string, std::string, std::string>;
    base::Guarded<std::map<Key, std::shared_ptr<const Handler>>> m_methods;
};

}  // namespace host
