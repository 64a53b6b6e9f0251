// The about box opened from the tray: its texts and button, where it opens, that it is modal to
// the main window only, and that it ends with 确定 or Escape.
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "CAboutDlg.h"
#include "ShellFixture.h"
#include "ShellLayout.h"
#include "TrayMenu.h"

namespace {

using AboutBoxTest = ShellFixture;

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST_F(AboutBoxTest, ShowsTheVersionTheNoticeAndTheOkButton) {
    CPavixDlg& dlg = MakeWindow();
    dlg.OnCommand(ID_TRAY_ABOUT);
    CAboutDlg* about = dlg.AboutBox();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("关于 Dealvane"));
    EXPECT_EQ(about->VersionLabel()->text(), QStringLiteral("Dealvane 1.0.3 版"));
    EXPECT_EQ(about->NoticeLabel()->text(), CAboutDlg::NoticeLine());
    EXPECT_FALSE(about->IconLabel()->pixmap().isNull());
    EXPECT_EQ(about->OkButton()->text(), QStringLiteral("确定"));
    EXPECT_TRUE(about->OkButton()->isDefault());
    EXPECT_EQ(about->size(), CAboutDlg::kSize);
    // Every text fits its place: nothing is cut off.
    for (const QLabel* label : {about->VersionLabel(), about->NoticeLabel()}) {
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
            << label->text().toStdString();
    }
}

TEST_F(AboutBoxTest, OpensCentredOverTheShownWindowOrTheWorkAreaAndKeepsTheWindowHidden) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool shown : {false, true}) {
        CPavixDlg& dlg = MakeWindow();
        if (shown) {
            ShowWindow();
            dlg.move(work.topLeft() + QPoint(40, 30));
        }
        dlg.OnCommand(ID_TRAY_ABOUT);
        CAboutDlg* about = dlg.AboutBox();
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->isVisible());
        EXPECT_EQ(dlg.isVisible(), shown);
        const QRect owner = dlg.frameGeometry();
        EXPECT_EQ(about->pos(), AboutPlace(work, shown ? &owner : nullptr, CAboutDlg::kSize))
            << "shown " << shown;
        m_dlg.reset();
    }
}

TEST_F(AboutBoxTest, BlocksTheMainWindowOnlyUntilClosedAndOpensOnce) {
    CPavixDlg& dlg = MakeWindow();
    ShowWindow();
    StoreDeals(1, 2);
    Reload();
    dlg.OnCommand(ID_TRAY_ABOUT);
    QPointer<CAboutDlg> about = dlg.AboutBox();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->windowModality(), Qt::WindowModal);

    // A click on 全部标记为已读 does not reach the blocked window.
    ClickLink(dlg.ReadAllLink());
    Flush();
    EXPECT_EQ(CountText(), CountMarkup(2, 2));

    // Choosing the command again raises the open box instead of stacking a second one.
    dlg.OnCommand(ID_TRAY_ABOUT);
    EXPECT_EQ(dlg.AboutBox(), about.data());

    // 确定 ends it; the box is gone and the window takes clicks again.
    QTest::mouseClick(about->OkButton(), Qt::LeftButton);
    FlushDeletes();
    EXPECT_FALSE(about);
    EXPECT_EQ(dlg.AboutBox(), nullptr);
    ClickLink(dlg.ReadAllLink());
    Flush();
    EXPECT_EQ(CountText(), CountMarkup(0, 2));

    // Escape ends it too.
    dlg.OnCommand(ID_TRAY_ABOUT);
    about = dlg.AboutBox();
    ASSERT_TRUE(about);
    QTest::keyClick(about.data(), Qt::Key_Escape);
    FlushDeletes();
    EXPECT_FALSE(about);
}

TEST_F(AboutBoxTest, ExitWhileTheBoxIsOpenEndsTheRunAndTakesTheBoxAlong) {
    CPavixDlg& dlg = MakeWindow();
    QPointer<CAboutDlg> about;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.OnCommand(ID_TRAY_ABOUT);
        about = dlg.AboutBox();
        dlg.OnCommand(ID_TRAY_EXIT);  // the tray still works while the box is open
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    ASSERT_TRUE(about);
    m_dlg.reset();
    EXPECT_FALSE(about);
}

}  // namespace
