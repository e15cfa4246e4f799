/*
 * Checks how the key store makes, keeps and refuses keys, each held as raw bytes in a file named
 * after its alias. The store is a single shared instance, so every test first points it at a fresh
 * folder. Setting the same folder again drops the keys in memory, which forces the next request to
 * read the file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "kits/KeyStore.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

class KeyStoreTest : public testing::Test {
protected:
    void SetUp() override {
        m_directory = testsupport::makeTempDir("keystore") + "keys";
        m_keyStore->setDirectory(m_directory);
    }

    static unsigned modeOf(const std::string& path) {
        struct stat info {};
        // Only the permission bits are kept, so 0100600 gives 0600. A failed stat gives 01000,
        // which lies outside that mask and can match no expected mode.
        return stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 01000;
    }

    static std::string fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    kits::KeyStore* m_keyStore = kits::KeyStore::getInstance();
    std::string m_directory;
};

TEST_F(KeyStoreTest, KeyIsMadeOnceAndKeptPrivately) {
    auto key = m_keyStore->getOrCreateKey("app.token");
    ASSERT_TRUE(key.has_value());
    EXPECT_NE(kits::KeyStore::Key{}, *key);
    EXPECT_EQ(0700u, modeOf(m_directory));
    std::string path = m_directory + "/app.token.key";
    EXPECT_EQ(0600u, modeOf(path));
    EXPECT_EQ(std::string(key->begin(), key->end()), fileBytes(path));
    // A single entry in the folder shows that no temporary file is left beside the key.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(m_directory), fs::directory_iterator()));

    EXPECT_EQ(*key, m_keyStore->getOrCreateKey("app.token"));
    m_keyStore->setDirectory(m_directory);  // forgets what it read
    EXPECT_EQ(*key, m_keyStore->getOrCreateKey("app.token")) << "read back from the file";
    EXPECT_NE(*key, m_keyStore->getOrCreateKey("other"));
}

TEST_F(KeyStoreTest, KeysOfAnotherFolderDiffer) {
    auto first = m_keyStore->getOrCreateKey("k");
    m_keyStore->setDirectory(testsupport::makeTempDir("keystore-2"));
    auto second = m_keyStore->getOrCreateKey("k");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
}

TEST_F(KeyStoreTest, LooseFileModeIsTightened) {
    auto key = m_keyStore->getOrCreateKey("k");
    std::string path = m_directory + "/k.key";
    ASSERT_EQ(0, chmod(path.c_str(), 0644));
    // Without this the key could come from memory, and the file with mode 0644 would not be looked
    // at again.
    m_keyStore->setDirectory(m_directory);
    EXPECT_EQ(key, m_keyStore->getOrCreateKey("k"));
    EXPECT_EQ(0600u, modeOf(path));
}

TEST_F(KeyStoreTest, DamagedKeyFileIsMadeAnew) {
    fs::create_directories(m_directory);
    std::string path = m_directory + "/k.key";
    // The temporary stream closes at the end of this statement, so the five bytes are in the file
    // before the store reads it.
    std::ofstream(path) << "short";
    auto key = m_keyStore->getOrCreateKey("k");
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(std::string(key->begin(), key->end()), fileBytes(path));
    EXPECT_EQ(0600u, modeOf(path));
}

TEST_F(KeyStoreTest, RefusesWhatItCannotKeep) {
    // The alias becomes part of a file name: "../k" would otherwise lead to k.key outside the
    // folder.
    const char* aliases[] = {"", ".", "..", "../k", "a/b", "k key", "k\n"};
    for (const char* alias : aliases) {
        EXPECT_FALSE(m_keyStore->getOrCreateKey(alias).has_value()) << alias;
    }
    EXPECT_FALSE(fs::exists(m_directory + "/../k.key"));

    // A regular file stands where a parent folder is needed, so the key folder cannot be created
    // and no key is handed out.
    std::string blocker = testsupport::makeTempDir("blocked") + "file";
    std::ofstream(blocker) << "x";
    m_keyStore->setDirectory(blocker + "/keys");
    EXPECT_FALSE(m_keyStore->getOrCreateKey("k").has_value());
}

}  // namespace
