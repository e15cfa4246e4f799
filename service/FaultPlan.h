// Any thread.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "base/Guarded.h"

namespace service {

// What the service does wrong on purpose for one request.
struct Fault {
    enum class Failure {
        None,            // the normal answer, after the delay
        DropConnection,  // the headers and half the body, then the connection is cut
        ServerError,     // HTTP 500 with a plain-text body
        NotJson,         // HTTP 200 with an HTML body
    };

    std::chrono::milliseconds delay{0};
    Failure failure = Failure::None;
    int times = -1;  // how many requests it applies to; -1: every one until cleared

    static Fault delayed(std::chrono::milliseconds delay);
    static Fault droppedConnection();
    static Fault serverError();
    static Fault notJson();
    Fault once() const;
};

// The faults set per endpoint path ("/user/jwt/access.do", "/files/audio/x.mp3"); a path
// ending in "/" applies to every path under it ("/files/").
class FaultPlan {
public:
    void set(const std::string& path, Fault fault);
    void clear(const std::string& path);
    void clearAll();

    // The fault for one request to `path`, counted against its `times`: the exact path
    // first, else the longest folder path above it.
    std::optional<Fault> take(const std::string& path);

private:
    base::Guarded<std::map<std::string, Fault>> m_faults;
};

}  // namespace service
