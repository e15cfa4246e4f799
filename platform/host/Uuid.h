// Any thread.
#pragma once

#include <string>

namespace host {

// A random version-4 UUID in its 36-character lower-case text form.
std::string randomUuid();

}  // namespace host
