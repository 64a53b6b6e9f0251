// The main window on a real store, rendered offscreen and driven with real mouse and key events:
// its shape and place, the count label, the two buttons, the close link, the tray's commands and
// menu, the keys that end or keep the program, and dragging.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>

#include "CTrayIcon.h"
#include "ShellFixture.h"
#include "ShellLayout.h"
#include "TipSchedule.h"
#include "TrayMenu.h"

namespace {

using MainWindowTest = ShellFixture;

// Collects the areas the window repaints.
class PaintRecorder : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

TEST_F(MainWindowTest, StartsSkinnedCentredWithZeroCountsAndTheTrayIcon) {
    CPavixDlg& dlg = MakeWindow();
    EXPECT_EQ(dlg.size(), QSize(515, 580));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Dealvane"));
    EXPECT_EQ(dlg.pos(),
              CentredPlace(QGuiApplication::primaryScreen()->availableGeometry(), QSize(515, 580)));
    // Rounded corners: the very corner is cut off, its neighbours inside the edges are not.
    const QRegion shape = dlg.mask();
    for (const QPoint corner : {QPoint(0, 0), QPoint(514, 0), QPoint(0, 579), QPoint(514, 579)})
        EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
    for (const QPoint inside : {QPoint(4, 0), QPoint(0, 4), QPoint(257, 290), QPoint(510, 579)})
        EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();

    EXPECT_EQ(CountText(), u"/font,font_height=14,c=0x555555/所有提醒 (0//0)");
    EXPECT_EQ(dlg.List().parentWidget(), &dlg);
    EXPECT_EQ(dlg.List().geometry(), QRect(5, 115, 500, 425));
    EXPECT_FALSE(dlg.TipWnd().isVisible());
    EXPECT_EQ(dlg.Tray().Icon().toolTip(), QStringLiteral("Dealvane"));
    EXPECT_FALSE(dlg.Tray().Icon().icon().isNull());
    EXPECT_EQ(dlg.HomeLink()->GetMarkup(),
              u"/a=www.dealvane.example, linkl=1, linkh=0x805500, c=0xCC8800/网站首页");

    // The tab around the label, in 0xDDDDDD, and the label's text drawn inside it.
    const QImage image = dlg.grab().toImage();
    for (const QPoint p : {QPoint(7, 90), QPoint(70, 73), QPoint(131, 100), QPoint(300, 108)})
        EXPECT_EQ(image.pixel(p) & 0xFFFFFF, 0xDDDDDDu) << p.x() << "," << p.y();
    bool labelInk = false;
    for (int x = 19; x < 120 && !labelInk; ++x) {
        for (int y = 84; y < 100 && !labelInk; ++y) labelInk = qGray(image.pixel(x, y)) < 128;
    }
    EXPECT_TRUE(labelInk) << "the count label is not drawn";
}

TEST_F(MainWindowTest, CountLabelFollowsTheListAndItsAreaIsRepainted) {
    CPavixDlg& dlg = MakeWindow();
    ShowWindow();
    StoreDeals(1, 3);
    QCoreApplication::processEvents();  // nothing left to paint from showing
    PaintRecorder recorder;
    dlg.installEventFilter(&recorder);
    Reload();
    EXPECT_EQ(CountText(), CountMarkup(3, 3));
    QCoreApplication::processEvents();
    const QRect label(kCountPos, QSize(dlg.CountText()->GetWidth(), dlg.CountText()->GetHeight()));
    EXPECT_TRUE(recorder.painted.contains(label)) << "the new counts were not repainted";

    ASSERT_TRUE(m_store.MarkRead("http://deals.example/2"));
    Reload();
    EXPECT_EQ(CountText(), CountMarkup(2, 3));
}

TEST_F(MainWindowTest, ButtonsMarkAllReadOrDeleteAllAndEmptyThePopupQueue) {
    const struct {
        const char* name;
        const UiText* (CPavixDlg::*button)() const;
        std::u16string counts;
        int storedAfter;  // deals left in the store
    } cases[] = {
        {"全部标记为已读", &CPavixDlg::ReadAllLink, CountMarkup(0, 3), 3},
        {"全部删除", &CPavixDlg::ClearAllLink, CountMarkup(0, 0), 0},
    };
    int next = 1;
    for (const auto& c : cases) {
        CPavixDlg& dlg = MakeWindow();
        ShowWindow();
        if (std::vector<DealItem> all; m_store.ReadAll(all) && !all.empty()) {
            m_store.ClearAll();
        }
        StoreDeals(next, next + 2);
        next += 3;
        Reload();
        ASSERT_EQ(CountText(), CountMarkup(3, 3)) << c.name;
        ASSERT_EQ(m_store.QueuedDealCount(), 3u) << c.name;

        ClickLink((dlg.*c.button)());
        EXPECT_EQ(m_store.QueuedDealCount(), 0u) << c.name;
        Flush();  // the list reloads and reports
        EXPECT_EQ(CountText(), c.counts) << c.name;
        std::vector<DealItem> stored;
        ASSERT_TRUE(m_store.ReadAll(stored));
        EXPECT_EQ(static_cast<int>(stored.size()), c.storedAfter) << c.name;
        for (const DealItem& deal : stored) EXPECT_EQ(deal.msg_top, "1") << c.name;
        m_dlg.reset();
    }
    // After 全部删除 the numbering starts again at 1.
    EXPECT_EQ(m_store.NextItemId(), "1");
}

TEST_F(MainWindowTest, TrayBringsTheWindowBackAndWithoutATrayTheCloseLinkOnlyMinimises) {
    CPavixDlg& dlg = MakeWindow();
    ShowWindow();
    // No tray host here: hiding would lose the window for good, so it is minimised.
    ASSERT_FALSE(CTrayIcon::IsAvailable());
    ClickLink(dlg.CloseLink());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.isMinimized());
    dlg.OnCommand(ID_TRAY_SHOW);
    EXPECT_FALSE(dlg.isMinimized());

    dlg.hide();  // as the close link does when there is a tray

    // A single click (and any other mouse event but a double click or the right button) does
    // nothing; a double click shows the window again.
    for (const auto reason :
         {QSystemTrayIcon::Trigger, QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown}) {
        QCoreApplication::postEvent(&dlg, new TrayNotifyEvent(reason));
        Flush();
        EXPECT_FALSE(dlg.isVisible()) << "reason " << reason;
        EXPECT_EQ(dlg.Tray().OpenMenu(), nullptr) << "reason " << reason;
    }
    QCoreApplication::postEvent(&dlg, new TrayNotifyEvent(QSystemTrayIcon::DoubleClick));
    Flush();
    EXPECT_TRUE(dlg.isVisible());

    dlg.hide();
    dlg.OnCommand(ID_TRAY_SHOW);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(MainWindowTest, RightButtonOpensTheMenuWhoseItemsRunTheirCommands) {
    CPavixDlg& dlg = MakeWindow();
    QCoreApplication::postEvent(&dlg, new TrayNotifyEvent(QSystemTrayIcon::Context));
    Flush();
    QMenu* menu = dlg.Tray().OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());

    // The built menu mirrors the model: texts, separators, the submenu, ids, nothing checked.
    const QList<QAction*> top = menu->actions();
    ASSERT_EQ(top.size(), 7);
    const QStringList texts = {QStringLiteral("设置提示间隔"), {}, QStringLiteral("显示主窗口"), {},
                               QStringLiteral("关于Dealvane"), {}, QStringLiteral("退出")};
    for (int i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i]->isSeparator(), texts[i].isEmpty()) << i;
        EXPECT_EQ(top[i]->text(), texts[i]) << i;
        EXPECT_FALSE(top[i]->isCheckable()) << i;
        EXPECT_TRUE(top[i]->isEnabled()) << i;
    }
    QMenu* submenu = top[0]->menu();
    ASSERT_NE(submenu, nullptr);
    QStringList subTexts;
    for (QAction* action : submenu->actions())
        subTexts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(subTexts.join(u' '), QStringLiteral("不再提示 - 15秒 - 30秒 - 45秒 - 60秒"));

    // "显示主窗口" clicked with the mouse shows the hidden window; the menu then goes.
    dlg.hide();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(top[2]).center());
    EXPECT_TRUE(dlg.isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dlg.Tray().OpenMenu(), nullptr);

    // An interval item of a freshly built menu reaches the popup.
    QCoreApplication::postEvent(&dlg, new TrayNotifyEvent(QSystemTrayIcon::Context));
    Flush();
    ASSERT_NE(dlg.Tray().OpenMenu(), nullptr);
    dlg.Tray().OpenMenu()->actions()[0]->menu()->actions()[6]->trigger();  // 45秒
    EXPECT_EQ(dlg.TipWnd().Interval(), 45);
}

TEST_F(MainWindowTest, IntervalCommandsSwitchQueuingOnAndRestartThePopupTimer) {
    CPavixDlg& dlg = MakeWindow();
    const struct {
        int id;
        int seconds;
    } cases[] = {{ID_TRAY_INTERVAL15, 15},
                 {ID_TRAY_INTERVAL30, 30},
                 {ID_TRAY_INTERVAL45, 45},
                 {ID_TRAY_INTERVAL60, 60}};
    for (const auto& c : cases) {
        dlg.OnCommand(ID_TRAY_NOPROMPT);
        ASSERT_FALSE(m_store.QueueNewDeals());
        dlg.OnCommand(c.id);
        EXPECT_TRUE(m_store.QueueNewDeals()) << c.seconds;
        EXPECT_EQ(dlg.TipWnd().Interval(), c.seconds);
        EXPECT_EQ(m_tipTimers.TimerPeriod(TIMER_NEXT), c.seconds * 1000);
        // Choosing the same interval again restarts the countdown to the next deal.
        m_tipTimers.Advance(c.seconds * 1000 / 2);
        dlg.OnCommand(c.id);
        EXPECT_EQ(m_tipTimers.Remaining(TIMER_NEXT), c.seconds * 1000) << c.seconds;
    }
}

TEST_F(MainWindowTest, NoPromptHidesThePopupAndDropsWaitingDeals) {
    CPavixDlg& dlg = MakeWindow();
    StoreDeals(1, 3);
    m_tipTimers.Advance(1000);  // the popup takes the first deal after a second
    ASSERT_TRUE(dlg.TipWnd().isVisible());
    ASSERT_EQ(m_store.QueuedDealCount(), 2u);

    dlg.OnCommand(ID_TRAY_NOPROMPT);
    EXPECT_FALSE(dlg.TipWnd().isVisible());
    EXPECT_EQ(m_store.QueuedDealCount(), 0u);
    EXPECT_FALSE(m_store.QueueNewDeals());
    EXPECT_EQ(m_tipTimers.TimerPeriod(TIMER_NEXT), 0);
    m_tipTimers.Advance(120000);
    EXPECT_FALSE(dlg.TipWnd().isVisible());
}

// Runs the window with exec() and calls `step` once the run has started.
int RunWith(CPavixDlg& dlg, std::function<void()> step) {
    QTimer::singleShot(0, &dlg, std::move(step));
    return dlg.exec();
}

TEST_F(MainWindowTest, EnterEndsTheRun) {
    CPavixDlg& dlg = MakeWindow();
    const int result = RunWith(dlg, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        // Through the window system, with the deal list holding the focus.
        dlg.activateWindow();
        dlg.List().setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        ASSERT_EQ(QApplication::focusWidget(), &dlg.List());
        QTest::keyClick(dlg.windowHandle(), Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(MainWindowTest, EscapeCloseAndHidingKeepTheRunAndExitEndsItWhileHidden) {
    CPavixDlg& dlg = MakeWindow();
    bool ranHidden = false;
    const int result = RunWith(dlg, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.activateWindow();
        dlg.List().setFocus();
        QTest::keyClick(dlg.windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible()) << "Escape";
        dlg.close();  // the window manager's close
        EXPECT_TRUE(dlg.isVisible()) << "close";
        dlg.hide();  // to the tray, as the close link does when there is one
        EXPECT_FALSE(dlg.isVisible());
        // The next step only runs when hiding did not end the run.
        QTimer::singleShot(0, &dlg, [&] {
            ranHidden = true;
            dlg.OnCommand(ID_TRAY_EXIT);
        });
    });
    EXPECT_TRUE(ranHidden) << "hiding the window ended the program";
    EXPECT_EQ(result, QDialog::Accepted);
}

TEST_F(MainWindowTest, DraggingTheWindowsOwnAreaMovesIt) {
    CPavixDlg& dlg = MakeWindow();
    ShowWindow();
    const QPoint start = dlg.pos();
    const QPoint press(450, 80);  // the header, away from every link
    QTest::mousePress(&dlg, Qt::LeftButton, {}, press);
    const QPoint to = press + QPoint(30, 20);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(dlg.mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(&dlg, &move);
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, to);
    EXPECT_EQ(dlg.pos(), start + QPoint(30, 20));
}

}  // namespace
