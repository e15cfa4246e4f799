#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "kits/KeyStore.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    engine::Director::getInstance();  // the thread running main is the main thread
    engine::LogBuffer::setEcho(std::getenv("WUMBLE_TEST_LOG") != nullptr);
    engine::FileUtils::getInstance()->setWritablePath(testsupport::makeTempDir("writable"));
    engine::FileUtils::getInstance()->setResourceRoot(testsupport::assetsDir());
    // keys made by tests stay out of the user's own key store
    kits::KeyStore::getInstance()->setDirectory(testsupport::makeTempDir("keystore"));
    int result = RUN_ALL_TESTS();
    std::error_code error;
    std::filesystem::remove_all(testsupport::programTempDir(), error);
    return result;
}
