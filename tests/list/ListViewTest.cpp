// The list as the user meets it, rendered offscreen: entries and their markups, the scroll bars
// clicked with the mouse, the wheel, what the paint puts where, and a click on a drawn button
// starting the browser command, marking read and reloading.
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <chrono>
#include <thread>

#include "ListFixture.h"
#include "UiLibrary.h"

namespace {

// The grey the list uses for picture frames and separators, and the white of its background,
// written as RGB only so they compare directly with what Pixel returns.
constexpr QRgb kGrey = 0x999999;
constexpr QRgb kWhite = 0xFFFFFF;

// Drops the alpha byte, so a grabbed pixel compares equal to kGrey or kWhite whatever alpha the
// grab stored.
QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// Where a scroll bar's part is, from the bar's own style.
QPoint PartOf(QScrollBar* bar, QStyle::SubControl part) {
    // The option copies the bar's range, position and steps, so subControlRect computes the same
    // geometry the style hit-tests against; with a default option the thumb and page areas would
    // be laid out for a different bar, and a click could land on the wrong part.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = false;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar).center();
}

// Sends one vertical wheel step at local point (200, 200), synchronously. The list moves 35 pixels
// per event whatever the delta's size: -1 and -120 both move it down 35, and +120 moves it up 35.
void Wheel(QWidget* widget, int delta) {
    QWheelEvent event(QPointF(200, 200), widget->mapToGlobal(QPointF(200, 200)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

std::u16string Markup(const TextItem& item) { return item.text->GetMarkup(); }

}  // namespace

// TopDown lists the entries with the last added first, so the long title is entries[0] and the
// first, short one is entries[2].
TEST_F(ListFixture, EntriesShowReadStateAndWrapLongTitles) {
    AddDeal(Deal("短标题 a/b"));
    AddDeal(Deal("已读的优惠", "", "", "1"));
    AddDeal(Deal(
        "很长的标题：这是一条非常长的优惠信息标题，它在三百二十五像素的宽度里一定会折成好几行"));
    MakeList();
    Reload();
    const auto entries = TopDown();
    ASSERT_EQ(entries.size(), 3u);
    const ListEntry& wrapped = *entries[0];
    const ListEntry& read = *entries[1];
    const ListEntry& unread = *entries[2];

    // An unread title starts with a link showing the new-badge picture, found by its id, before
    // the font tag. A read title has no badge and uses line_space=8 instead of 5; both entries
    // still come out 106 high. The title's '/' is doubled in the markup, while the URLs below keep
    // a single '/'.
    const std::u16string badge =
        u"/a,p=" + FormatMarkup(u"%d", {(long long)g_newBadgePic->GetId()});
    EXPECT_EQ(Markup(unread.title),
              badge +
                  u"/ /font, font_height=14, font_bold=1, c=0x333333, line_space=5, "
                  u"line_width=325/短标题 a//b");
    EXPECT_EQ(Markup(read.title),
              u"/font, font_height=14, font_bold=1, c=0x333333, line_space=8, "
              u"line_width=325/已读的优惠");
    EXPECT_EQ(Markup(unread.date),
              u"/font, font_height=14, line_space=3, line_width=325, c=0x666666/"
              u"Tue, 15 12 2026 16:30:00 ");
    EXPECT_EQ(Markup(unread.detailsLink),
              u"/a, p4=" + FormatMarkup(u"%d", {(long long)g_detailsButtonPic->GetId()}) + u"/");
    EXPECT_EQ(Markup(unread.buyLink),
              u"/a, p4=" + FormatMarkup(u"%d", {(long long)g_buyButtonPic->GetId()}) + u"/");
    EXPECT_EQ(unread.detailsLink.url, "http://deals.example/短标题 a/b");
    EXPECT_EQ(unread.buyLink.url, "http://buy.example/短标题 a/b");

    // The layout every entry shares. Picture at (10, 10); title at (125, 8); date 5 pixels under
    // the title; both buttons 5 pixels under the date. The buy button starts at 135 plus the
    // details button's width. The entry's right edge is the title's right edge.
    for (const ListEntry* e : entries) {
        EXPECT_EQ(e->title.owned, 1);
        EXPECT_EQ(e->title.x, 125);
        EXPECT_EQ(e->title.y, 8);
        EXPECT_EQ(e->date.y, 8 + e->title.text->GetHeight() + 5);
        EXPECT_EQ(e->detailsLink.y, e->date.y + e->date.text->GetHeight() + 5);
        EXPECT_EQ(e->buyLink.y, e->detailsLink.y);
        EXPECT_EQ(e->buyLink.x, 135 + e->detailsLink.text->GetWidth());
        EXPECT_EQ(e->pictureX, 10);
        EXPECT_EQ(e->pictureY, 10);
        EXPECT_EQ(e->rect.right, 125 + e->title.text->GetWidth());
    }
    EXPECT_EQ(unread.Height(), 106);
    EXPECT_EQ(read.Height(), 106);
    // The long title is taller than two one-line titles less 5 pixels, so it broke into several
    // lines at width 325; its entry grows past 106, and the content height becomes 106 + 106 + its
    // height.
    EXPECT_GT(wrapped.title.text->GetHeight(), 2 * unread.title.text->GetHeight() - 5);
    EXPECT_GT(wrapped.Height(), 106);
    EXPECT_EQ(m_list->ContentRect(), (ListRect{0, 0, 450, 212 + wrapped.Height()}));
}

TEST_F(ListFixture, PicturesFallBackOnlyWhenTheDealHasNone) {
    // The newest deal ("red") comes first. It keeps its source width of 40 but is drawn stretched
    // over the box. "gone" gets a picture object with no image. "logo", which names no file, gets
    // the fallback at width 128.
    const auto file = m_install / "1.jpg";
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(file.string()), "PNG"));
    AddDeal(Deal("logo"));                                              // fallback
    AddDeal(Deal("gone", "", "", "", (m_install / "2.jpg").string()));  // never there
    AddDeal(Deal("red", "", "", "", file.string()));                    // stretched
    MakeList();
    Reload();
    const auto entries = TopDown();
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_TRUE(entries[0]->picture && entries[0]->picture->HasImage());
    EXPECT_EQ(entries[0]->picture->Width(), 40);
    ASSERT_TRUE(entries[1]->picture);
    EXPECT_FALSE(entries[1]->picture->HasImage());
    ASSERT_TRUE(entries[2]->picture && entries[2]->picture->HasImage());
    EXPECT_EQ(entries[2]->picture->Width(), 128);

    const QImage image = m_list->grab().toImage();
    // Red stretched over the whole 81 x 81 box, frames around every box, empty box stays white.
    EXPECT_EQ(Pixel(image, 10, 10), 0xFF0000u);
    EXPECT_EQ(Pixel(image, 90, 90), 0xFF0000u);
    // Entries start at y = 0, 106 and 212. Each frame runs from 9 to 91 on both axes, around the
    // 81 x 81 box that spans 10 to 90; the points checked are two corners and the middles of the
    // top and left edges.
    for (int top : {0, 106, 212}) {
        EXPECT_EQ(Pixel(image, 9, top + 9), kGrey) << top;
        EXPECT_EQ(Pixel(image, 91, top + 91), kGrey) << top;
        EXPECT_EQ(Pixel(image, 50, top + 9), kGrey) << top;
        EXPECT_EQ(Pixel(image, 9, top + 50), kGrey) << top;
    }
    EXPECT_EQ(Pixel(image, 50, 106 + 50), kWhite) << "a missing file shows an empty frame";
    // Counts the non-white pixels inside the third box (top 212); a drawn logo easily passes 500,
    // an empty box gives 0.
    int logoPixels = 0;
    for (int y = 212 + 10; y < 212 + 91; ++y) {
        for (int x = 10; x < 91; ++x) logoPixels += Pixel(image, x, y) != kWhite;
    }
    EXPECT_GT(logoPixels, 500) << "the fallback logo is drawn";
}

TEST_F(ListFixture, SeparatorsAndTheCaption) {
    // Before any deal is loaded, the list paints a caption near the middle; at least 20 non-white
    // pixels in that area show it is there.
    MakeList();
    QImage loading = m_list->grab().toImage();
    int captionPixels = 0;
    for (int y = 235; y < 255; ++y) {
        for (int x = 200; x < 300; ++x) captionPixels += Pixel(loading, x, y) != kWhite;
    }
    EXPECT_GT(captionPixels, 20) << "正在加载 is painted under the mark";

    AddDeals(2);
    // The list takes up the two new deals only once 1000 ms of fixture time have run. Each entry
    // is 106 high, so separators sit at y = 106 and 212 and run from x = 0 to 459. The top row
    // stays empty, and the caption is gone.
    m_timers.Advance(1000);
    const QImage image = m_list->grab().toImage();
    for (int x = 0; x < 500; x += 7) EXPECT_EQ(Pixel(image, x, 0), kWhite) << "no line on top";
    for (int y : {106, 212}) {
        EXPECT_EQ(Pixel(image, 0, y), kGrey) << y;
        EXPECT_EQ(Pixel(image, 459, y), kGrey) << y;
        EXPECT_EQ(Pixel(image, 460, y), kWhite) << y;
    }
    for (int y = 230; y < 260; ++y) {
        for (int x = 150; x < 350; ++x) ASSERT_EQ(Pixel(image, x, y), kWhite) << "no caption";
    }
}

TEST_F(ListFixture, ScrollBarsStepsWheelAndLimits) {
    // Four 106-pixel entries make 424 pixels, which fit the 425-pixel view. With no bar shown,
    // neither the wheel nor a page request moves the view.
    AddDeals(4);
    MakeList();
    Reload();
    EXPECT_EQ(m_list->ContentRect().Height(), 424);
    EXPECT_FALSE(m_list->VBarShown()) << "four entries fit 425 pixels";
    EXPECT_FALSE(m_list->VScrollBar()->isVisible());
    Wheel(m_list.get(), -120);
    m_list->OnVScroll(ScrollRequest::PageForward);
    EXPECT_EQ(m_list->VPos(), 0);

    // A fifth entry makes 530 pixels. The vertical bar takes its style width from the view, and
    // its maximum is 530 - 425 + 1 = 106. A line step moves 15, a page 35 and a wheel event 35: 0
    // → 15 → 50 → 85, then clamped at 106.
    AddDeal(Deal("fifth"));
    Reload();
    QScrollBar* bar = m_list->VScrollBar();
    const int barWidth = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    ASSERT_TRUE(m_list->VBarShown());
    EXPECT_FALSE(m_list->HBarShown());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(m_list->ViewRect(), (ListRect{0, 0, 500 - barWidth, 425}));
    EXPECT_EQ(bar->geometry(), QRect(500 - barWidth, 0, barWidth, 425));
    EXPECT_EQ(bar->maximum(), 530 - 425 + 1);

    QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(bar, QStyle::SC_ScrollBarAddLine));
    EXPECT_EQ(m_list->VPos(), 15) << "line down";
    EXPECT_EQ(bar->value(), 15);
    QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(bar, QStyle::SC_ScrollBarAddPage));
    EXPECT_EQ(m_list->VPos(), 50) << "page down";
    Wheel(bar, -1);
    EXPECT_EQ(m_list->VPos(), 85) << "one wheel message, however small; over the bar as well";
    Wheel(m_list.get(), -120);
    EXPECT_EQ(m_list->VPos(), 106) << "clamped at content - view + 1";
    EXPECT_EQ(bar->value(), 106);

    // At the end the last separator is the view's bottom row.
    const QImage image = m_list->grab().toImage();
    // At VPos 106, view row 424 shows content row 530, the separator under the fifth entry; the
    // row above is still background.
    EXPECT_EQ(Pixel(image, 100, 424), kGrey);
    EXPECT_EQ(Pixel(image, 100, 423), kWhite);

    // Going back up: 106 - 15 = 91, 91 - 35 = 56, 56 - 35 = 21, and the last wheel event is
    // clamped from -14 to 0.
    QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(bar, QStyle::SC_ScrollBarSubLine));
    EXPECT_EQ(m_list->VPos(), 91) << "line up";
    Wheel(m_list.get(), 120);
    EXPECT_EQ(m_list->VPos(), 56);
    QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(bar, QStyle::SC_ScrollBarSubPage));
    EXPECT_EQ(m_list->VPos(), 21) << "page up";
    Wheel(m_list.get(), 120);
    EXPECT_EQ(m_list->VPos(), 0) << "clamped at 0";

    // A rebuild of shorter content brings the view back into range.
    Wheel(m_list.get(), -120);
    Wheel(m_list.get(), -120);
    EXPECT_EQ(m_list->VPos(), 70);
    m_store.ClearAll();
    Reload();
    EXPECT_EQ(m_list->VPos(), 0);
    EXPECT_FALSE(m_list->VBarShown());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(ListFixture, NarrowListShowsTheHorizontalBar) {
    // At width 400 the 450-pixel-wide content no longer fits, so both bars show. The horizontal
    // bar steps like the vertical one: 15 per line, then +35 per page to 50. A thumb track to 1000
    // is clamped to the bar's maximum and leaves VPos alone.
    AddDeals(5);
    MakeList();
    m_list->resize(400, 425);
    Reload();
    ASSERT_TRUE(m_list->HBarShown());
    ASSERT_TRUE(m_list->VBarShown());
    QScrollBar* bar = m_list->HScrollBar();
    EXPECT_EQ(bar->maximum(), 450 - m_list->ViewRect().Width() + 1);
    QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(bar, QStyle::SC_ScrollBarAddLine));
    EXPECT_EQ(m_list->HPos(), 15);
    QTest::mouseClick(bar, Qt::LeftButton, {}, PartOf(bar, QStyle::SC_ScrollBarAddPage));
    EXPECT_EQ(m_list->HPos(), 50);
    m_list->OnHScroll(ScrollRequest::ThumbTrack, 1000);
    EXPECT_EQ(m_list->HPos(), bar->maximum());
    EXPECT_EQ(m_list->VPos(), 0);
}

TEST_F(ListFixture, ClickGivesTheFocus) {
    MakeList();
    // Focus only goes to widgets in the active window, so the parent is activated and awaited
    // before the click.
    m_parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_parent));
    EXPECT_FALSE(m_list->hasFocus());
    QTest::mouseClick(m_list.get(), Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_TRUE(m_list->hasFocus());
}

// The browser command is a script that records its arguments, one line each, then "END <argc>".
class ListClickFixture : public ListFixture {
protected:
    // The script appends to the log, with the log's path written in single quotes. owner_all makes
    // the script executable. PAVIX_BROWSER points the list at it, and TearDown unsets the variable
    // again so later tests start nothing.
    void SetUp() override {
        ListFixture::SetUp();
        m_script = m_install / "browser.sh";
        m_log = m_install / "browser.log";
        WriteFileBytes(m_script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                     m_log.string() + "'; done\nprintf 'END %s\\n' \"$#\" >> '" +
                                     m_log.string() + "'\n");
        std::filesystem::permissions(m_script, std::filesystem::perms::owner_all);
        setenv("PAVIX_BROWSER", m_script.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PAVIX_BROWSER");
        ListFixture::TearDown();
    }

    // Paints the list (the links become clickable where they are drawn) and clicks the middle of
    // a button with the mouse.
    void ClickButton(const LinkItem& link) {
        m_list->repaint();
        (void)m_list->grab();
        // Exactly one clickable area must exist for the button, and its centre is the point
        // clicked.
        const std::vector<QRect> areas = link.text->LinkAreas();
        ASSERT_EQ(areas.size(), 1u);
        QTest::mouseClick(m_list.get(), Qt::LeftButton, {}, areas.front().center());
    }
    // The log once the browser started `runs` times; waits for the child processes, not a period.
    std::string WaitForLog(int runs) {
        // Polls up to 1000 times at 10 ms, about 10 s. A run is counted once its "END " line is
        // written, so a half-written run is never returned; "timed out" makes the caller's
        // comparison fail with a readable value.
        for (int i = 0; i < 1000; ++i) {
            const std::string log = std::filesystem::exists(m_log) ? ReadFileBytes(m_log) : "";
            int ends = 0;
            for (size_t p = log.find("END "); p != std::string::npos; p = log.find("END ", p + 1))
                ++ends;
            if (ends >= runs) return log;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "timed out";
    }

    std::filesystem::path m_script;
    std::filesystem::path m_log;
};

TEST_F(ListClickFixture, ButtonOpensTheWholeLinkMarksReadAndReloads) {
    // Top down the entries are "already read", "clicked", "other" and "twin"; three of the four
    // are unread. The spaced address reaches the script as a single argument ("END 1"). The click
    // only posts the reload, so the count changes after Flush. It falls to 1 because both deals
    // with that address are marked.
    const std::string spaced = "http://deals.example/优惠 a?b=1 2";
    AddDeal(Deal("twin", spaced));
    AddDeal(Deal("other"));
    AddDeal(Deal("clicked", spaced, "http://buy.example/x y"));
    AddDeal(Deal("already read", "", "", "1"));
    MakeList();
    Reload();
    EXPECT_EQ(m_parent.counts.back(), std::make_pair(3, 4));

    ClickButton(TopDown()[1]->detailsLink);
    EXPECT_EQ(WaitForLog(1), spaced + "\nEND 1\n");
    EXPECT_EQ(m_list->UnreadCount(), 3) << "the reload is posted, not run inside the click";
    Flush();
    EXPECT_EQ(m_parent.counts.back(), std::make_pair(1, 4)) << "both deals with the address";
    const auto entries = TopDown();
    EXPECT_EQ(Markup(entries[1]->title).find(u"/a,p="), std::u16string::npos);
    EXPECT_NE(Markup(entries[1]->title).find(u"line_space=8"), std::u16string::npos);
    EXPECT_NE(Markup(entries[2]->title).find(u"line_space=5"), std::u16string::npos);
    EXPECT_EQ(StorePeriod(), 10000);

    // The purchase button finds its deal through msg_buyurl; a read deal changes no count.
    ClickButton(TopDown()[2]->buyLink);
    EXPECT_EQ(WaitForLog(2), spaced + "\nEND 1\nhttp://buy.example/other\nEND 1\n");
    Flush();
    EXPECT_EQ(m_parent.counts.back(), std::make_pair(0, 4));
    ClickButton(TopDown()[0]->detailsLink);
    WaitForLog(3);
    Flush();
    EXPECT_EQ(m_parent.counts.back(), std::make_pair(0, 4));
}

TEST_F(ListClickFixture, LinksThatAreNotOpened) {
    struct Case {
        const char* name;
        std::string url;
        int unreadAfter;  // of the two deals
    };
    // unreadAfter counts over "plain" and "odd". An empty link starts nothing and marks nothing. A
    // link that is not http, or that holds a control character, starts nothing but still marks the
    // deal it was clicked on. Every case reloads.
    const Case cases[] = {
        {"empty link: nothing started, nothing marked", "", 2},
        {"not http: nothing started, still marked", "file:///etc/passwd", 1},
        {"control character: nothing started, still marked", "http://a.example/\x01x", 1},
    };
    MakeList();
    // Each case clears the store; TopDown()[0] is "odd", the deal added last.
    for (const Case& c : cases) {
        m_store.ClearAll();
        DealItem plain = Deal("plain");
        plain.msg_buyurl = "";  // would be marked by MarkRead("")
        AddDeal(plain);
        DealItem odd = Deal("odd");
        odd.msg_url = c.url;
        AddDeal(odd);
        Reload();
        ASSERT_EQ(m_parent.counts.back(), std::make_pair(2, 2)) << c.name;
        ClickButton(TopDown()[0]->detailsLink);
        Flush();
        EXPECT_EQ(m_parent.counts.back(), std::make_pair(c.unreadAfter, 2))
            << c.name << ": reloads all the same";
    }
    // Then a link that opens: the log holds only that one.
    ClickButton(TopDown()[1]->detailsLink);
    EXPECT_EQ(WaitForLog(1), "http://deals.example/plain\nEND 1\n");
}
