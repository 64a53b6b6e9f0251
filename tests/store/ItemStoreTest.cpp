/*
 * Tests ItemStore against a real database file and real folders set up by StoreFixture. The checks
 * cover the schema it creates and the single-row date mark that decides which deals count as new.
 * They also cover storing a row and moving the mark together, keeping texts byte for byte,
 * ordering, clearing, read marks, the in-memory queue of new deals and pictures named after row
 * IDs. Query runs the sqlite3 command-line tool so a test can inspect or alter the file outside
 * the store's own connection. Other tests use separate sqlite3 connections, odd folders, charsets
 * or working directories to reach unusual states.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "HttpTransfer.h"
#include "LoopbackServer.h"
#include "NarrowText.h"
#include "StoreFixture.h"

namespace {

// Three dates in rising order, kDay1 < kDay2 < kDay3, with a trailing space. Tests rely on this
// order to decide which deal is newer than the stored mark.
const char kDay1[] = "Mon, 10 09 2012 10:00:00 ";
const char kDay2[] = "Tue, 11 09 2012 10:20:30 ";
const char kDay3[] = "Wed, 12 09 2012 08:00:00 ";

// Returns everything the sqlite3 tool prints for the statement, one result row per line, such as
// "wal\n". It returns an empty string when the pipe cannot be opened.
std::string Query(const std::filesystem::path& db, const std::string& sql) {
    std::string command = "sqlite3 '" + db.string() + "' \"" + sql + "\"";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

using ItemStoreTest = StoreFixture;

// The program runs from the "1.0.3/" folder inside m_install, and its data folder is the parent.
// The database file "rcd" and the "Image" folder are made there, and ImageDir keeps only the
// relative name. The sqlite_sequence table exists because items uses autoincrement.
TEST_F(ItemStoreTest, FirstOpenCreatesTheExactSchemaBesideTheProgramFolder) {
    EXPECT_EQ(m_store.ProgramDir(), m_install.Str() + "1.0.3/");
    EXPECT_EQ(m_store.DataDir(), m_install.Str());
    EXPECT_EQ(m_store.ImageDir(), "Image");
    EXPECT_TRUE(std::filesystem::is_directory(m_install / "Image"));
    EXPECT_EQ(Query(m_install / "rcd", ".schema"),
              "CREATE TABLE items(msg_picurl varchar(200),msg_top varchar(2),"
              "msg_title varchar(200),msg_date varchar(30),msg_url varchar(200),"
              "msg_id varchar(15),msg_buyurl varchar(200),ID integer primary key autoincrement);\n"
              "CREATE TABLE sqlite_sequence(name,seq);\n"
              "CREATE TABLE itemflag(msg_date varchar(200));\n");
}

TEST_F(ItemStoreTest, ReopenKeepsDealsAndTheDateMark) {
    DealItem deal = MakeDeal("first", kDay2);
    ASSERT_TRUE(m_store.InsertIfNew(deal));
    // The fixture's connection is closed before a second store opens the same file, so the second
    // store reads only what was committed.
    m_store.Close();

    ItemStore again;
    // The second store finds the same install through ExecutablePath. It must read back both the
    // row and the mark: an older deal is refused only because the kDay2 mark survived the reopen.
    again.Open(ExecutablePath());
    ASSERT_TRUE(again.IsReady());
    std::vector<DealItem> items;
    ASSERT_TRUE(again.ReadAll(items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].msg_title, "first");
    DealItem older = MakeDeal("older", kDay1);
    EXPECT_FALSE(again.InsertIfNew(older));
}

// A crash between storing the row and moving the mark stored the deal again at the next start;
// a mark that cannot be moved left the row behind it and the deal was stored at the next poll.
TEST_F(ItemStoreTest, TheRowAndTheMarkAreCommittedTogether) {
    // The store is expected to set write-ahead logging, so connections such as the one Query opens
    // can read and write beside it.
    EXPECT_EQ(Query(m_install / "rcd", "pragma journal_mode"), "wal\n");
    DealItem first = MakeDeal("first", kDay1);
    ASSERT_TRUE(m_store.InsertIfNew(first));
    // The trigger aborts any update of the mark. An insert that then fails to move the mark must
    // also drop its new row.
    Query(m_install / "rcd",
          "create trigger refuse before update on itemflag begin select raise(abort, 'no'); end");

    DealItem second = MakeDeal("second", kDay2);
    EXPECT_FALSE(m_store.InsertIfNew(second));
    // Only the first row remains and the mark still holds kDay1, so the refused deal left no
    // trace.
    EXPECT_EQ(Query(m_install / "rcd", "select msg_title from items; select * from itemflag"),
              std::string("first\n") + kDay1 + "\n");

    Query(m_install / "rcd", "drop trigger refuse");
    // The deal is rebuilt because InsertIfNew takes it by reference, which resets any field the
    // failed call rewrote.
    second = MakeDeal("second", kDay2);
    EXPECT_TRUE(m_store.InsertIfNew(second));
    // The repeat is refused because the mark now equals its own date, kDay2.
    EXPECT_FALSE(m_store.InsertIfNew(second));
    EXPECT_EQ(Query(m_install / "rcd", "select msg_title from items; select * from itemflag"),
              std::string("first\nsecond\n") + kDay2 + "\n");
}

TEST_F(ItemStoreTest, OnlyDealsNewerThanTheMarkAreStored) {
    DealItem first = MakeDeal("first", kDay2);
    EXPECT_TRUE(m_store.InsertIfNew(first));  // nothing stored yet: any date is new
    const struct {
        const char* title;
        const char* date;
        bool stored;
    } cases[] = {
        {"same date", "Sat, 11 09 2012 10:20:30", false},
        {"older", kDay1, false},
        {"newer", kDay3, true},
        {"undated", "", false},
    };
    for (const auto& c : cases) {
        DealItem deal = MakeDeal(c.title, c.date);
        EXPECT_EQ(m_store.InsertIfNew(deal), c.stored) << c.title;
    }
    EXPECT_EQ(Query(m_install / "rcd", "select msg_date from itemflag"), std::string(kDay3) + "\n");
    // The mark is one row that gets updated, never a growing log of dates.
    EXPECT_EQ(Query(m_install / "rcd", "select count(*) from itemflag"), "1\n");
}

TEST_F(ItemStoreTest, AMarkThatCannotBeReadMakesNoDealNew) {
    DealItem deal = MakeDeal("first", kDay2);
    // The first insert creates the mark, so the dropped table below really held a row.
    ASSERT_TRUE(m_store.InsertIfNew(deal));
    // Another program leaves the mark's table unreadable (here: gone); an old deal must not count
    // as new, which would store it again and move the mark back.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((m_install / "rcd").c_str(), &other), SQLITE_OK);
    // A separate connection drops the table behind the store's back; the fixture's connection
    // stays open.
    ASSERT_EQ(sqlite3_exec(other, "drop table itemflag", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // When the mark cannot be read, the answer is "not newer" rather than "nothing stored yet".
    EXPECT_FALSE(m_store.IsNewerThanFlag(kDay1));
    DealItem old = MakeDeal("older", kDay1);
    EXPECT_FALSE(m_store.InsertIfNew(old));
}

TEST_F(ItemStoreTest, QuotesAndBytesInTextsAreKept) {
    // Quotes, semicolons and a comment marker test whether texts reach the row as given. The page
    // and buy addresses carry quotes too.
    DealItem deal = MakeDeal("it's a \"deal\" ' ; drop table items; --", kDay1,
                             "http://x.example/?a='1'", "http://buy.example/\"q\"");
    deal.msg_title += std::string("\xCB\xF9\xD3\xD0", 4);  // GBK bytes pass unchanged
    ASSERT_TRUE(m_store.InsertIfNew(deal));
    std::vector<DealItem> items;
    ASSERT_TRUE(m_store.ReadAll(items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].msg_title, deal.msg_title);
    EXPECT_EQ(items[0].msg_url, deal.msg_url);
    EXPECT_EQ(items[0].msg_buyurl, deal.msg_buyurl);
    // A fresh row has an empty msg_top, meaning not yet marked read.
    EXPECT_EQ(items[0].msg_top, "");
    EXPECT_EQ(items[0].msg_desc, "");  // the description is not stored
}

TEST_F(ItemStoreTest, ReadAllGivesNewestFirstAndAnEmptyTableGivesNothing) {
    std::vector<DealItem> items;
    // An empty table still counts as success and yields an empty vector.
    EXPECT_TRUE(m_store.ReadAll(items));
    EXPECT_TRUE(items.empty());
    for (const char* date : {kDay1, kDay2, kDay3}) {
        DealItem deal = MakeDeal(std::string("deal ") + date, date);
        ASSERT_TRUE(m_store.InsertIfNew(deal));
    }
    ASSERT_TRUE(m_store.ReadAll(items));
    ASSERT_EQ(items.size(), 3u);
    // ReadAll returns the newest row first, so kDay3 comes before kDay1.
    EXPECT_EQ(items[0].msg_date, kDay3);
    EXPECT_EQ(items[2].msg_date, kDay1);
}

// ClearAll removes every row and every queued deal and restarts ID numbering at 1. It leaves the
// date mark in place, so deals already seen stay old.
TEST_F(ItemStoreTest, ClearAllRestartsNumberingAndKeepsTheMark) {
    for (const char* date : {kDay1, kDay2}) {
        DealItem deal = MakeDeal(date, date);
        ASSERT_TRUE(m_store.InsertIfNew(deal));
    }
    m_store.PushNewDeal(MakeDeal("queued", kDay2));
    EXPECT_TRUE(m_store.ClearAll());
    EXPECT_EQ(m_store.QueuedDealCount(), 0u);
    std::vector<DealItem> items;
    ASSERT_TRUE(m_store.ReadAll(items));
    EXPECT_TRUE(items.empty());
    // NextItemId gives the ID the next row will get, here "1" after the restart.
    EXPECT_EQ(m_store.NextItemId(), "1");

    DealItem old = MakeDeal("old again", kDay2);
    // Refused because the mark still holds kDay2 after ClearAll.
    EXPECT_FALSE(m_store.InsertIfNew(old));
    DealItem fresh = MakeDeal("fresh", kDay3);
    EXPECT_TRUE(m_store.InsertIfNew(fresh));
    // The first row after the clear takes ID 1.
    EXPECT_EQ(Query(m_install / "rcd", "select ID, msg_title from items"), "1|fresh\n");
}

TEST_F(ItemStoreTest, MarkReadByPageOrBuyAddressAndMarkAllRead) {
    DealItem a = MakeDeal("a", kDay1, "http://x/a", "http://buy/shared");
    DealItem b = MakeDeal("b", kDay2, "http://x/b", "http://buy/b");
    DealItem c = MakeDeal("c", kDay3, "http://x/c", "http://buy/shared");
    for (DealItem* d : {&a, &b, &c}) ASSERT_TRUE(m_store.InsertIfNew(*d));

    // MarkRead sets msg_top to '1' on rows whose msg_url or msg_buyurl equals the address. Here
    // two rows share one buy address.
    EXPECT_TRUE(m_store.MarkRead("http://buy/shared"));  // matches only msg_buyurl of a and c
    EXPECT_EQ(Query(m_install / "rcd", "select msg_title, msg_top from items order by ID"),
              "a|1\nb|\nc|1\n");
    EXPECT_TRUE(m_store.MarkRead("http://x/b"));
    // An address that matches no row still returns true: nothing to mark is not an error.
    EXPECT_TRUE(m_store.MarkRead("http://nowhere/"));
    EXPECT_EQ(Query(m_install / "rcd", "select count(*) from items where msg_top='1'"), "3\n");

    DealItem d = MakeDeal("d", "Thu, 13 09 2012 08:00:00");
    ASSERT_TRUE(m_store.InsertIfNew(d));
    m_store.PushNewDeal(d);
    // MarkAllRead marks every row, including one stored after the earlier calls, and also empties
    // the queue.
    EXPECT_TRUE(m_store.MarkAllRead());
    EXPECT_EQ(m_store.QueuedDealCount(), 0u);
    EXPECT_EQ(Query(m_install / "rcd", "select count(*) from items where msg_top='1'"), "4\n");
}

TEST_F(ItemStoreTest, QueueIsFirstInFirstOutAndGivesAnEmptyDealWhenEmpty) {
    m_store.PushNewDeal(MakeDeal("one", kDay1));
    m_store.PushNewDeal(MakeDeal("two", kDay2));
    EXPECT_EQ(m_store.PopNewDeal().msg_title, "one");
    EXPECT_EQ(m_store.PopNewDeal().msg_title, "two");
    // An empty queue yields a default-built DealItem rather than failing.
    EXPECT_EQ(m_store.PopNewDeal(), DealItem{});
    m_store.PushNewDeal(MakeDeal("three", kDay3));
    m_store.ClearNewDeals();
    EXPECT_EQ(m_store.PopNewDeal(), DealItem{});
    // Queuing is on by default.
    EXPECT_TRUE(m_store.QueueNewDeals());
    m_store.SetQueueNewDeals(false);
    EXPECT_FALSE(m_store.QueueNewDeals());
}

TEST_F(ItemStoreTest, QueueIfEnabledFollowsTheSwitch) {
    // This deal is queued because queuing is on, then thrown away by ClearNewDeals, so the count
    // below tests only the call made while queuing is off.
    m_store.QueueIfEnabled(MakeDeal("while on", kDay1));
    m_store.SetQueueNewDeals(false);
    m_store.ClearNewDeals();
    m_store.QueueIfEnabled(MakeDeal("while off", kDay2));
    EXPECT_EQ(m_store.QueuedDealCount(), 0u);
    m_store.SetQueueNewDeals(true);
    m_store.QueueIfEnabled(MakeDeal("on again", kDay3));
    EXPECT_EQ(m_store.PopNewDeal().msg_title, "on again");
}

TEST(ItemStoreNotReadyTest, DoesNothingButStillEmptiesTheQueue) {
    TempDir install;
    std::filesystem::create_directories(install / "1.0.3");
    // A folder where the database file belongs makes Open fail, which leaves the store not ready.
    std::filesystem::create_directories(install / "rcd");  // a folder where the database should be
    ItemStore store;
    store.Open((install / "1.0.3" / "pavix").string());
    EXPECT_FALSE(store.IsReady());

    DealItem deal = MakeDeal("x", kDay1);
    EXPECT_FALSE(store.InsertIfNew(deal));
    EXPECT_FALSE(store.IsNewerThanFlag(kDay2));
    EXPECT_FALSE(store.SetFlagDate(kDay2));
    EXPECT_FALSE(store.MarkRead("http://x"));
    // The vector starts non-empty to show that ReadAll empties it even when it fails.
    std::vector<DealItem> items{deal};
    EXPECT_FALSE(store.ReadAll(items));
    EXPECT_TRUE(items.empty());

    store.PushNewDeal(deal);
    // With no database, MarkAllRead and ClearAll return false but still empty the in-memory queue.
    EXPECT_FALSE(store.MarkAllRead());
    EXPECT_EQ(store.QueuedDealCount(), 0u);
    store.PushNewDeal(deal);
    EXPECT_FALSE(store.ClearAll());
    EXPECT_EQ(store.QueuedDealCount(), 0u);
}

// A reader of the file at the moment the tables are made (here: a transaction on the empty file
// that a first start has just created) only delays the start; the store is usable afterwards.
TEST(ItemStoreSharedFileTest, AReaderHoldingTheFileWhileTheTablesAreMadeOnlyDelaysThem) {
    TempDir install;
    std::filesystem::create_directories(install / "1.0.3");
    { std::ofstream created(install / "rcd"); }
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2((install / "rcd").c_str(), &reader, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    // A read-only connection opens a transaction and holds the file.
    ASSERT_EQ(sqlite3_exec(reader, "begin; select count(*) from sqlite_master", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // The reader commits after 200 ms. Open has to wait for this rather than give up.
    std::thread release([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sqlite3_exec(reader, "commit", nullptr, nullptr, nullptr);
    });

    ItemStore store;
    store.Open((install / "1.0.3" / "pavix").string());
    // The join comes before the checks so the reader has surely let go.
    release.join();
    EXPECT_TRUE(store.IsReady());
    DealItem deal = MakeDeal("stored", kDay1);
    EXPECT_TRUE(store.InsertIfNew(deal));
    store.Close();
    sqlite3_close(reader);
}

TEST(ItemStoreFoldersTest, AFolderNamedInTheNarrowCharsetHoldsTheStore) {
    // 中文 in GBK, under a GBK locale; and Latin-1 bytes that are not UTF-8, under a UTF-8 locale.
    for (const auto& [charset, name] : {std::pair<const char*, const char*>{"GBK", "\xD6\xD0\xCE\xC4"},
                                        {"UTF-8", "caf\xE9"}}) {
        SCOPED_TRACE(charset);
        // ForceNarrowCharset sets the charset used for narrow path strings, so the folder name's
        // bytes are read in that charset.
        ForceNarrowCharset(charset);
        TempDir root;
        const std::filesystem::path install = root / name;
        std::filesystem::create_directories(install / "1.0.3");
        ItemStore store;
        store.Open((install / "1.0.3" / "pavix").string());
        // The database and picture folder must be made in the folder named by these bytes.
        EXPECT_TRUE(store.IsReady());
        DealItem deal = MakeDeal("stored", kDay1);
        EXPECT_TRUE(store.InsertIfNew(deal));
        store.Close();
        EXPECT_TRUE(std::filesystem::is_regular_file(install / "rcd"));
        EXPECT_TRUE(std::filesystem::is_directory(install / "Image"));
    }
    // Restores the default charset so later tests run unaffected.
    ForceNarrowCharset("");
}

TEST(ItemStoreFoldersTest, ProgramInTheRootFolderGivesAnEmptyDataFolder) {
    ItemStore store;
    TempDir cwd;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(cwd.Path());
    // The program sits in the root folder, so its data folder is the empty string.
    store.Open("/pavix");
    EXPECT_EQ(store.ProgramDir(), "/");
    EXPECT_EQ(store.DataDir(), "");
    EXPECT_TRUE(store.IsReady());
    // With an empty data folder, "rcd" and "Image" are made relative to the working directory,
    // which is why the test switches to a temporary one.
    EXPECT_TRUE(std::filesystem::exists(cwd / "rcd"));  // relative to the current folder
    EXPECT_TRUE(std::filesystem::is_directory(cwd / "Image"));
    store.Close();
    // Restoring the working directory runs even when an expectation above fails, because EXPECT
    // does not leave the test.
    std::filesystem::current_path(previous);
}

class ItemStorePictureTest : public StoreFixture {
protected:
    LoopbackServer m_server;
};

// A downloaded picture is saved as "<next row ID>.jpg" in the Image folder, and the deal's
// msg_picurl is rewritten to that file path.
TEST_F(ItemStorePictureTest, PictureIsNamedAfterTheNextId) {
    m_server.Serve("/p.jpg", "JPEGDATA", "image/jpeg");
    DealItem first = MakeDeal("first", kDay1);
    first.msg_picurl = m_server.Url("/p.jpg");
    ASSERT_TRUE(m_store.InsertIfNew(first));
    EXPECT_EQ(first.msg_picurl, m_install.Str() + "Image/1.jpg");
    EXPECT_EQ(ReadFileBytes(m_install / "Image" / "1.jpg"), "JPEGDATA");

    DealItem second = MakeDeal("second", kDay2);
    second.msg_picurl = m_server.Url("/p.png");
    ASSERT_TRUE(m_store.InsertIfNew(second));
    // A ".png" address is not fetched. The deal is still stored, with an empty picture path.
    EXPECT_EQ(second.msg_picurl, "");
    std::vector<DealItem> items;
    ASSERT_TRUE(m_store.ReadAll(items));
    // items[1] is the older, first deal, since ReadAll lists newest first; its stored path is
    // unchanged.
    EXPECT_EQ(items[1].msg_picurl, m_install.Str() + "Image/1.jpg");
}

TEST_F(ItemStorePictureTest, APictureFollowsItsRowWhenTheTableIsEmptiedDuringItsDownload) {
    for (const char* title : {"one", "two"}) {
        DealItem deal = MakeDeal(title, title == std::string("one") ? kDay1 : kDay2);
        ASSERT_TRUE(m_store.InsertIfNew(deal));
    }
    // The picture is named 3.jpg when its download starts; "delete every deal" comes meanwhile,
    // so the row is numbered 1.
    m_server.ServeSlow("/p.jpg", "JPEGDATA", 4, std::chrono::milliseconds(150));
    DealItem third = MakeDeal("three", kDay3);
    third.msg_picurl = m_server.Url("/p.jpg");
    // The worker captures third by reference, so the rewritten msg_picurl can be read after join.
    std::thread worker([&] { EXPECT_TRUE(m_store.InsertIfNew(third)); });
    while (m_server.RequestCount("/p.jpg") == 0) std::this_thread::yield();
    ASSERT_TRUE(m_store.ClearAll());
    worker.join();

    const std::string picture = m_install.Str() + "Image/1.jpg";
    EXPECT_EQ(third.msg_picurl, picture);
    std::vector<DealItem> items;
    ASSERT_TRUE(m_store.ReadAll(items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].msg_picurl, picture);
    EXPECT_EQ(ReadFileBytes(m_install / "Image" / "1.jpg"), "JPEGDATA");
    // The picture file takes the row's final ID, and no file is left under the ID it was first
    // named for.
    EXPECT_FALSE(std::filesystem::exists(m_install / "Image" / "3.jpg"));
}

// A failed download still stores the deal, with an empty picture path. The 404 body is never
// written into the Image folder.
TEST_F(ItemStorePictureTest, FailedPictureStoresTheDealWithoutAPicture) {
    m_server.ServeStatus("/missing.jpg", 404, "<html>not here</html>");
    DealItem deal = MakeDeal("no picture", kDay1);
    deal.msg_picurl = m_server.Url("/missing.jpg");
    ASSERT_TRUE(m_store.InsertIfNew(deal));
    EXPECT_EQ(deal.msg_picurl, "");
    EXPECT_FALSE(std::filesystem::exists(m_install / "Image" / "1.jpg"));
    EXPECT_TRUE(std::filesystem::is_empty(m_install / "Image"));
}

TEST_F(ItemStorePictureTest, NothingIsStoredOnceStoppingHasBegun) {
    // A picture cut off by shutdown must not leave its deal stored without it for good: the
    // deal stays new and is offered again at the next start.
    m_server.Serve("/p.jpg", "JPEGDATA", "image/jpeg");
    TransferAbort abort;
    // The store holds this pointer and checks it during transfers.
    m_store.SetTransferAbort(&abort);
    abort.Request();
    DealItem deal = MakeDeal("cut off", kDay2);
    deal.msg_picurl = m_server.Url("/p.jpg");
    // With stopping requested, InsertIfNew stores nothing and returns false.
    EXPECT_FALSE(m_store.InsertIfNew(deal));
    std::vector<DealItem> items;
    ASSERT_TRUE(m_store.ReadAll(items));
    EXPECT_TRUE(items.empty());
    // Only a set mark would make kDay1 old, so the deal will count as new at the next start.
    EXPECT_TRUE(m_store.IsNewerThanFlag(kDay1));  // no date mark was set
    // Cleared before abort goes out of scope so the store keeps no pointer to a destroyed object.
    m_store.SetTransferAbort(nullptr);
}

}  // namespace
