// The store's change mark: it moves with every change a ReadAll would show, made through the
// store on either thread or by another connection to the file, and stays while nothing changes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <thread>

#include "StoreFixture.h"

namespace {

const char kDay1[] = "Mon, 10 09 2012 10:00:00 ";
const char kDay2[] = "Tue, 11 09 2012 10:20:30 ";

using ChangeMarkTest = StoreFixture;

// MarkOf records a failed read without stopping the test. A failed read then shows up as a default
// mark in the comparison that follows.
ItemStore::ChangeMark MarkOf(ItemStore& store) {
    ItemStore::ChangeMark mark;
    EXPECT_TRUE(store.ReadChangeMark(mark));
    return mark;
}

// Runs `sql` through a connection of its own, as another program would.
void OtherConnection(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// The mark must not move for a second reading, for a ReadAll, or for a MarkRead whose address
// matches no row.
TEST_F(ChangeMarkTest, StaysWhileNothingChanges) {
    const ItemStore::ChangeMark empty = MarkOf(m_store);
    EXPECT_EQ(MarkOf(m_store), empty);
    std::vector<DealItem> items;
    ASSERT_TRUE(m_store.ReadAll(items));
    EXPECT_EQ(MarkOf(m_store), empty) << "reading changes nothing";
    EXPECT_TRUE(m_store.MarkRead("http://nobody.example/"));
    EXPECT_EQ(MarkOf(m_store), empty) << "a statement that changes no row";
}

// Each case is compared only with the mark taken just before it, but the cases depend on each
// other in order. "one" must be stored before it is marked read, "three" must be inserted before
// its title changes, and ClearAll runs last, when there are rows to delete.
TEST_F(ChangeMarkTest, MovesWithEveryChangeAReadWouldShow) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::string db = m_store.DatabasePath();
    const Case cases[] = {
        {"a deal stored by the worker's thread",
         [this] {
             // The insert runs on a thread of its own and is joined before the mark is read, so
             // the change is complete when it is compared.
             std::thread worker([this] {
                 DealItem deal = MakeDeal("one", kDay1);
                 EXPECT_TRUE(m_store.InsertIfNew(deal));
             });
             worker.join();
         }},
        {"a deal marked read",
         [this] { EXPECT_TRUE(m_store.MarkRead("http://deals.example/one")); }},
        {"every deal marked read after a new one",
         [this] {
             DealItem deal = MakeDeal("two", kDay2);
             EXPECT_TRUE(m_store.InsertIfNew(deal));
             EXPECT_TRUE(m_store.MarkAllRead());
         }},
        {"a row written by another connection",
         [&db] {
             // The raw insert gives literal values for the columns it lists and does not go
             // through InsertIfNew.
             OtherConnection(db,
                             "insert into items(msg_picurl,msg_top,msg_title,msg_date,msg_url,"
                             "msg_id,msg_buyurl) values('','','three','','','','')");
         }},
        {"a title changed by another connection",
         [&db] { OtherConnection(db, "update items set msg_title='3' where msg_title='three'"); }},
        {"every deal deleted", [this] { EXPECT_TRUE(m_store.ClearAll()); }},
    };
    for (const Case& c : cases) {
        const ItemStore::ChangeMark before = MarkOf(m_store);
        c.change();
        EXPECT_NE(MarkOf(m_store), before) << c.name;
    }
}

// A store that was never opened reports failure and leaves the mark equal to a default-constructed
// one.
TEST(ChangeMarkNotReadyTest, GivesNoMark) {
    ItemStore store;  // never opened
    ItemStore::ChangeMark mark;
    EXPECT_FALSE(store.ReadChangeMark(mark));
    EXPECT_EQ(mark, ItemStore::ChangeMark{});
}

}  // namespace
