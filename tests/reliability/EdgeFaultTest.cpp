// Faults at the edges of the disk: the data folder turning read-only, the disk filling up while a
// picture or config.xml is written, the database file replaced by garbage. Each must give the
// quiet result, lose nothing stored before, and recover once the fault is gone. The read-only and
// full disks are small tmpfs mounts (root only; the tests skip themselves where mounting is
// refused).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "FeedBuilder.h"
#include "ItemStore.h"
#include "LoopbackServer.h"
#include "PollWorker.h"
#include "SmallDisk.h"
#include "TempDir.h"
#include "XmlDocument.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) { return fs::exists(path) ? ReadFileBytes(path) : ""; }

// Deals 1..count, each with the picture at `picture`.
std::string FeedOf(int count, const std::string& picture) {
    std::vector<FeedItem> items;
    for (int n = count; n >= 1; --n) {
        items.push_back({"优惠 " + std::to_string(n), RssDate(9, n),
                         "http://d.example/" + std::to_string(n),
                         DealContent(picture, "http://b.example/" + std::to_string(n), "描述")});
    }
    return BuildFeed(items);
}

std::vector<std::string> StoredTitles(ItemStore& store) {
    std::vector<DealItem> items;
    store.ReadAll(items);
    std::vector<std::string> titles;
    for (auto it = items.rbegin(); it != items.rend(); ++it) titles.push_back(it->msg_title);
    return titles;
}

std::vector<std::string> Titles(int count) {
    std::vector<std::string> titles;
    for (int n = 1; n <= count; ++n) titles.push_back("优惠 " + std::to_string(n));
    return titles;
}

std::string IntegrityOf(const fs::path& database) {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "pragma integrity_check", -1, &query, nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return result;
}

TEST(EdgeFaultTest, DiskFullWhileStoringDealsStoresNothingHalfAndCatchesUp) {
    SmallDisk disk("size=512k");
    REQUIRE_MOUNTED(disk);
    LoopbackServer server;
    server.Serve("/pic.jpg", std::string(64 * 1024, 'j'), "image/jpeg");
    fs::create_directories(disk.Path() / "1.0.3");
    ItemStore store;
    store.Open((disk.Path() / "1.0.3" / "pavix").string());
    ASSERT_TRUE(store.IsReady());
    ProcessFeed(store, FeedOf(2, server.Url("/pic.jpg")));
    ASSERT_EQ(StoredTitles(store), Titles(2));

    // Full: the next deals' pictures and rows cannot be written; nothing half is kept.
    disk.Fill();
    ProcessFeed(store, FeedOf(6, server.Url("/pic.jpg")));
    const std::vector<std::string> during = StoredTitles(store);
    ASSERT_GE(during.size(), 2u);
    EXPECT_EQ(during, Titles(static_cast<int>(during.size())));

    // Room again: the next poll stores the rest, each deal once, with whole pictures.
    disk.Free();
    ProcessFeed(store, FeedOf(6, server.Url("/pic.jpg")));
    EXPECT_EQ(StoredTitles(store), Titles(6));
    std::vector<DealItem> items;
    store.ReadAll(items);
    for (const DealItem& item : items) {
        EXPECT_EQ(fs::file_size(item.msg_picurl), 64u * 1024) << item.msg_title;
    }
    store.Close();
    EXPECT_EQ(IntegrityOf(disk.Path() / "rcd"), "ok");
}

TEST(EdgeFaultTest, ReadOnlyDataFolderStoresNothingAndRecovers) {
    SmallDisk disk("size=1m");
    REQUIRE_MOUNTED(disk);
    fs::create_directories(disk.Path() / "1.0.3");
    const std::string program = (disk.Path() / "1.0.3" / "pavix").string();
    {
        ItemStore store;
        store.Open(program);
        ASSERT_TRUE(store.IsReady());
        ProcessFeed(store, FeedOf(2, ""));
    }

    ASSERT_TRUE(disk.Remount(MS_RDONLY, ""));
    {
        ItemStore store;
        store.Open(program);
        EXPECT_EQ(StoredTitles(store), Titles(2)) << "what was stored still shows";
        ProcessFeed(store, FeedOf(4, ""));
        EXPECT_EQ(StoredTitles(store), Titles(2));
        EXPECT_FALSE(store.MarkAllRead());
    }

    ASSERT_TRUE(disk.Remount(0, ""));
    ItemStore store;
    store.Open(program);
    ASSERT_TRUE(store.IsReady());
    ProcessFeed(store, FeedOf(4, ""));
    EXPECT_EQ(StoredTitles(store), Titles(4));
}

TEST(EdgeFaultTest, GarbageDatabaseGivesAnEmptyListAndTheFileBackGivesItsDeals) {
    TempDir install;
    fs::create_directories(install / "1.0.3");
    const std::string program = (install / "1.0.3" / "pavix").string();
    {
        ItemStore store;
        store.Open(program);
        ProcessFeed(store, FeedOf(3, ""));
    }
    const fs::path database = install / "rcd";
    fs::rename(database, install / "rcd.kept");
    std::string garbage(8192, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 131 + 7);
    WriteFileBytes(database, garbage);
    {
        ItemStore store;
        store.Open(program);
        EXPECT_FALSE(store.IsReady());
        std::vector<DealItem> items;
        EXPECT_FALSE(store.ReadAll(items));
        ProcessFeed(store, FeedOf(5, ""));
        EXPECT_FALSE(store.MarkAllRead());
        EXPECT_FALSE(store.ClearAll());
    }
    EXPECT_EQ(ReadFileBytes(database), garbage) << "the file is left for the user to look at";

    fs::rename(install / "rcd.kept", database);
    ItemStore store;
    store.Open(program);
    ASSERT_TRUE(store.IsReady());
    EXPECT_EQ(StoredTitles(store), Titles(3));
    ProcessFeed(store, FeedOf(5, ""));
    EXPECT_EQ(StoredTitles(store), Titles(5));
}

// A config.xml written on a full disk: before, a save that could not make its temporary file
// wrote in place, cut the file short and left the updater with a damaged configuration.
TEST(EdgeFaultTest, ConfigSavedOnAFullDiskStaysWhole) {
    SmallDisk disk("size=64k,nr_inodes=16");
    REQUIRE_MOUNTED(disk);
    const fs::path config = disk.Path() / "config.xml";
    const std::string old =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n  <Version>1.0.3</Version>\n"
        "  <Exe>pavix</Exe>\n  <LastVersion></LastVersion>\n</config>\n";
    WriteFileBytes(config, old);
    disk.Fill();

    XmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(config));
    ASSERT_TRUE(doc.FindChild(u"LastVersion"));
    ASSERT_TRUE(doc.SetChildText(std::u16string(6000, u'9')));  // more than the disk has left
    EXPECT_FALSE(doc.SaveFile(config));
    EXPECT_EQ(ReadText(config), old);
    EXPECT_FALSE(fs::exists(disk.Path() / "config.xml.saving"));

    disk.Free();
    EXPECT_TRUE(doc.SaveFile(config));
    XmlDocument again;
    ASSERT_TRUE(again.LoadFile(config));
    ASSERT_TRUE(again.FindChild(u"LastVersion"));
    EXPECT_EQ(again.ChildText(), std::u16string(6000, u'9'));
}

}  // namespace
