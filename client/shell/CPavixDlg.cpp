/*
 * Runs the main window: it builds its skin objects once, paints them through a buffer, and turns
 * keys, tray events and clicks into commands. The deal list and the popup are built in the
 * initialiser list. OnInitDialog then sizes, shapes and places the window and creates the tray
 * icon last. exec() runs its own non-modal QEventLoop, which only done() exits. m_bDone makes an
 * exec() that comes after done() return at once. Events posted by the list and the tray arrive in
 * event(). The read-all and clear-all buttons change the store and then post a reload request to
 * the list.
 */
#include "CPavixDlg.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScreen>

#include "BufferedPaint.h"
#include "BuildSettings.h"
#include "CAboutDlg.h"
#include "ItemStore.h"
#include "ShellLayout.h"
#include "SkinResources.h"
#include "TipLayout.h"
#include "UiLibrary.h"
#include "WindowMessages.h"

namespace {

// IMAGE resources of the main window.
constexpr int kBackgroundImage = 130;  // 515 x 580; sets the window's size and shape
constexpr int kCloseImage = 131;
constexpr int kLogoImage = 132;
constexpr int kReadAllImage = 136;   // 全部标记为已读
constexpr int kClearAllImage = 137;  // 全部删除

// The %d is filled in InitUiObjects with the close picture's id.
constexpr char16_t kCloseMarkup[] = u"/a, p4=%d, linkc=0/";
constexpr char16_t kNameMarkup[] = u"/font, font_height=16, font_bold=1/Dealvane";
constexpr char16_t kSloganMarkup[] =
    u"/font, font_height=12, c=0x333333/倡导理性消费，享受品质生活";
constexpr char16_t kPictureButtonMarkup[] = u"/a, p4=%d/";

// "/a=<home page>, linkl=1, linkh=0x805500, c=0xCC8800/网站首页"; slashes in the address are
// doubled, as the markup writes them.
std::u16string HomeLinkMarkup() {
    // Example: an address containing x/y goes into the markup as x//y.
    const std::u16string address = QString::fromUtf8(build_settings::kHomePageAddress)
                                       .replace(QLatin1Char('/'), QLatin1String("//"))
                                       .toStdU16String();
    return u"/a=" + address + u", linkl=1, linkh=0x805500, c=0xCC8800/网站首页";
}

// A null text gives an invalid QSize, which CountLabelArea turns into an empty rectangle.
QSize SizeOf(const UiText* text) {
    return text ? QSize(text->GetWidth(), text->GetHeight()) : QSize();
}

}  // namespace

CPavixDlg::CPavixDlg(ItemStore& store, PollWorker& worker, QWidget* parent, TimerHost* listTimers,
                     TimerHost* tipTimers)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      m_store(store),
      m_list(store, worker, this, listTimers),
      m_tipWnd(store, tipTimers) {
    InitSkinResources();
    m_hIcon = QIcon(QStringLiteral(":/icon/128"));
    OnInitDialog();
}

CPavixDlg::~CPavixDlg() {
    // The about box is a child; the tray icon goes before the windows it talks to.
    m_pTray.reset();
}

void CPavixDlg::OnInitDialog() {
    setWindowIcon(m_hIcon);
    // The whole window is painted from its own buffer: no erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    resize(kTemplateSize);  // until the background picture gives the size

    InitUiObjects();  // sizes the window to its background picture
    m_tipWnd.Create();
    setWindowTitle(QStringLiteral("Dealvane"));
    // The mask is taken from the final size, so it must come after InitUiObjects. When the
    // background is missing, it follows the 480 x 300 template size.
    setMask(RoundedWindowRegion(size()));

    // The icon is created only after the window is set up, since its mouse events are posted to
    // this window.
    m_pTray = std::make_unique<CTrayIcon>(this);

    // Centred on the work area at start; afterwards it stays where the user moves it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(CentredPlace(screen->availableGeometry(), size()));
}

void CPavixDlg::InitUiObjects() {
    m_pBkPic = NewResourcePicture(kBackgroundImage);
    // A missing or zero-sized picture leaves the template size in place, and the window stays
    // resizable.
    if (m_pBkPic && m_pBkPic->GetWidth() > 0 && m_pBkPic->GetHeight() > 0)
        setFixedSize(m_pBkPic->GetWidth(), m_pBkPic->GetHeight());

    m_pClosePic = NewResourcePicture(kCloseImage);
    m_pLogoPic = NewResourcePicture(kLogoImage);

    m_pCloseLink = NewUiText();
    // A link gets its markup and click handler only when both its picture and its text object
    // exist; otherwise it is drawn without them.
    if (m_pCloseLink && m_pClosePic) {
        m_pCloseLink->Format(kCloseMarkup, m_pClosePic->GetId());
        m_pCloseLink->SetClickHandler(this, &CPavixDlg::OnHideClicked);
    }

    m_pNameText = NewUiText();
    if (m_pNameText) m_pNameText->SetMarkup(kNameMarkup);
    m_pSloganText = NewUiText();
    if (m_pSloganText) m_pSloganText->SetMarkup(kSloganMarkup);
    m_pHomeLink = NewUiText();
    if (m_pHomeLink) m_pHomeLink->SetMarkup(HomeLinkMarkup());
    m_pCountText = NewUiText();
    // Shows 0 and 0 until the list's first WM_LIST_UPDATED.
    if (m_pCountText) m_pCountText->Format(kCountMarkup, 0, 0);

    m_pReadAllPic = NewResourcePicture(kReadAllImage);
    m_pReadAllLink = NewUiText();
    if (m_pReadAllPic && m_pReadAllLink) {
        m_pReadAllLink->Format(kPictureButtonMarkup, m_pReadAllPic->GetId());
        m_pReadAllLink->SetClickHandler(this, &CPavixDlg::OnReadAllClicked);
    }
    m_pClearAllPic = NewResourcePicture(kClearAllImage);
    m_pClearAllLink = NewUiText();
    if (m_pClearAllPic && m_pClearAllLink) {
        m_pClearAllLink->Format(kPictureButtonMarkup, m_pClearAllPic->GetId());
        m_pClearAllLink->SetClickHandler(this, &CPavixDlg::OnClearAllClicked);
    }
}

int CPavixDlg::exec() {
    // A done() that came first means the window is never shown at all.
    if (m_bDone) return result();
    show();
    QEventLoop loop;
    // Lets done() exit this loop from anywhere while it runs.
    m_pRunLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    m_pRunLoop = nullptr;
    return result();
}

void CPavixDlg::done(int result) {
    // Set first, so that a done() called before exec() still ends the run.
    m_bDone = true;
    QDialog::done(result);  // hides the window
    // The loop has to be exited here, because hiding the window alone never ends the run.
    if (m_pRunLoop) m_pRunLoop->exit();
}

// Escape and the window manager's close only bring the window back, so neither can end the
// program.
void CPavixDlg::reject() { OnCommand(ID_TRAY_SHOW); }

void CPavixDlg::OnCommand(int id) {
    // A nonzero result marks an interval command, which is handled fully here; zero falls through
    // to the switch.
    if (const int seconds = IntervalOfCommand(id)) {
        m_tipWnd.SetInterval(seconds);  // queuing on, TIMER_NEXT restarts with the interval
        return;
    }
    switch (id) {
        case ID_TRAY_EXIT:
            OnOK();
            break;
        case ID_TRAY_SHOW:
            OnTrayShow();
            break;
        case ID_TRAY_NOPROMPT:
            m_tipWnd.SwitchOff();  // queuing off, queue emptied, TIMER_NEXT stopped, hidden
            break;
        case ID_TRAY_ABOUT:
            OnTrayAbout();
            break;
        default:
            break;
    }
}

void CPavixDlg::OnOK() { done(QDialog::Accepted); }

void CPavixDlg::OnTrayShow() {
    // Clears only the minimised flag and keeps any other state, such as maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void CPavixDlg::OnTrayAbout() {
    // The QPointer turns null once the box deletes itself on close, so at most one box exists at a
    // time and a closed one is made anew.
    if (m_pAbout) {
        m_pAbout->raise();
        m_pAbout->activateWindow();
        return;
    }
    m_pAbout = new CAboutDlg(this);
    m_pAbout->Open();
}

void CPavixDlg::OnTrayNotify(QSystemTrayIcon::ActivationReason reason) {
    switch (TrayActionFor(reason)) {
        case TrayAction::ShowWindow:
            OnTrayShow();
            break;
        case TrayAction::OpenMenu:
            // The command chosen from the menu arrives later, from the event loop, through
            // OnCommand.
            if (m_pTray) m_pTray->PopupMenu(QCursor::pos(), [this](int id) { OnCommand(id); });
            break;
        case TrayAction::None:
            break;
    }
}

void CPavixDlg::OnListUpdated(int unread, int total) {
    if (!m_pCountText) return;
    // The old size is taken before reformatting, so the repaint also covers text that shrinks, as
    // from (10/100) to (9/100).
    const QSize before = SizeOf(m_pCountText);
    m_pCountText->Format(kCountMarkup, unread, total);
    update(CountLabelArea(before, SizeOf(m_pCountText)));
}

void CPavixDlg::OnHideClicked(UiText*, void*) {
    if (CTrayIcon::IsAvailable())
        hide();
    else
        showMinimized();
}

void CPavixDlg::OnReadAllClicked(UiText*, void*) {
    m_store.MarkAllRead();  // a failure is not reported: the list reloads all the same
    // Posting rather than calling directly makes the reload run after this click handler has
    // returned.
    QCoreApplication::postEvent(&m_list, new QEvent(WM_RELOAD_LIST));
}

void CPavixDlg::OnClearAllClicked(UiText*, void*) {
    m_store.ClearAll();
    QCoreApplication::postEvent(&m_list, new QEvent(WM_RELOAD_LIST));
}

bool CPavixDlg::event(QEvent* event) {
    if (event->type() == WM_LIST_UPDATED) {
        // Relies on every event of type WM_LIST_UPDATED being a ListUpdatedEvent.
        const auto* updated = static_cast<ListUpdatedEvent*>(event);
        OnListUpdated(updated->Unread(), updated->Total());
        return true;
    }
    if (event->type() == WM_TRAY_CALLBACK) {
        OnTrayNotify(static_cast<TrayNotifyEvent*>(event)->Reason());
        return true;
    }
    return QDialog::event(event);
}

void CPavixDlg::paintEvent(QPaintEvent*) { OnPaint(); }

void CPavixDlg::OnPaint() {
    // The drawing order sets the stacking: background, then logo, then the texts, then the tab
    // outline on top.
    PaintBuffered(*this, Qt::white, [this](QPainter& dc) {
        if (m_pBkPic) m_pBkPic->Draw(dc, 0, 0);
        if (m_pLogoPic) m_pLogoPic->Draw(dc, kLogoPos.x(), kLogoPos.y());
        const std::pair<UiText*, QPoint> texts[] = {
            {m_pCloseLink, kClosePos},       {m_pNameText, kNamePos},
            {m_pSloganText, kSloganPos},     {m_pHomeLink, kHomeLinkPos},
            {m_pCountText, kCountPos},       {m_pReadAllLink, kReadAllPos},
            {m_pClearAllLink, kClearAllPos},
        };
        for (const auto& [text, pos] : texts) {
            if (text) text->TextOut(dc, pos.x(), pos.y(), this);
        }
        // With antialiasing off, the 1-pixel outline sits on whole pixels instead of being blurred
        // across two.
        dc.setRenderHint(QPainter::Antialiasing, false);
        dc.setPen(QPen(QColor::fromRgb(kTabOutlineColor), 1.0));
        // The line runs from (7, 108) up to the top of the tab, across to x 131, back down, then
        // along y 108 to x 506.
        dc.drawPolyline(kTabOutline.data(), static_cast<int>(kTabOutline.size()));
    });
}

void CPavixDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter ends the run, and with it the program, the same way the tray's exit command
            // does.
            OnCommand(ID_TRAY_EXIT);
            break;
        case Qt::Key_Escape:
            OnCommand(ID_TRAY_SHOW);
            break;
        default:
            QDialog::keyPressEvent(event);
            break;
    }
}

// Dragging the window's own area moves it (presses on links never get here).
void CPavixDlg::mousePressEvent(QMouseEvent* event) { m_drag.Press(*this, *event); }

void CPavixDlg::mouseMoveEvent(QMouseEvent* event) { m_drag.Move(*this, *event); }

void CPavixDlg::mouseReleaseEvent(QMouseEvent* event) { m_drag.Release(*event); }
