/*
 * Builds and drives the popup window: Create makes the UI-library texts and pictures, sizes and
 * shapes the window from the background picture and starts the TipSchedule, which then calls
 * ShowDeal and HideTip through TipView. ShowDeal refills the buttons, texts and deal picture from
 * one deal, and OnPaint draws them at TipLayout's fixed places, stacking title, date and
 * description by their measured heights. Mouse input drags the window and restarts the schedule's
 * timers. The deal buttons open their stored address, mark deals read and ask the list to reload.
 */
#include "CTipWnd.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScreen>

#include "BufferedPaint.h"
#include "BrowserLauncher.h"
#include "ItemStore.h"
#include "NarrowText.h"
#include "TimerHost.h"
#include "TipLayout.h"
#include "UiLibrary.h"
#include "WindowMessages.h"

namespace {

// IMAGE resources of the popup.
constexpr int kBackgroundImage = 138;  // 302 x 187; sets the window's size and shape
constexpr int kCloseImage = 139;
constexpr int kPageButtonImage = 141;  // 促销详情
constexpr int kBuyButtonImage = 142;   // 直达链接

constexpr char16_t kHeadMarkup[] = u"/c=0x7D7D7D/Dealvane 实时推送";
constexpr char16_t kCloseMarkup[] = u"/a, linkc=0, p4=%d/";
constexpr char16_t kButtonMarkup[] = u"/a, p4=%d/";
constexpr char16_t kTitleMarkup[] =
    u"/font, c=0x333333, font_height=14, font_bold=1, line_width=%d, line_space=4/%s";
constexpr char16_t kDateMarkup[] = u"/font, font_height=13, c=0x666666, line_width=%d/%s";
constexpr char16_t kDescMarkup[] =
    u"/font, font_height=13, c=0x333333, line_width=%d, line_space=4/%s";

const QColor kFrameColor(153, 153, 153);

// A deal text made ready for markup: widened from the narrow charset, slashes escaped.
std::u16string PrepareDealText(const std::string& narrow) {
    const UiRoot* root = GetUiRoot();
    const std::u16string wide = NarrowToWide(narrow);
    // Without a UI root the widened text comes back unescaped.
    return root ? root->EscapeMarkup(wide, 1, 0) : wide;
}

}  // namespace

CTipWnd::CTipWnd(ItemStore& store, TimerHost* timers)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      m_store(store),
      m_pOwnTimers(timers ? nullptr
                          : std::make_unique<QtTimerHost>([this](int id) { OnTimer(id); })),
      m_schedule(store, timers ? *timers : *m_pOwnTimers, *this) {
    // Together with WindowDoesNotAcceptFocus, showing the popup leaves the focus where the user
    // has it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("TipWindow"));
    // Mouse tracking delivers moves without a pressed button, so hovering alone restarts the
    // timers.
    setMouseTracking(true);
}

CTipWnd::~CTipWnd() = default;

bool CTipWnd::Create() {
    InitUiObjects();
    m_schedule.Start();
    if (UiRoot* root = GetUiRoot()) {
        m_pWndAttachment = root->CreateWndAttachment();
        m_pWndAttachment->Attach(this, 1);
    }
    // The result reflects only the background picture; missing texts or buttons still give true.
    return m_bShaped;
}

void CTipWnd::InitUiObjects() {
    m_pBkPic = NewResourcePicture(kBackgroundImage);
    // A zero-sized picture counts as failed: the window then gets no size, mask or place.
    if (m_pBkPic && m_pBkPic->GetWidth() > 0 && m_pBkPic->GetHeight() > 0) {
        const QSize size(m_pBkPic->GetWidth(), m_pBkPic->GetHeight());
        setFixedSize(size);
        // The mask limits the window's visible and clickable area to the rounded region.
        setMask(RoundedWindowRegion(size));
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a primary screen the area is the popup's own size at the origin, which places it
        // at (-3, -2).
        const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
        move(TipPlace(available, size));
        m_bShaped = true;
    }

    m_pHeadText = NewUiText();
    if (m_pHeadText) m_pHeadText->SetMarkup(kHeadMarkup);

    m_pClosePic = NewResourcePicture(kCloseImage);
    m_pCloseLink = NewUiText();
    if (m_pClosePic && m_pCloseLink) {
        // The markup carries the close picture's id, so the text shows as that picture and its
        // click reaches OnHideClicked.
        m_pCloseLink->Format(kCloseMarkup, m_pClosePic->GetId());
        m_pCloseLink->SetClickHandler(this, &CTipWnd::OnHideClicked);
    }

    // The two deal buttons get their markup and click handlers only in FillContent, once a deal is
    // known.
    m_pBuyPic = NewResourcePicture(kBuyButtonImage);
    m_pBuyLink = NewUiText();
    m_pPagePic = NewResourcePicture(kPageButtonImage);
    m_pPageLink = NewUiText();

    m_pTitleText = NewUiText();
    m_pDateText = NewUiText();
    m_pDescText = NewUiText();
}

bool CTipWnd::SetInterval(int seconds) { return m_schedule.SetInterval(seconds); }

void CTipWnd::SwitchOff() { m_schedule.SwitchOff(); }

void CTipWnd::OnTimer(int id) { m_schedule.OnTimer(id); }

void CTipWnd::OnMouseMove() { m_schedule.OnMouseMove(); }

void CTipWnd::ShowDeal(const DealItem& deal) {
    FillContent(deal);
    if (m_bShaped) show();  // without a background the window has no size: it stays hidden
    update();
}

void CTipWnd::HideTip() { hide(); }

void CTipWnd::FillContent(const DealItem& deal) {
    // The previous picture is freed before the next one loads, so two are not held at once.
    m_pDealPic.reset();
    m_pDealPic = LoadDealPicture(deal);

    if (m_pBuyLink && m_pBuyPic) {
        m_pBuyLink->Format(kButtonMarkup, m_pBuyPic->GetId());
        // The addresses stay as the deal's narrow bytes and are read only when a button is
        // clicked.
        m_strBuyUrl = deal.msg_buyurl;
        m_pBuyLink->SetClickHandler(this, &CTipWnd::OnBuyLinkClicked);
    }
    if (m_pPageLink && m_pPagePic) {
        m_pPageLink->Format(kButtonMarkup, m_pPagePic->GetId());
        m_strPageUrl = deal.msg_url;
        m_pPageLink->SetClickHandler(this, &CTipWnd::OnPageLinkClicked);
    }
    if (m_pTitleText)
        m_pTitleText->Format(kTitleMarkup, kTipTextWidth, PrepareDealText(deal.msg_title));
    if (m_pDateText)
        m_pDateText->Format(kDateMarkup, kTipTextWidth, PrepareDealText(deal.msg_date));
    if (m_pDescText)
        m_pDescText->Format(kDescMarkup, kTipTextWidth, PrepareDealText(deal.msg_desc));
}

void CTipWnd::paintEvent(QPaintEvent*) { OnPaint(); }

void CTipWnd::OnPaint() {
    // All drawing goes onto a transparent background.
    PaintBuffered(*this, Qt::transparent, [this](QPainter& dc) {
        if (m_pBkPic) m_pBkPic->Draw(dc, 0, 0);
        if (m_pHeadText) m_pHeadText->TextOut(dc, kTipHeadPos.x(), kTipHeadPos.y(), this);
        if (m_pCloseLink) m_pCloseLink->TextOut(dc, kTipClosePos.x(), kTipClosePos.y(), this);

        DrawDealPicture(dc, m_pDealPic.get(), kTipPictureBox);
        // Antialiasing is off so the 1-pixel lines stay on whole pixels; they join (6,28),
        // (97,28), (97,119) and (6,119), just around the 90 x 90 picture box at (7,29).
        dc.setRenderHint(QPainter::Antialiasing, false);
        dc.setPen(QPen(kFrameColor, 1.0));
        const QRect& f = kTipPictureFrame;
        const QPoint topLeft = f.topLeft();
        const QPoint topRight(f.x() + f.width(), f.y());
        const QPoint bottomRight(f.x() + f.width(), f.y() + f.height());
        const QPoint bottomLeft(f.x(), f.y() + f.height());
        dc.drawLine(topLeft, topRight);
        dc.drawLine(topRight, bottomRight);
        dc.drawLine(bottomRight, bottomLeft);
        dc.drawLine(bottomLeft, topLeft);

        if (m_pBuyLink) m_pBuyLink->TextOut(dc, kTipBuyLinkPos.x(), kTipBuyLinkPos.y(), this);
        if (m_pPageLink) m_pPageLink->TextOut(dc, kTipPageLinkPos.x(), kTipPageLinkPos.y(), this);

        // A missing title or date counts as height 0; e.g. title 36 and date 15 put the date at 71
        // and the description at 91.
        const TipTextTops tops = TipTextLayout(m_pTitleText ? m_pTitleText->GetHeight() : 0,
                                               m_pDateText ? m_pDateText->GetHeight() : 0);
        if (m_pTitleText) m_pTitleText->TextOut(dc, kTipTextLeft, tops.title, this);
        if (m_pDateText) m_pDateText->TextOut(dc, kTipTextLeft, tops.date, this);
        if (m_pDescText) m_pDescText->TextOut(dc, kTipTextLeft, tops.desc, this);
    });
}

void CTipWnd::mousePressEvent(QMouseEvent* event) { m_drag.Press(*this, *event); }

void CTipWnd::mouseMoveEvent(QMouseEvent* event) {
    m_drag.Move(*this, *event);
    // The drag moves first, then both timers restart, so dragging also keeps the deal on show.
    OnMouseMove();
}

void CTipWnd::mouseReleaseEvent(QMouseEvent* event) { m_drag.Release(*event); }

void CTipWnd::OnHideClicked(UiText*, void*) { hide(); }

void CTipWnd::OnBuyLinkClicked(UiText*, void*) { OpenDealLink(m_strBuyUrl); }

void CTipWnd::OnPageLinkClicked(UiText*, void*) { OpenDealLink(m_strPageUrl); }

void CTipWnd::OpenDealLink(const std::string& address) {
    const std::string link = address;  // a copy: nothing below may change what is opened
    // The popup hides before the browser is asked to open the link.
    hide();
    if (!link.empty()) {
        OpenInBrowser(link);  // only http(s) links start; the deal is marked read all the same
        m_store.MarkRead(link);
    }
    // The list is asked to reload even when the address was empty.
    PostReloadList();
}
