// ReadAll into a vector that already holds deals gives exactly what it gives into an empty one:
// every field of every deal, nothing left over from before, in the same order.
#include <gtest/gtest.h>

#include "StoreFixture.h"

namespace {

using ReadAllReuseTest = StoreFixture;

void ExpectSame(const std::vector<DealItem>& a, const std::vector<DealItem>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].msg_picurl, b[i].msg_picurl) << what << " " << i;
        EXPECT_EQ(a[i].msg_url, b[i].msg_url) << what << " " << i;
        EXPECT_EQ(a[i].msg_type, b[i].msg_type) << what << " " << i;
        EXPECT_EQ(a[i].msg_id, b[i].msg_id) << what << " " << i;
        EXPECT_EQ(a[i].msg_title, b[i].msg_title) << what << " " << i;
        EXPECT_EQ(a[i].msg_desc, b[i].msg_desc) << what << " " << i;
        EXPECT_EQ(a[i].msg_date, b[i].msg_date) << what << " " << i;
        EXPECT_EQ(a[i].msg_categories, b[i].msg_categories) << what << " " << i;
        EXPECT_EQ(a[i].msg_buyurl, b[i].msg_buyurl) << what << " " << i;
        EXPECT_EQ(a[i].msg_top, b[i].msg_top) << what << " " << i;
    }
}

// A deal with every field set, as no stored row is.
DealItem Filled(const std::string& tag) {
    DealItem d;
    for (std::string* f :
         {&d.msg_picurl, &d.msg_url, &d.msg_type, &d.msg_id, &d.msg_title, &d.msg_desc, &d.msg_date,
          &d.msg_categories, &d.msg_buyurl, &d.msg_top}) {
        *f = "left over from before, long enough to live on the heap " + tag;
    }
    return d;
}

TEST_F(ReadAllReuseTest, AFilledVectorReadsAsAnEmptyOne) {
    const char* dates[] = {"Mon, 10 09 2012 10:00:00 ", "Tue, 11 09 2012 10:20:30 ",
                           "Wed, 12 09 2012 08:00:00 "};
    for (int i = 0; i < 3; ++i) {
        DealItem deal = MakeDeal("deal " + std::to_string(i), dates[i], "",
                                 i == 1 ? "http://buy.example/1" : "");
        ASSERT_TRUE(m_store.InsertIfNew(deal));
    }
    ASSERT_TRUE(m_store.MarkRead("http://deals.example/deal 0"));
    std::vector<DealItem> fresh;
    ASSERT_TRUE(m_store.ReadAll(fresh));
    ASSERT_EQ(fresh.size(), 3u);

    const struct {
        const char* name;
        size_t before;
    } cases[] = {{"fewer before", 1}, {"as many before", 3}, {"more before", 7}};
    for (const auto& c : cases) {
        std::vector<DealItem> reused;
        for (size_t i = 0; i < c.before; ++i) reused.push_back(Filled(std::to_string(i)));
        ASSERT_TRUE(m_store.ReadAll(reused)) << c.name;
        ExpectSame(reused, fresh, c.name);
    }

    // An emptied table and a store that is not ready leave nothing behind either.
    std::vector<DealItem> reused = fresh;
    ASSERT_TRUE(m_store.ClearAll());
    EXPECT_TRUE(m_store.ReadAll(reused));
    EXPECT_TRUE(reused.empty());
    ItemStore closed;
    reused = fresh;
    EXPECT_FALSE(closed.ReadAll(reused));
    EXPECT_TRUE(reused.empty());
}

}  // namespace
