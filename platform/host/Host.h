// Any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace host {

// The host's classes that the native side calls, as the phone's runtime names them.
inline constexpr const char* kAndroidClass = "org/quillmoor/wumble/Android";
inline constexpr const char* kBluePackageClass = "org/quillmoor/bluetooth/BluePackage";
inline constexpr const char* kActivityClass = "org/quillmoor/wumble/AppActivity";

// What one call answered. `found` is false when the host has no method of that
// class, name and signature; the caller then skips the call. `threw` is true when the method
// was found but ended by throwing: it may not have done its work.
struct CallResult {
    bool found = false;
    bool boolean = false;
    std::string text;
    bool threw = false;
};

// The host layer as the native side sees it: static methods, looked up on every
// call by class, method name and signature ("(Ljava/lang/String;)V"), taking texts.
class Host {
public:
    virtual ~Host() = default;
    virtual CallResult callStatic(const std::string& className, const std::string& method,
                                  const std::string& signature,
                                  const std::vector<std::string>& arguments) = 0;
};

// The host the process runs on; with none installed every lookup fails.
void installHost(std::shared_ptr<Host> host);
std::shared_ptr<Host> installedHost();

// Looks the method up on the installed host and calls it.
CallResult callStatic(const std::string& className, const std::string& method,
                      const std::string& signature, const std::vector<std::string>& arguments = {});

}  // namespace host
