#include "CFreeList.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

#include "BrowserLauncher.h"
#include "ItemStore.h"
#include "PollWorker.h"
#include "TimerHost.h"
#include "UiLibrary.h"
#include "WindowMessages.h"

namespace {

constexpr int kLoadingImage = 143;  // 16 x 16 animated GIF
constexpr int kLoadingX = 242;      // centres the 16 x 16 mark in 500 x 425
constexpr int kLoadingY = 204;
constexpr char16_t kLoadingCaption[] = u"/c=0x666666/正在加载";
constexpr int kCaptionCentreWidth = 500;
constexpr int kCaptionY = 235;
constexpr QRgb kLineColor = 0x999999;

ScrollRequest RequestOf(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return ScrollRequest::LineBack;
        case QAbstractSlider::SliderSingleStepAdd:
            return ScrollRequest::LineForward;
        case QAbstractSlider::SliderPageStepSub:
            return ScrollRequest::PageBack;
        case QAbstractSlider::SliderPageStepAdd:
            return ScrollRequest::PageForward;
        case QAbstractSlider::SliderMove:
            return ScrollRequest::ThumbTrack;
        default:
            return ScrollRequest::Other;
    }
}

// Sets a bar's geometry, range, page and position together, then shows and enables it. Qt's range
// is that of the position itself: 0 .. content - view + 1; the page sets the thumb's size.
void SetBar(QScrollBar* bar, const QRect& where, int contentExtent, int viewExtent, int pos) {
    const QSignalBlocker quiet(bar);
    bar->setGeometry(where);
    bar->setRange(0, MaxScrollPos(contentExtent, viewExtent));
    bar->setPageStep(std::max(1, viewExtent));
    bar->setSingleStep(kLineStep);
    bar->setValue(pos);
    bar->setEnabled(true);
    bar->show();
}

void HideBar(QScrollBar* bar) {
    bar->setEnabled(false);
    bar->hide();
}

}  // namespace

CFreeList::CFreeList(ItemStore& store, PollWorker& worker, QWidget* parent, TimerHost* timers)
    : QWidget(parent), m_store(store), m_worker(worker), m_pTimers(timers) {
    if (!m_pTimers) {
        m_ownTimers = std::make_unique<QtTimerHost>([this](int id) { OnTimer(id); });
        m_pTimers = m_ownTimers.get();
    }
    setObjectName(QStringLiteral("ItemFreeList"));
    setGeometry(kLeft, kTop, kWidth, kHeight);
    // The list paints its whole area itself, through its own buffer: no erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);

    g_hListWnd = this;
    setCursor(Qt::ArrowCursor);

    m_hScrollBar = new QScrollBar(Qt::Horizontal, this);
    m_vScrollBar = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {m_hScrollBar, m_vScrollBar}) {
        bar->setGeometry(0, 0, 0, 0);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->installEventFilter(this);  // the wheel over a bar scrolls the list by its own step
        HideBar(bar);
    }
    connect(m_hScrollBar, &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(false, action); });
    connect(m_vScrollBar, &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(true, action); });

    m_pTimers->SetTimer(kStartWorkerTimer, kStartWorkerMs);
    m_pTimers->SetTimer(kStoreTimer, kEmptyStoreMs);

    CreateSharedEntryPictures();
    CreateLoadingObjects();
    show();
}

CFreeList::~CFreeList() {
    m_pTimers->KillTimer(kStartWorkerTimer);
    m_pTimers->KillTimer(kStoreTimer);
    m_entries.clear();
    DestroyLoadingSurface();
    if (UiRoot* root = GetUiRoot()) {
        root->DestroyObject(m_loadingPicText);
        root->DestroyObject(m_loadingPic);
        root->DestroyObject(m_loadingCaption);
    }
}

void CFreeList::CreateLoadingObjects() {
    UiRoot* root = GetUiRoot();
    if (!root) return;
    m_loadingPic = root->CreatePicture();
    m_loadingPicText = root->CreateText();
    m_loadingSurface = root->CreatePaint();
    if (m_loadingPic && m_loadingPicText && m_loadingSurface) {
        m_loadingPic->Load(kLoadingImage);
        m_loadingPicText->Format(u"/p=%d/", m_loadingPic->GetId());
        m_loadingSurface->Create(this, kLoadingX, kLoadingY, m_loadingPic->GetWidth(),
                                 m_loadingPic->GetHeight());
        m_loadingSurface->AddObject(m_loadingPicText);
    }
    m_loadingCaption = root->CreateText();
    if (m_loadingCaption) m_loadingCaption->Format(kLoadingCaption);
}

void CFreeList::DestroyLoadingSurface() {
    if (!m_loadingSurface) return;
    m_loadingSurface->DelAllObject();
    if (UiRoot* root = GetUiRoot()) root->DestroyObject(m_loadingSurface);
    m_loadingSurface = nullptr;
}

bool CFreeList::ReadDeals(std::vector<DealItem>& deals) {
    deals.clear();
    return m_store.ReadAll(deals) && !deals.empty();
}

void CFreeList::OnTimer(int id) {
    if (id == kStartWorkerTimer) {
        m_worker.Start();
        m_pTimers->KillTimer(kStartWorkerTimer);
        return;
    }
    if (id != kStoreTimer) return;

    m_pTimers->KillTimer(kStoreTimer);
    std::vector<DealItem> deals;
    if (!ReadDeals(deals)) {
        m_pTimers->SetTimer(kStoreTimer, kEmptyStoreMs);
        return;
    }
    DestroyLoadingSurface();
    if (m_loadingCaption && !m_loadingCaption->GetMarkup().empty()) {
        m_loadingCaption->SetMarkup(u"");
        update();
    }
    if (NewestTitleChanged(deals, m_newestTitle)) {
        m_newestTitle = deals.front().msg_title;
        RebuildEntries(deals);
    }
    m_pTimers->SetTimer(kStoreTimer, NextStorePeriodMs(static_cast<int>(deals.size())));
}

void CFreeList::OnReloadList() {
    m_pTimers->KillTimer(kStoreTimer);
    std::vector<DealItem> deals;
    if (ReadDeals(deals)) m_newestTitle = deals.front().msg_title;
    RebuildEntries(deals);
    m_pTimers->SetTimer(kStoreTimer, kManyDealsMs);
}

void CFreeList::RebuildEntries(const std::vector<DealItem>& deals) {
    m_entries.clear();
    m_totalCount = static_cast<int>(deals.size());
    m_unreadCount = CountUnread(deals);
    const LinkClickFn onClick = [this](const LinkItem& link) { OnLinkClicked(link); };
    for (auto it = deals.rbegin(); it != deals.rend(); ++it) {
        // Built in place: an entry's handlers hold its address, and list nodes never move.
        BuildEntry(*it, m_entries.emplace_back(), onClick);
    }
    RecalcLayout();

    // Never leave the view past the end of content that became shorter (or empty).
    if (m_entries.empty()) {
        m_hPos = m_vPos = 0;
    } else {
        m_hPos = ClampScrollPos(m_hPos, m_contentRect.Width(), m_viewRect.Width());
        m_vPos = ClampScrollPos(m_vPos, m_contentRect.Height(), m_viewRect.Height());
        UpdateHScrollBar();
        UpdateVScrollBar();
    }

    if (QWidget* parent = parentWidget()) {
        QCoreApplication::postEvent(parent, new ListUpdatedEvent(m_unreadCount, m_totalCount));
    }
    update();
}

void CFreeList::RecalcLayout() {
    if (m_entries.empty()) {
        m_hBarShown = m_vBarShown = false;
        HideBar(m_hScrollBar);
        HideBar(m_vScrollBar);
        return;
    }
    int contentHeight = 0;
    for (const ListEntry& entry : m_entries) contentHeight += entry.Height();
    const ScrollLayout layout = ComputeScrollLayout(
        width(), height(), contentHeight,
        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_vScrollBar),
        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_hScrollBar));
    m_contentRect = layout.content;
    m_viewRect = layout.view;
    m_vBarShown = layout.vBarShown;
    m_hBarShown = layout.hBarShown;
    if (m_vBarShown)
        UpdateVScrollBar();
    else
        HideBar(m_vScrollBar);
    if (m_hBarShown)
        UpdateHScrollBar();
    else
        HideBar(m_hScrollBar);
}

void CFreeList::UpdateHScrollBar() {
    if (!m_hBarShown) return;
    const int barHeight = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_hScrollBar);
    SetBar(m_hScrollBar, QRect(m_viewRect.left, m_viewRect.bottom, m_viewRect.Width(), barHeight),
           kContentWidth, m_viewRect.Width(), m_hPos);
}

void CFreeList::UpdateVScrollBar() {
    if (!m_vBarShown) return;
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_vScrollBar);
    SetBar(m_vScrollBar, QRect(m_viewRect.right, m_viewRect.top, barWidth, m_viewRect.Height()),
           m_contentRect.Height(), m_viewRect.Height(), m_vPos);
}

void CFreeList::OnHScroll(ScrollRequest request, int thumbPos) {
    m_hPos =
        ApplyScrollRequest(m_hPos, request, thumbPos, m_contentRect.Width(), m_viewRect.Width());
    UpdateHScrollBar();
    update(m_viewRect.left, m_viewRect.top, m_viewRect.Width(), m_viewRect.Height());
}

void CFreeList::OnVScroll(ScrollRequest request, int thumbPos) {
    m_vPos =
        ApplyScrollRequest(m_vPos, request, thumbPos, m_contentRect.Height(), m_viewRect.Height());
    UpdateVScrollBar();
    update(m_viewRect.left, m_viewRect.top, m_viewRect.Width(), m_viewRect.Height());
}

void CFreeList::OnMouseWheel(int delta) {
    m_vPos = ApplyWheel(m_vPos, delta, m_contentRect.Height(), m_viewRect.Height());
    UpdateVScrollBar();
    update(m_viewRect.left, m_viewRect.top, m_viewRect.Width(), m_viewRect.Height());
}

// QAbstractSlider has already moved the slider by its own steps when this runs; the list's steps
// and limits replace that move before it becomes the bar's value.
void CFreeList::OnScrollAction(bool vertical, int action) {
    QScrollBar* bar = vertical ? m_vScrollBar : m_hScrollBar;
    const int thumb = bar->sliderPosition();
    if (vertical) {
        OnVScroll(RequestOf(action), thumb);
        bar->setSliderPosition(m_vPos);
    } else {
        OnHScroll(RequestOf(action), thumb);
        bar->setSliderPosition(m_hPos);
    }
}

void CFreeList::OnLinkClicked(const LinkItem& link) {
    // Copy first: the entry that holds `link` may go with the next rebuild.
    const std::string url = link.url;
    if (!url.empty()) {
        OpenInBrowser(url);  // starts nothing for anything but http and https
        m_store.MarkRead(url);
    }
    PostReloadList();
}

void CFreeList::OnPaint() {
    const qreal ratio = devicePixelRatioF();
    QImage buffer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    buffer.setDevicePixelRatio(ratio);
    buffer.fill(QColor::fromRgb(m_bkColor));
    {
        QPainter dc(&buffer);
        dc.setPen(QPen(QColor::fromRgb(kLineColor), 0));
        dc.setBrush(Qt::NoBrush);
        const int dx = -m_hPos;
        int top = -m_vPos;
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
            ListEntry& entry = *it;
            const int px = entry.pictureX + dx;
            const int py = entry.pictureY + top;
            DrawDealPicture(dc, entry.picture.get(),
                            QRect(px, py, kEntryPictureSize, kEntryPictureSize));
            for (TextItem* item :
                 {&entry.title, &entry.date, static_cast<TextItem*>(&entry.detailsLink),
                  static_cast<TextItem*>(&entry.buyLink)}) {
                if (item->text) item->text->TextOut(dc, item->x + dx, item->y + top, this);
            }
            const QPoint frame[] = {{px - 1, py - 1},
                                    {px + kEntryPictureSize, py - 1},
                                    {px + kEntryPictureSize, py + kEntryPictureSize},
                                    {px - 1, py + kEntryPictureSize},
                                    {px - 1, py - 1}};
            dc.drawPolyline(frame, 5);
            // The separator's right end is exclusive, as the line is 460 pixels long.
            const int lineY = top + entry.Height();
            dc.drawLine(0, lineY, kSeparatorRight - m_hPos - 1, lineY);
            top += entry.Height();
        }
        if (m_loadingCaption) {
            const int x = (kCaptionCentreWidth - m_loadingCaption->GetWidth()) / 2;
            m_loadingCaption->TextOut(dc, x, kCaptionY, this);
        }
    }
    QPainter window(this);
    window.drawImage(0, 0, buffer);
}

bool CFreeList::event(QEvent* event) {
    if (event->type() == WM_RELOAD_LIST) {
        OnReloadList();
        return true;
    }
    return QWidget::event(event);
}

bool CFreeList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && (watched == m_vScrollBar || watched == m_hScrollBar)) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CFreeList::paintEvent(QPaintEvent*) { OnPaint(); }

void CFreeList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void CFreeList::wheelEvent(QWheelEvent* event) {
    // One wheel message is one step. Horizontal wheels and the begin/end markers of touchpad
    // scrolling carry no vertical turn and are not wheel messages of this list.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    OnMouseWheel(delta);
    event->accept();
}
