/*
 * Tests the picture and text download helpers against a local LoopbackServer. CachePicture fetches
 * only addresses ending exactly in ".jpg" and saves them as "<id>.jpg", returning the saved path
 * or an empty string. A failed, cut-off or aborted download leaves no file and keeps any older
 * one. HttpGetFile, PrepareImageFolder, PictureFolder and HttpGetText are checked for the folder
 * and status cases they handle.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "HttpTransfer.h"
#include "LoopbackServer.h"
#include "PictureCache.h"
#include "TempDir.h"
#include "Transfers.h"

namespace {

// Only addresses whose text after the last '.' is exactly "jpg" are fetched. Case, other
// extensions and query strings all disqualify an address.
TEST(PictureCacheTest, OnlyExactJpgAddressesAreFetched) {
    LoopbackServer server;
    TempDir dir;
    for (const char* path : {"/a.jpg", "/a.JPG", "/a.png", "/a.jpg?w=80", "/noext"})
        server.Serve(path, "picture bytes", "image/jpeg");
    const struct {
        std::string address;
        std::string expected;
    } cases[] = {
        {server.Url("/a.jpg"), dir.Str() + "7.jpg"},
        {server.Url("/a.JPG"), ""},
        {server.Url("/a.png"), ""},
        {server.Url("/a.jpg?w=80"), ""},
        {"http://127/noext", ""},  // the last '.' is in the host: not ".jpg"
        {"nodot", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CachePicture(c.address, dir.Str(), "7"), c.expected) << c.address;
    }
    // Addresses that were rejected never reach the server; the single accepted one was requested
    // once.
    EXPECT_EQ(server.RequestCount("/a.jpg"), 1);
    EXPECT_EQ(server.RequestCount("/a.JPG") + server.RequestCount("/a.png") +
                  server.RequestCount("/a.jpg?w=80"),
              0);
    EXPECT_EQ(ReadFileBytes(dir / "7.jpg"), "picture bytes");
}

TEST(PictureCacheTest, FailedDownloadsLeaveNoFileAndKeepAnOldOne) {
    LoopbackServer server;
    TempDir dir;
    server.ServeStatus("/404.jpg", 404);
    // The answer breaks off partway through, so the download comes up short.
    server.ServeCutOff("/cut.jpg", std::string(5000, 'j'), 1000);
    WriteFileBytes(dir / "3.jpg", "old picture");
    EXPECT_EQ(CachePicture(server.Url("/404.jpg"), dir.Str(), "2"), "");
    EXPECT_EQ(CachePicture(server.Url("/cut.jpg"), dir.Str(), "3"), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "2.jpg"));
    // The failed download for ID 3 leaves the earlier 3.jpg intact, and no partial ".part" file
    // remains.
    EXPECT_EQ(ReadFileBytes(dir / "3.jpg"), "old picture");
    EXPECT_FALSE(std::filesystem::exists(dir / "3.jpg.part"));
}

TEST(PictureCacheTest, HangingPictureServerIsAbortedWithoutAFile) {
    LoopbackServer server;
    TempDir dir;
    server.ServeHanging("/hang.jpg", "partial jpeg");
    TransferAbort abort;
    // Runs on its own thread because the hanging server blocks CachePicture until the abort.
    auto download = std::async(std::launch::async, [&] {
        return CachePicture(server.Url("/hang.jpg"), dir.Str(), "1", &abort);
    });
    while (server.RequestCount("/hang.jpg") == 0) std::this_thread::yield();
    abort.Request();
    EXPECT_EQ(download.get(), "");
    // Nothing is left in the folder, not even the partial bytes already sent.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(PictureCacheTest, UnwritableFolderFetchesNothing) {
    LoopbackServer server;
    server.Serve("/a.jpg", "x");
    // The destination folder is checked or opened before any request is sent, which is why the
    // request count stays zero.
    EXPECT_FALSE(HttpGetFile(server.Url("/a.jpg"), "/nonexistent-folder/1.jpg"));
    EXPECT_EQ(server.RequestCount("/a.jpg"), 0);
}

TEST(PictureCacheTest, FolderNames) {
    TempDir data;
    EXPECT_EQ(PrepareImageFolder(data.Str()), "Image");
    EXPECT_EQ(PrepareImageFolder(data.Str()), "Image");  // exists already
    // Returns "Image" when the folder exists or can be made, and "" when the data folder itself is
    // missing.
    EXPECT_EQ(PrepareImageFolder(data.Str() + "missing/"), "");
    EXPECT_EQ(PictureFolder("/d/", "Image"), "/d/Image/");
    // An empty image folder name gives back the data folder itself.
    EXPECT_EQ(PictureFolder("/d/", ""), "/d/");
}

TEST(TransfersTest, TextIsEmptyOnErrorStatus) {
    LoopbackServer server;
    server.Serve("/feed", "<rss/>", "application/rss+xml");
    server.ServeStatus("/broken", 500, "<html>oops</html>");
    EXPECT_EQ(HttpGetText(server.Url("/feed")), "<rss/>");
    // An error status yields an empty text even when the server sends a body.
    EXPECT_EQ(HttpGetText(server.Url("/broken")), "");
}

}  // namespace
