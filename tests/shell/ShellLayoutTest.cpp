// Where the main window and the about box go, and what a count change repaints.
#include "ShellLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(ShellLayoutTest, CentredPlace) {
    EXPECT_EQ(CentredPlace({0, 0, 1280, 776}, {515, 580}), QPoint(382, 98));
    EXPECT_EQ(CentredPlace({100, 50, 800, 600}, {200, 100}), QPoint(400, 300));
}

TEST(ShellLayoutTest, AboutBoxCentresOverTheOwnerOrTheWorkAreaAndStaysInside) {
    const QRect work{0, 24, 1280, 752};
    const QSize box{353, 83};
    const struct {
        const char* name;
        QRect owner;  // null: no owner to centre over
        QPoint expected;
    } cases[] = {
        {"no owner: middle of the work area", {}, {463, 358}},
        {"over the owner", {382, 110, 515, 580}, {463, 358}},
        {"owner off to the left", {-400, 300, 515, 580}, {0, 548}},
        {"owner below the work area", {900, 700, 515, 580}, {927, 693}},
        {"owner above", {100, -500, 200, 100}, {24, 24}},
    };
    for (const auto& c : cases) {
        const QRect* owner = c.owner.isNull() ? nullptr : &c.owner;
        EXPECT_EQ(AboutPlace(work, owner, box), c.expected) << c.name;
    }
    // A box larger than the work area keeps its top-left corner visible.
    EXPECT_EQ(AboutPlace({10, 20, 100, 50}, nullptr, box), QPoint(10, 20));
}

TEST(ShellLayoutTest, CountLabelAreaCoversTheOldAndTheNewLabel) {
    EXPECT_EQ(CountLabelArea({90, 16}, {120, 16}), QRect(kCountPos, QSize(120, 16)));
    EXPECT_EQ(CountLabelArea({120, 18}, {90, 16}), QRect(kCountPos, QSize(120, 18)));
    EXPECT_EQ(CountLabelArea({}, {90, 16}), QRect(kCountPos, QSize(90, 16)));
}

}  // namespace
