/*
 * Checks the table that maps a source URL to a local file, and above all what removing a record
 * does to the file on disk. Tests that remove create real files first, store rows naming them, and
 * then look at both the disk and the table. A file name is relative to the writable folder, and
 * the last test keeps deletion inside that folder. The row and the file are separate outcomes: a
 * row can go while its file stays, or a file can go while another row still names it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "StoreTest.h"
#include "engine/core/FileUtils.h"
#include "store/DataTableFile.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

DataFileInfo fileRecord(const std::string& fileId, const std::string& sourceUrl,
                        const std::string& fileName, const std::string& fileMd5 = "") {
    DataFileInfo file;
    file.fileId = fileId;
    file.sourceUrl = sourceUrl;
    file.fileName = fileName;
    file.fileMd5 = fileMd5;
    return file;
}

class DataTableFileTest : public StoreTest {
protected:
    // Creates a small file in the writable folder and returns its full path. The name is appended
    // directly, so the folder string has to end with a separator. The stream is a temporary and
    // closes at the end of its statement, so the content is on disk before the path is used.
    std::string writeFile(const std::string& name) {
        std::string path = m_writableDir + name;
        std::ofstream(path) << "content of " << name;
        return path;
    }

    const DataTableFile* m_files = DataTableFile::instance();
};

TEST_F(DataTableFileTest, JsonText) {
    EXPECT_EQ(
        "{ \"fileId\": \"t1\", \"sourceUrl\": \"http://x/a.png\", \"fileName\": \"t1.png\", "
        "\"fileMd5\": \"0cc1\" }",
        fileRecord("t1", "http://x/a.png", "t1.png", "0cc1").toJson());
}

TEST_F(DataTableFileTest, FindBySourceUrlTakesTheFirstOfSeveralRows) {
    // t2 is stored ahead of t1, so the expected answer t2 follows the order of storing and not the
    // order of the ids.
    ASSERT_TRUE(m_files->insert(fileRecord("t2", "http://x/a.png", "t2.png", "m2")));
    ASSERT_TRUE(m_files->insert(fileRecord("t1", "http://x/a.png", "t1.png", "m1")));
    // The quotes in this URL have to be compared as plain text; they must not end a string inside
    // the query.
    ASSERT_TRUE(m_files->insert(fileRecord("t3", "http://x/b.png?q=\"1\"", "t3.png")));

    EXPECT_EQ("t2", m_files->findBySourceUrl("http://x/a.png").fileId);
    EXPECT_EQ("t3", m_files->findBySourceUrl("http://x/b.png?q=\"1\"").fileId);
    EXPECT_TRUE(m_files->findBySourceUrl("http://x/c.png").fileId.empty());
    EXPECT_EQ("t1.png", m_files->find("t1").fileName);
    EXPECT_EQ(3u, m_files->list().size());
}

TEST_F(DataTableFileTest, UpdateWritesOnlyChangedColumns) {
    ASSERT_TRUE(m_files->insert(fileRecord("t1", "http://x/a.png", "t1.png", "")));
    watchUpdates("table_file", {"sourceUrl", "fileName", "fileMd5"});
    EXPECT_TRUE(m_files->update(fileRecord("t1", "http://x/a.png", "t1.png", "")));
    EXPECT_TRUE(updatesSeen().empty());
    EXPECT_TRUE(m_files->update(fileRecord("t1", "http://x/a.png", "t1.png", "00ff")));
    EXPECT_EQ((std::vector<std::string>{"*", "fileMd5"}), updatesSeen());
    EXPECT_FALSE(m_files->update(fileRecord("t9", "http://x/a.png", "t9.png")));
    EXPECT_EQ(1u, m_files->list().size());
}

TEST_F(DataTableFileTest, RemoveDeletesTheFileThenTheRow) {
    std::string shared = writeFile("shared.mp3");
    std::string own = writeFile("t3.png");
    ASSERT_TRUE(m_files->insert(fileRecord("t1", "http://x/1", "shared.mp3")));
    ASSERT_TRUE(m_files->insert(fileRecord("t2", "http://x/2", "shared.mp3")));
    ASSERT_TRUE(m_files->insert(fileRecord("t3", "http://x/3", "t3.png")));
    ASSERT_TRUE(m_files->insert(fileRecord("t4", "http://x/4", "gone.png")));

    // The file is deleted without asking whether other rows use it. Here t2 keeps its row although
    // shared.mp3 is gone, so callers that share files have to check that beforehand.
    EXPECT_TRUE(m_files->remove(m_files->find("t1")));
    EXPECT_FALSE(fs::exists(shared)) << "removing one record deletes the file the other names";
    EXPECT_TRUE(m_files->find("t1").fileId.empty());
    EXPECT_EQ("t2", m_files->find("t2").fileId);

    // remove accepts a whole record or an id, and the explicit std::string selects the form that
    // takes an id.
    EXPECT_TRUE(m_files->remove(std::string("t3")));
    EXPECT_FALSE(fs::exists(own));
    EXPECT_TRUE(m_files->find("t3").fileId.empty());

    EXPECT_TRUE(m_files->remove(m_files->find("t4"))) << "a file already gone still loses its row";
    EXPECT_TRUE(m_files->find("t4").fileId.empty());
    // An empty record counts as success, unlike an empty id, which fails in the next test. The row
    // left over is t2.
    EXPECT_TRUE(m_files->remove(DataFileInfo())) << "a default record deletes nothing";
    EXPECT_EQ(1u, m_files->list().size());
}

TEST_F(DataTableFileTest, RemoveByUnknownIdTouchesNoFile) {
    std::string path = writeFile("t1.png");
    ASSERT_TRUE(m_files->insert(fileRecord("t1", "http://x/1", "t1.png")));
    // With no row there is no file name to act on, so the call fails before touching the disk,
    // even though t1.png exists.
    EXPECT_FALSE(m_files->remove(std::string("t9")));
    EXPECT_FALSE(m_files->remove(std::string("")));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(1u, m_files->list().size());
}

TEST_F(DataTableFileTest, RemoveNeverDeletesOutsideTheWritableFolder) {
    // an asset found through the search paths, and a path that climbs out
    std::string assets = testsupport::makeTempDir("assets");
    std::string asset = assets + "DefaultHead.png";
    std::ofstream(asset) << "asset";
    engine::FileUtils::getInstance()->addSearchPath(assets, true);
    std::string outside = testsupport::makeTempDir("outside") + "keep.txt";
    std::ofstream(outside) << "keep";

    ASSERT_TRUE(m_files->insert(fileRecord("t1", "http://x/1", "DefaultHead.png")));
    // Builds a relative name from the last folder of the outside path: for
    // ".../outside-1/keep.txt" it gives "../outside-1/keep.txt", which leaves the writable folder.
    // The next record tries the same file by its absolute path.
    ASSERT_TRUE(m_files->insert(
        fileRecord("t2", "http://x/2",
                   "../" + fs::path(outside).parent_path().filename().string() + "/keep.txt")));
    ASSERT_TRUE(m_files->insert(fileRecord("t3", "http://x/3", outside)));
    // The removal succeeds in all three cases because the row goes; it is just the file that is
    // left alone.
    EXPECT_TRUE(m_files->remove(std::string("t1")));
    EXPECT_TRUE(m_files->remove(std::string("t2")));
    EXPECT_TRUE(m_files->remove(std::string("t3")));
    // The search paths belong to a shared object, so they are emptied again to keep this folder
    // out of later tests.
    engine::FileUtils::getInstance()->setSearchPaths({});

    EXPECT_TRUE(fs::exists(asset));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(m_files->list().empty());
}

}  // namespace
