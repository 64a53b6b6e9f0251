#include "CTipWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "NarrowText.h"
#include "PopupFixture.h"
#include "TimerHost.h"
#include "TipLayout.h"
#include "UiLibrary.h"
#include "WindowMessages.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the deal list: counts the reloads posted to it.
class ListStandIn : public QWidget {
public:
    // Accepts and counts the reload event; every other event goes to QWidget as usual.
    bool event(QEvent* e) override {
        if (e->type() == WM_RELOAD_LIST) {
            ++reloads;
            return true;
        }
        return QWidget::event(e);
    }
    int reloads = 0;
};

// The browser command: a script that writes each call's arguments into a file of its own.
class FakeBrowser {
public:
    // Each call writes "<argc>" and then each argument to calls/<pid>. It writes into a .tmp file
    // and renames it, so a reader never sees a half-written call. The constructor sets
    // PAVIX_BROWSER and the destructor unsets it, so the fake lives exactly as long as a test's
    // FakeBrowser object.
    FakeBrowser() {
        fs::create_directories(m_dir / "calls");
        const fs::path script = m_dir / "browser";
        WriteFileBytes(
            script,
            "#!/bin/sh\n"
            "out=\"" +
                (m_dir / "calls").string() +
                "/$$\"\n"
                "printf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
        fs::permissions(script, fs::perms::owner_all);
        setenv("PAVIX_BROWSER", script.c_str(), 1);
    }
    ~FakeBrowser() { unsetenv("PAVIX_BROWSER"); }

    // The argument lists of the finished calls ("<argc>\n<arg>\n..."), waiting up to 10 s until
    // there are `count` of them.
    std::vector<std::string> WaitForCalls(size_t count) const {
        // Polls every 20 ms. At the deadline it returns whatever it found, so callers check the
        // size; WaitForCalls(0) returns at once with the calls present.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            std::vector<std::string> calls;
            for (const auto& entry : fs::directory_iterator(m_dir / "calls"))
                if (entry.path().extension() != ".tmp")
                    calls.push_back(ReadFileBytes(entry.path()));
            if (calls.size() >= count || std::chrono::steady_clock::now() > deadline) return calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    TempDir m_dir;
};

class CTipWndTest : public PopupStoreTest {
protected:
    // Ticks reach the popup only through this handler. g_hListWnd is set before Create, so the
    // reloads the popup posts arrive at m_list; TearDown clears it again so nothing points at this
    // fixture's m_list afterwards.
    void SetUp() override {
        PopupStoreTest::SetUp();
        m_timers.SetTickHandler([this](int id) { m_tip.OnTimer(id); });
        g_hListWnd = &m_list;
        ASSERT_TRUE(m_tip.Create());
    }
    void TearDown() override { g_hListWnd = nullptr; }

    // Stores and queues the deal, lets the next tick show it and paints, so that its links are
    // live. `picture`: the file the store cached for it.
    void ShowQueued(const DealItem& deal, const std::string& picture = "") {
        StoreAndQueue(deal, picture);
        // Advances exactly the time left on the next-deal timer, so one tick fires and shows the
        // queued deal.
        m_timers.Advance(m_timers.Remaining(TIMER_NEXT));
        ASSERT_TRUE(m_tip.isVisible()) << deal.msg_title;
        // The window paints once the platform has exposed it again; painting places the links.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_tip.BuyLink()->LinkAreas().empty(); }))
            << deal.msg_title;
    }

    // The popup posts its reloads instead of sending them, so pending ones are delivered to m_list
    // before the count is read.
    int Reloads() {
        QCoreApplication::sendPostedEvents(&m_list, WM_RELOAD_LIST);
        return m_list.reloads;
    }

    // Returns the deal's msg_top: "1" once marked read, "" while unread. A missing title records a
    // failure and yields "?", which matches neither.
    std::string ReadMark(const std::string& title) {
        std::vector<DealItem> items;
        EXPECT_TRUE(m_store.ReadAll(items));
        for (const DealItem& item : items)
            if (item.msg_title == title) return item.msg_top;
        ADD_FAILURE() << "no deal " << title;
        return "?";
    }

    // A solid picture file, as the store caches one.
    std::string PictureFile(const std::string& name, QColor color) {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(color);
        const fs::path path = m_install / "Image" / (name + ".png");
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return path.string();
    }

    // Rendering through the window mask leaves pixels outside the rounded shape transparent, so
    // the corners read alpha 0.
    QImage RenderWithMask() {
        QImage image(m_tip.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        m_tip.render(&image, {}, m_tip.mask());
        return image;
    }

    ManualTimerHost m_timers;
    ListStandIn m_list;
    CTipWnd m_tip{m_store, &m_timers};
};

// The points the tests click: offsets of (46, 11) from the buy and page link positions, and (5, 5)
// from the close link position.
const QPoint kBuyButtonCentre = kTipBuyLinkPos + QPoint(46, 11);
const QPoint kPageButtonCentre = kTipPageLinkPos + QPoint(46, 11);
const QPoint kCloseButtonCentre = kTipClosePos + QPoint(5, 5);

// The picture a link markup "/a, ... p4=<id>/" shows.
const UiPicture* LinkPicture(const UiText* link) {
    // Reads the digits after "p4=" up to the next '/': for "/a, p4=7/" the rest is "7/", section
    // gives "7", and picture 7 is looked up. A markup without "p4=" gives nullptr.
    const std::u16string& markup = link->GetMarkup();
    const size_t at = markup.find(u"p4=");
    if (at == std::u16string::npos) return nullptr;
    const int id = QString::fromStdU16String(markup.substr(at + 3)).section('/', 0, 0).toInt();
    return GetUiRoot()->FindPicture(id);
}

QImage ResourceFrame(int number) {
    // Loads the resource into a temporary picture, copies its frame and destroys the picture
    // again, so the test compares images rather than objects.
    UiPicture* picture = GetUiRoot()->CreatePicture();
    picture->Load(number);
    QImage frame = picture->Frame();
    GetUiRoot()->DestroyObject(picture);
    return frame;
}

TEST_F(CTipWndTest, IsAHiddenNonActivatingToolWindowShapedAndPlacedFromItsBackground) {
    EXPECT_FALSE(m_tip.isVisible());
    const Qt::WindowFlags flags = m_tip.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    for (Qt::WindowType flag :
         {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    EXPECT_TRUE(m_tip.testAttribute(Qt::WA_ShowWithoutActivating));

    // availableGeometry's right() and bottom() are the last pixels inside, hence +1. On an
    // available area 1920 x 1080 at the origin, the popup sits at (1920 - 302 - 3, 1080 - 187 - 2)
    // = (1615, 891): 3 pixels from the right edge and 2 from the bottom. The next-deal timer runs
    // at 1000 ms.
    EXPECT_EQ(m_tip.size(), QSize(302, 187));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(m_tip.pos(),
              QPoint(available.right() + 1 - 302 - 3, available.bottom() + 1 - 187 - 2));
    EXPECT_EQ(m_tip.mask(), RoundedWindowRegion(QSize(302, 187)));
    EXPECT_EQ(m_timers.TimerPeriod(TIMER_NEXT), 1000);
    EXPECT_EQ(m_tip.HeadText()->GetMarkup(), u"/c=0x7D7D7D/Dealvane 实时推送");
}

TEST_F(CTipWndTest, FillsTheContentFromTheDealWithExactMarkups) {
    const struct {
        const char* name;
        const char* charset;
        std::string title, date, desc;  // narrow, in `charset`
        std::u16string titleMarkup, dateMarkup, descMarkup;
    } cases[] = {
        {"plain utf-8", "UTF-8", "Kindle 特价", "Tue, 11 09 2012 10:20:30 ", "",
         u"/font, c=0x333333, font_height=14, font_bold=1, line_width=190, line_space=4/Kindle "
         u"特价",
         u"/font, font_height=13, c=0x666666, line_width=190/Tue, 11 09 2012 10:20:30 ",
         u"/font, font_height=13, c=0x333333, line_width=190, line_space=4/"},
        {"slashes and percents stay text", "UTF-8", "满199/减100 100% %s %d",
         "Wed, 12 09 2012 08:00:00 ", "a/b //c",
         u"/font, c=0x333333, font_height=14, font_bold=1, line_width=190, line_space=4/"
         u"满199//减100 100% %s %d",
         u"/font, font_height=13, c=0x666666, line_width=190/Wed, 12 09 2012 08:00:00 ",
         u"/font, font_height=13, c=0x333333, line_width=190, line_space=4/a//b ////c"},
        {"gbk narrow text", "GBK", "\xcc\xd8\xbc\xdb", "Thu, 13 09 2012 08:00:00 ",
         "\xc3\xe2\xd3\xca",
         u"/font, c=0x333333, font_height=14, font_bold=1, line_width=190, line_space=4/特价",
         u"/font, font_height=13, c=0x666666, line_width=190/Thu, 13 09 2012 08:00:00 ",
         u"/font, font_height=13, c=0x333333, line_width=190, line_space=4/免邮"},
    };
    // Each case's strings are narrow bytes read in its charset, and the expected markups hold the
    // resulting text. A '/' doubles in every markup, while '%' sequences stay as written. The
    // charset is reset before the next case.
    for (const auto& c : cases) {
        ForceNarrowCharset(c.charset);
        DealItem deal = TipDeal(c.title, c.date, "", c.desc);
        ShowQueued(deal);
        ForceNarrowCharset("");
        EXPECT_EQ(m_tip.TitleText()->GetMarkup(), c.titleMarkup) << c.name;
        EXPECT_EQ(m_tip.DateText()->GetMarkup(), c.dateMarkup) << c.name;
        EXPECT_EQ(m_tip.DescText()->GetMarkup(), c.descMarkup) << c.name;
        EXPECT_EQ(m_tip.BuyUrl(), deal.msg_buyurl) << c.name;
        EXPECT_EQ(m_tip.PageUrl(), deal.msg_url) << c.name;
    }

    // The buttons show their own skin pictures.
    const struct {
        const char* name;
        const UiText* link;
        const char16_t* prefix;
        int image;
    } links[] = {{"close", m_tip.CloseLink(), u"/a, linkc=0, p4=", 139},
                 {"page", m_tip.PageLink(), u"/a, p4=", 141},
                 {"buy", m_tip.BuyLink(), u"/a, p4=", 142}};
    // Each button's markup must be a link of the given prefix ending in '/', and the picture it
    // names must match, frame for frame, the resource loaded by that number.
    for (const auto& l : links) {
        EXPECT_TRUE(l.link->GetMarkup().starts_with(l.prefix)) << l.name;
        EXPECT_TRUE(l.link->GetMarkup().ends_with(u"/")) << l.name;
        const UiPicture* picture = LinkPicture(l.link);
        ASSERT_NE(picture, nullptr) << l.name;
        EXPECT_EQ(picture->Frame(), ResourceFrame(l.image)) << l.name;
    }
}

TEST_F(CTipWndTest, EachDealButtonHidesOpensItsAddressMarksReadAndReloads) {
    const struct {
        const char* name;
        QPoint at;
        bool buy;
    } buttons[] = {{"直达链接", kBuyButtonCentre, true}, {"促销详情", kPageButtonCentre, false}};
    int day = 1;
    // Each button gets its own fake browser and two deals with different dates. "shared" takes the
    // clicked deal's address on the field that button opens and is only stored, never queued. One
    // click must hide the popup, start the browser with that address as its only argument, mark
    // both deals read and post exactly one reload.
    for (const auto& b : buttons) {
        FakeBrowser browser;
        const std::string date = "Mon, " + std::to_string(day++) + " 10 2012 10:00:00 ";
        DealItem shared = TipDeal(std::string("shared-") + b.name, date);
        DealItem deal = TipDeal(std::string("clicked-") + b.name,
                                "Mon, " + std::to_string(day++) + " 10 2012 10:00:00 ");
        // Another deal with the clicked address: marked with it.
        if (b.buy)
            shared.msg_buyurl = deal.msg_buyurl;
        else
            shared.msg_url = deal.msg_url;
        ASSERT_TRUE(m_store.InsertIfNew(shared));
        ShowQueued(deal);
        const int reloads = Reloads();

        QTest::mouseClick(&m_tip, Qt::LeftButton, {}, b.at);
        EXPECT_FALSE(m_tip.isVisible()) << b.name;
        const std::vector<std::string> recorded = browser.WaitForCalls(1);
        ASSERT_EQ(recorded.size(), 1u) << b.name;
        EXPECT_EQ(recorded[0], "1\n" + (b.buy ? deal.msg_buyurl : deal.msg_url) + "\n") << b.name;
        EXPECT_EQ(ReadMark(deal.msg_title), "1") << b.name;
        EXPECT_EQ(ReadMark(shared.msg_title), "1") << b.name;
        EXPECT_EQ(Reloads(), reloads + 1) << b.name;
    }
}

TEST_F(CTipWndTest, ANewerDealReplacesTheOneOnShowAndAClickActsOnTheNewerOnly) {
    FakeBrowser browser;
    // The second deal replaces the first one on show, so the click opens and marks only "second";
    // "first" stays unread.
    ShowQueued(TipDeal("first", "Mon, 1 10 2012 10:00:00 "));
    ShowQueued(TipDeal("second", "Tue, 2 10 2012 10:00:00 "));
    QTest::mouseClick(&m_tip, Qt::LeftButton, {}, kPageButtonCentre);
    const std::vector<std::string> recorded = browser.WaitForCalls(1);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], "1\nhttp://deals.example/page/second\n");
    EXPECT_EQ(ReadMark("second"), "1");
    EXPECT_EQ(ReadMark("first"), "");
}

TEST_F(CTipWndTest, LinksThatAreNotOpenedStillMarkReadButAnEmptyAddressMarksNothing) {
    FakeBrowser browser;
    // Not a web address: not started, the deal is still marked read.
    DealItem odd = TipDeal("odd", "Mon, 1 10 2012 10:00:00 ", "file:///etc/passwd");
    ShowQueued(odd);
    QTest::mouseClick(&m_tip, Qt::LeftButton, {}, kBuyButtonCentre);
    EXPECT_FALSE(m_tip.isVisible());
    EXPECT_EQ(ReadMark("odd"), "1");

    // No buy address: clicking it must not mark every deal that has none.
    DealItem other = TipDeal("other", "Tue, 2 10 2012 10:00:00 ");
    other.msg_buyurl.clear();
    ASSERT_TRUE(m_store.InsertIfNew(other));
    DealItem bare = TipDeal("bare", "Wed, 3 10 2012 10:00:00 ");
    bare.msg_buyurl.clear();
    ShowQueued(bare);
    const int reloads = Reloads();
    QTest::mouseClick(&m_tip, Qt::LeftButton, {}, kBuyButtonCentre);
    EXPECT_FALSE(m_tip.isVisible());
    EXPECT_EQ(ReadMark("other"), "");
    EXPECT_EQ(ReadMark("bare"), "");
    EXPECT_EQ(Reloads(), reloads + 1);

    // A last, ordinary click: by the time its call is recorded, nothing else was started.
    ShowQueued(TipDeal("last", "Thu, 4 10 2012 10:00:00 "));
    QTest::mouseClick(&m_tip, Qt::LeftButton, {}, kPageButtonCentre);
    ASSERT_EQ(browser.WaitForCalls(1).size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(browser.WaitForCalls(1),
              std::vector<std::string>{"1\nhttp://deals.example/page/last\n"});
}

TEST_F(CTipWndTest, TheCloseButtonHidesAndMarksNothing) {
    FakeBrowser browser;
    ShowQueued(TipDeal("kept", "Mon, 1 10 2012 10:00:00 "));
    const int reloads = Reloads();
    // The close button hides the popup but marks nothing, posts no reload and leaves the next-deal
    // timer running. The next deal shows as usual, and no browser call appears.
    QTest::mouseClick(&m_tip, Qt::LeftButton, {}, kCloseButtonCentre);
    EXPECT_FALSE(m_tip.isVisible());
    EXPECT_EQ(ReadMark("kept"), "");
    EXPECT_EQ(Reloads(), reloads);
    EXPECT_GT(m_timers.TimerPeriod(TIMER_NEXT), 0) << "timers go on";

    ShowQueued(TipDeal("next", "Tue, 2 10 2012 10:00:00 "));  // the next deal shows again
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(browser.WaitForCalls(0).empty());
}

TEST_F(CTipWndTest, MouseMovementRestartsBothTimers) {
    // After 10 s on show, one mouse move restarts both timers, so their remaining times read as
    // the full 16000 ms hide and 15000 ms next-deal periods.
    ShowQueued(TipDeal("one", "Mon, 1 10 2012 10:00:00 "));
    m_timers.Advance(10000);
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 80), m_tip.mapToGlobal(QPointF(150, 80)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&m_tip, &move);
    EXPECT_EQ(m_timers.Remaining(TIMER_HIDE), 16000);
    EXPECT_EQ(m_timers.Remaining(TIMER_NEXT), 15000);
}

TEST_F(CTipWndTest, DraggedAwayItStaysWhereItWasPutForLaterDeals) {
    // Offscreen there is no window manager to take the move: the window follows the mouse itself.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "a window manager may move the window itself";
    // The press, a move carrying the button to a global point 200 left and 120 up, and the release
    // shift the window by (-200, -120). 16000 ms later the hide timer has hidden it, and the next
    // deal shows at the moved position instead of the screen corner.
    ShowQueued(TipDeal("one", "Mon, 1 10 2012 10:00:00 "));
    const QPoint start = m_tip.pos();
    const QPoint grip(150, 80);  // on the panel, away from the links
    QTest::mousePress(&m_tip, Qt::LeftButton, {}, grip);
    QMouseEvent drag(QEvent::MouseMove, QPointF(grip), QPointF(start + grip + QPoint(-200, -120)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&m_tip, &drag);
    QTest::mouseRelease(&m_tip, Qt::LeftButton, {}, grip);
    const QPoint moved = m_tip.pos();
    EXPECT_EQ(moved, start + QPoint(-200, -120));

    m_timers.Advance(16000);
    ASSERT_FALSE(m_tip.isVisible());
    ShowQueued(TipDeal("two", "Tue, 2 10 2012 10:00:00 "));
    EXPECT_EQ(m_tip.pos(), moved);
}

// Renders the popup with its shape, as the screen shows it; also into $PAVIX_SCREENSHOT_DIR.
TEST_F(CTipWndTest, RendersPictureTextsAndFrameInsideTheRoundedShape) {
    // The screenshots are optional here: with PAVIX_SCREENSHOT_DIR unset the checks still run, and
    // only the files are skipped.
    const char* keep = std::getenv("PAVIX_SCREENSHOT_DIR");
    const struct {
        const char* file;
        DealItem deal;
        bool picture;  // a solid red cached picture; else none, the default logo
    } shots[] = {
        {"popup-short.png",
         TipDeal("索尼降噪耳机 直降300", "Tue, 11 09 2012 10:20:30 ", "", "京东自营，限时特价。"),
         true},
        {"popup-long.png",
         TipDeal("飞利浦电动牙刷 HX6730 钻石亮白型 声波震动 三种模式 限时秒杀价 赠替换刷头两支",
                 "Wed, 12 09 2012 08:00:00 ", "",
                 "天猫旗舰店今日促销：原价599元，下单立减200元，再叠加满399减50优惠券，"
                 "到手价349元包邮。支持七天无理由退换，赠送旅行盒与替换刷头两支，数量有限，"
                 "先到先得。活动时间截至本周日24点，过期恢复原价。"),
         true},
        {"popup-nopicture.png",
         TipDeal("小米移动电源 10000mAh", "Thu, 13 09 2012 09:15:00 ", "", "苏宁易购 满100减20"),
         false},
    };
    for (const auto& s : shots) {
        ShowQueued(s.deal, s.picture ? PictureFile(s.file, QColor(200, 30, 30)) : "");
        const QImage image = RenderWithMask();
        if (keep) image.save(QDir(keep).filePath(s.file), "PNG");

        // The mask makes opposite corners transparent. The grey frame of the picture box runs
        // along x = 6 and 97 and along y = 28 and 119, so a cached picture is stretched over 7..96
        // by 29..118. A deal with no picture shows the 128-wide default logo. Advancing 16000 ms
        // hides the popup before the next shot.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << s.file << ": rounded corner";
        EXPECT_EQ(qAlpha(image.pixel(301, 186)), 0) << s.file << ": rounded corner";
        EXPECT_EQ(image.pixel(6, 60), qRgb(153, 153, 153)) << s.file << ": frame";
        EXPECT_EQ(image.pixel(97, 60), qRgb(153, 153, 153)) << s.file << ": frame";
        EXPECT_EQ(image.pixel(50, 28), qRgb(153, 153, 153)) << s.file << ": frame";
        EXPECT_EQ(image.pixel(50, 119), qRgb(153, 153, 153)) << s.file << ": frame";
        if (s.picture) {
            // Stretched to fill the box edge to edge.
            for (QPoint p : {QPoint(7, 29), QPoint(96, 118), QPoint(52, 74)})
                EXPECT_EQ(image.pixel(p), qRgb(200, 30, 30))
                    << s.file << " at " << p.x() << "," << p.y();
        } else {
            ASSERT_NE(m_tip.DealPic(), nullptr);
            EXPECT_EQ(m_tip.DealPic()->Width(), 128) << "the default logo";
        }
        m_timers.Advance(16000);
    }
}

}  // namespace
