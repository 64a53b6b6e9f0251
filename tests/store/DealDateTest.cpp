/*
 * Checks how a stored date text is read into a DealDate and how two deals are ordered by it.
 * ReadDealDate takes day, month, year and time after the weekday and comma, stops at the first
 * field it cannot read, and leaves that field and the rest at zero. EarlierThan compares these
 * fields from the year down.
 */
#include <gtest/gtest.h>

#include "DealItem.h"

namespace {

TEST(DealDateTest, ReadsNormalisedDates) {
    const struct {
        const char* text;
        DealDate expected;
    } cases[] = {
        {"Tue, 11 09 2012 10:20:30 ", {2012, 9, 11, 10, 20, 30}},
        {"Mon, 01 10 2012 08:00:00", {2012, 10, 1, 8, 0, 0}},
        {"", {}},
        {"Tue,", {}},
        {"Tue, 11 Sep 2012 10:20:30", {0, 0, 11, 0, 0, 0}},  // month word stops the reading
        {"Tue, 11 09 2012", {2012, 9, 11, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadDealDate(c.text), c.expected) << c.text;
}

TEST(DealDateTest, EarlierThanComparesFieldByFieldFromTheYear) {
    DealItem a, b;
    a.msg_date = "Mon, 31 12 2011 23:59:59";
    b.msg_date = "Sun, 01 01 2012 00:00:00";
    EXPECT_TRUE(EarlierThan(a, b));
    EXPECT_FALSE(EarlierThan(b, a));
    b.msg_date = "Fri, 31 12 2011 23:59:59 ";  // another weekday and a blank: the same date
    EXPECT_FALSE(EarlierThan(a, b));
    EXPECT_FALSE(EarlierThan(b, a));
    DealItem undated;
    // A deal with no date reads as all zeros, so it sorts before any dated deal.
    EXPECT_TRUE(EarlierThan(undated, a));
}

}  // namespace
