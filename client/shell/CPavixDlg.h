// The client's main window: frameless and skinned, shaped and sized by its background picture
// (IMAGE 130, 515 x 580) and centred at start. It draws the header (logo, name, slogan, home
// link), the count label "所有提醒 (unread/total)" above the deal list, and the two buttons that
// mark every deal read or delete every deal. It owns the deal list, the notification popup and
// the tray icon with its menu. CPavixApp runs it with exec() for the whole life of the program:
// only the OK command (the tray's "退出", Enter) ends the run; hiding it never does.
// Threads: user-interface thread only.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <memory>

#include "CAboutDlg.h"
#include "CFreeList.h"
#include "CTipWnd.h"
#include "CTrayIcon.h"
#include "SkinnedWindow.h"

class ItemStore;
class PollWorker;
class QEventLoop;
class TimerHost;
class UiPicture;
class UiText;

class CPavixDlg : public QDialog {
public:
    // Builds the whole window (OnInitDialog): its UI-library objects, size, shape and place, the
    // deal list, the popup and the tray icon; shown by exec() or show(). `store` and `worker` are
    // the program's and outlive the window. `listTimers` and `tipTimers` (not owned, outliving
    // the window) replace the list's and the popup's real timers, for tests.
    CPavixDlg(ItemStore& store, PollWorker& worker, QWidget* parent = nullptr,
              TimerHost* listTimers = nullptr, TimerHost* tipTimers = nullptr);
    ~CPavixDlg() override;
    CPavixDlg(const CPavixDlg&) = delete;
    CPavixDlg& operator=(const CPavixDlg&) = delete;

    // Shows the window and runs the event loop until done() (the OK command or a termination
    // signal); returns the result. Unlike QDialog::exec the window is not modal, so the popup
    // and the tray keep taking clicks, and hiding the window does not end the run. Returns at
    // once when done() came first.
    int exec() override;
    // Ends the run with `result`, also while the window is hidden.
    void done(int result) override;
    // Escape and the window manager's close: only show the window (the Cancel command).
    void reject() override;

    // A command of the tray menu (ids in TrayMenu.h); unknown ids do nothing.
    void OnCommand(int id);
    // ID_TRAY_EXIT: ends the run, and with it the program.
    void OnOK();
    // ID_TRAY_SHOW and a double click on the tray icon: shows (or restores) the window and
    // brings it to the front without keeping it on top.
    void OnTrayShow();
    // ID_TRAY_ABOUT: opens the about box modal to this window, or raises the one already open.
    void OnTrayAbout();
    // WM_TRAY_CALLBACK.
    void OnTrayNotify(QSystemTrayIcon::ActivationReason reason);
    // WM_LIST_UPDATED: the count label shows the new counts; its area is repainted.
    void OnListUpdated(int unread, int total);

    // Click handlers of the close link and the two buttons. The close link hides the window to
    // the tray; without a tray (no tray host running) it minimises it instead, since a hidden
    // window could then never be shown again.
    void OnHideClicked(UiText* sender, void* reserved);
    // Marks every deal read (emptying the popup's queue) and has the list reload.
    void OnReadAllClicked(UiText* sender, void* reserved);
    // Deletes every deal (emptying the popup's queue, numbering restarts) and has the list reload.
    void OnClearAllClicked(UiText* sender, void* reserved);

    // Parts, for tests and screenshots; the UI-library objects may be null.
    CFreeList& List() { return m_list; }
    CTipWnd& TipWnd() { return m_tipWnd; }
    CTrayIcon& Tray() { return *m_pTray; }
    const UiText* CountText() const { return m_pCountText; }
    const UiText* CloseLink() const { return m_pCloseLink; }
    const UiText* HomeLink() const { return m_pHomeLink; }
    const UiText* ReadAllLink() const { return m_pReadAllLink; }
    const UiText* ClearAllLink() const { return m_pClearAllLink; }
    CAboutDlg* AboutBox() const { return m_pAbout; }

    // The count label's markup; %d, %d are the unread and total counts.
    static constexpr char16_t kCountMarkup[] = u"/font,font_height=14,c=0x555555/所有提醒 (%d//%d)";

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnInitDialog();
    void InitUiObjects();
    void OnPaint();

    ItemStore& m_store;
    QIcon m_hIcon;

    // UI-library objects: made once by InitUiObjects, owned by the root, any may be null.
    UiPicture* m_pBkPic = nullptr;
    UiPicture* m_pLogoPic = nullptr;
    UiPicture* m_pClosePic = nullptr;
    UiText* m_pCloseLink = nullptr;
    UiText* m_pNameText = nullptr;
    UiText* m_pSloganText = nullptr;
    UiText* m_pHomeLink = nullptr;
    UiText* m_pCountText = nullptr;
    UiPicture* m_pReadAllPic = nullptr;
    UiText* m_pReadAllLink = nullptr;
    UiPicture* m_pClearAllPic = nullptr;
    UiText* m_pClearAllLink = nullptr;

    CFreeList m_list;                    // child window
    CTipWnd m_tipWnd;                    // top-level popup; ends with this object
    std::unique_ptr<CTrayIcon> m_pTray;  // exists exactly as long as the window
    QPointer<CAboutDlg> m_pAbout;        // the about box while it is open

    QEventLoop* m_pRunLoop = nullptr;  // the loop of exec() while it runs
    bool m_bDone = false;              // done() was called; the run ends or ended
    WindowDrag m_drag;
};
