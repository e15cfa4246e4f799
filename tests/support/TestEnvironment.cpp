/*
 * Hands out the tests' folders: one temporary folder made on first request, numbered folders
 * beneath it, and the source tree's assets. Paths end in a slash.
 */
#include "TestEnvironment.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

namespace fs = std::filesystem;

std::string programTempDir() {
    static const std::string dir = [] {
        std::string pattern = (fs::temp_directory_path() / "wumble-test-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        return std::string(made != nullptr ? made : "/tmp") + "/";
    }();
    return dir;
}

std::string makeTempDir(const std::string& name) {
    static std::atomic<int> counter{0};
    // One count serves all names, so asking twice for the same name still gives two folders.
    std::string dir = programTempDir() + name + "-" + std::to_string(counter++) + "/";
    fs::create_directories(dir);
    return dir;
}

std::string assetsDir() {
    return std::string(WUMBLE_SOURCE_DIR) + "/assets/";
}

}  // namespace testsupport
