// Main thread only.
#pragma once

#include <string>

namespace testsupport {

// A fresh folder under the test program's own temporary folder.
std::string makeTempDir(const std::string& name);

// The temporary folder of this test program; the engine's writable path starts here.
std::string programTempDir();

// The source tree's folder of app assets.
std::string assetsDir();

}  // namespace testsupport
