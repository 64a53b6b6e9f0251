/*
 * Checks the deal popup's three layout helpers against hand-worked pixel values: where the popup
 * sits in the available screen area, which pixels its rounded window shape keeps, and where its
 * three text blocks start.
 */
#include "TipLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(TipLayoutTest, PlaceIsThreeAndTwoPixelsInFromTheLowerRightOfTheAvailableArea) {
    const struct {
        const char* name;
        QRect available;
        QPoint expected;
    } cases[] = {
        {"plain screen", QRect(0, 0, 1920, 1080), QPoint(1920 - 302 - 3, 1080 - 187 - 2)},
        {"panel at the bottom", QRect(0, 0, 1366, 728), QPoint(1366 - 305, 728 - 189)},
        {"panel at the top and left", QRect(64, 32, 1856, 1048), QPoint(1920 - 305, 1080 - 189)},
    };
    // The place is measured from the available rect's right and bottom edges, not from its size:
    // for (64, 32, 1856, 1048) the right edge is 1920, so x = 1920 - 302 - 3 = 1615 and y = 1080 -
    // 187 - 2 = 891.
    for (const auto& c : cases) EXPECT_EQ(TipPlace(c.available, {302, 187}), c.expected) << c.name;
}

TEST(TipLayoutTest, RegionRoundsEachCornerAndKeepsTheEdges) {
    const QSize size(302, 187);
    const QRegion region = RoundedWindowRegion(size);
    EXPECT_EQ(region.boundingRect(), QRect(QPoint(0, 0), size));

    const struct {
        QPoint p;
        bool inside;
    } pixels[] = {
        // corners cut
        {{0, 0}, false},
        {{1, 0}, false},
        {{0, 1}, false},
        {{301, 0}, false},
        {{300, 0}, false},
        {{301, 1}, false},
        {{0, 186}, false},
        {{1, 186}, false},
        {{0, 185}, false},
        {{301, 186}, false},
        {{300, 186}, false},
        {{301, 185}, false},
        // edges kept
        {{2, 0}, true},
        {{151, 0}, true},
        {{0, 93}, true},
        {{301, 93}, true},
        {{151, 186}, true},
        {{1, 1}, true},
        {{300, 185}, true},
        {{150, 93}, true},
    };
    // Each corner loses an L of three pixels, such as (0,0), (1,0) and (0,1) at the top left,
    // while the diagonal pixel (1,1) and the pixel two along, (2,0), stay in the region.
    for (const auto& px : pixels)
        EXPECT_EQ(region.contains(px.p), px.inside) << px.p.x() << "," << px.p.y();

    EXPECT_TRUE(RoundedWindowRegion({0, 0}).isEmpty());
}

TEST(TipLayoutTest, EachTextStartsFivePixelsBelowThePreviousOne) {
    const struct {
        int titleHeight, dateHeight;
        TipTextTops expected;
    } cases[] = {{0, 0, {30, 35, 40}}, {18, 15, {30, 53, 73}}, {54, 15, {30, 89, 109}}};
    for (const auto& c : cases) {
        // The title always starts at 30; date = 30 + titleHeight + 5 and desc = date + dateHeight
        // + 5, so heights 18 and 15 give 53 and 73.
        const TipTextTops tops = TipTextLayout(c.titleHeight, c.dateHeight);
        EXPECT_EQ(tops.date, c.expected.date) << c.titleHeight;
        EXPECT_EQ(tops.desc, c.expected.desc) << c.titleHeight;
        EXPECT_EQ(tops.title, c.expected.title);
    }
}

}  // namespace
