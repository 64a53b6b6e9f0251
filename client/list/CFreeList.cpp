#include "CFreeList.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <unordered_map>

#include "BufferedPaint.h"
#include "BrowserLauncher.h"
#include "ItemStore.h"
#include "LinkHost.h"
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
// Deals a rebuild's walk may find out of step with the entries before it looks them up by key.
constexpr int kRebuildWalkMisses = 16;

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
    m_stack.clear();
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
    ItemStore::ChangeMark mark;
    const bool marked = m_store.ReadChangeMark(mark);
    const bool read = m_store.ReadAll(deals);
    ++m_nStoreReads;
    m_bLastReadValid = marked && read;
    m_lastReadMark = mark;
    m_nLastReadCount = static_cast<int>(deals.size());
    m_strLastReadNewest = deals.empty() ? std::string() : deals.front().msg_title;
    return read && !deals.empty();
}

void CFreeList::OnTimer(int id) {
    if (id == kStartWorkerTimer) {
        m_worker.Start();
        m_pTimers->KillTimer(kStartWorkerTimer);
        return;
    }
    if (id != kStoreTimer) return;

    m_pTimers->KillTimer(kStoreTimer);
    // A store unchanged since the last read holds the same deals: the count and the newest title
    // that read found decide this tick as reading them again would, and with an unchanged
    // newest title nothing is rebuilt.
    ItemStore::ChangeMark mark;
    const bool unchanged = m_bLastReadValid && m_store.ReadChangeMark(mark) &&
                           mark == m_lastReadMark &&
                           (m_nLastReadCount == 0 || m_strLastReadNewest == m_newestTitle);
    std::vector<DealItem>& deals = m_deals;
    if (!unchanged) ReadDeals(deals);
    const int count = m_nLastReadCount;
    if (count <= 0) {
        m_pTimers->SetTimer(kStoreTimer, kEmptyStoreMs);
        return;
    }
    DestroyLoadingSurface();
    if (m_loadingCaption && !m_loadingCaption->GetMarkup().empty()) {
        m_loadingCaption->SetMarkup(u"");
        update();
    }
    if (!unchanged && NewestTitleChanged(deals, m_newestTitle)) {
        m_newestTitle = deals.front().msg_title;
        RebuildEntries(deals);
    }
    m_pTimers->SetTimer(kStoreTimer, NextStorePeriodMs(count));
}

void CFreeList::OnReloadList() {
    m_pTimers->KillTimer(kStoreTimer);
    std::vector<DealItem>& deals = m_deals;
    if (ReadDeals(deals)) m_newestTitle = deals.front().msg_title;
    RebuildEntries(deals);
    m_pTimers->SetTimer(kStoreTimer, kManyDealsMs);
}

void CFreeList::RebuildEntries(const std::vector<DealItem>& deals) {
    m_paintedTexts.clear();
    m_totalCount = static_cast<int>(deals.size());
    m_unreadCount = CountUnread(deals);
    const LinkClickFn onClick = [this](const LinkItem& link) { OnLinkClicked(link); };

    // The entries there are meet the deals in the same order, oldest first: mostly the same deals,
    // with new ones at the end and a few changed in between. Walking both together keeps each
    // entry whose deal would build it the same; once the walk loses its way, what is left is
    // looked up by key. List nodes never move, so a kept entry is moved by relinking its node.
    using Node = std::list<ListEntry>::iterator;
    std::list<ListEntry> fresh;
    Node cursor = m_entries.begin();
    std::unordered_multimap<std::string_view, Node> rest;
    bool restIndexed = false;
    int misses = 0;
    int contentHeight = 0;
    std::string key;
    for (auto deal = deals.rbegin(); deal != deals.rend(); ++deal) {
        MakeEntryKey(*deal, key);
        Node match = m_entries.end();
        if (!restIndexed) {
            if (cursor != m_entries.end() && cursor->key == key) {
                match = cursor++;
            } else if (cursor != m_entries.end() && std::next(cursor) != m_entries.end() &&
                       std::next(cursor)->key == key) {
                ++cursor;  // the entry at the cursor is of a deal gone or changed
                match = cursor++;
            } else if (++misses > kRebuildWalkMisses) {
                rest.reserve(std::distance(cursor, m_entries.end()));
                for (Node it = cursor; it != m_entries.end(); ++it) rest.emplace(it->key, it);
                restIndexed = true;
            }
        }
        if (restIndexed) {
            if (const auto found = rest.find(key); found != rest.end()) {
                match = found->second;
                rest.erase(found);
            }
        }
        if (match == m_entries.end()) {
            // Built in place: an entry's handlers hold its address, and list nodes never move.
            BuildEntry(*deal, fresh.emplace_back(), onClick);
        } else {
            fresh.splice(fresh.end(), m_entries, match);
            // As a new entry would be: links not yet drawn anywhere, the picture file looked at
            // again when the entry is next drawn. An entry not drawn since the last rebuild has
            // nothing to forget (its texts were not touched: with many entries that matters).
            if (match->shownResolved) {
                for (TextItem* item :
                     {&match->title, &match->date, static_cast<TextItem*>(&match->detailsLink),
                      static_cast<TextItem*>(&match->buyLink)}) {
                    if (item->text) item->text->Detach();
                }
                match->shownKey.clear();
                match->shownResolved = false;
            }
            if (!match->picture || match->picture->IsRead())
                match->picture = DeferDealPicture(*deal);
        }
        contentHeight += fresh.back().Height();
    }
    rest.clear();
    m_entries.clear();  // the entries of deals that are gone or changed
    m_entries.swap(fresh);
    Stack();
    LayOut(contentHeight);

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

void CFreeList::Stack() {
    m_stack.clear();
    m_stack.reserve(m_entries.size());
    int top = 0;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        m_stack.push_back({top, &*it});
        top += it->Height();
    }
}

void CFreeList::RecalcLayout() {
    int contentHeight = 0;
    for (const ListEntry& entry : m_entries) contentHeight += entry.Height();
    LayOut(contentHeight);
}

void CFreeList::LayOut(int contentHeight) {
    if (m_entries.empty()) {
        m_hBarShown = m_vBarShown = false;
        HideBar(m_hScrollBar);
        HideBar(m_vScrollBar);
        return;
    }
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

std::shared_ptr<const QImage> CFreeList::ShownPicture(ListEntry& entry) {
    const DealPicture* picture = entry.picture.get();
    const int side = static_cast<int>(std::ceil(kEntryPictureSize * devicePixelRatioF()));
    const QSize size(side, side);
    if (!entry.shownResolved) {
        entry.shownKey = m_thumbnails.KeyOf(picture, size);
        entry.shownResolved = true;  // also: drawn since the last rebuild
    }
    if (picture && !picture->HasSource()) return m_thumbnails.Get(picture, size);
    return m_thumbnails.Get(entry.shownKey, picture, size);
}

void CFreeList::WithdrawUnpainted(const std::vector<UiText*>& painted) {
    LinkHost* host = nullptr;
    for (UiText* text : m_paintedTexts) {
        if (std::find(painted.begin(), painted.end(), text) != painted.end()) continue;
        if (!host) host = LinkHost::For(this);
        host->Withdraw(text);
    }
    m_paintedTexts = painted;
}

void CFreeList::OnPaint() {
    std::vector<UiText*> painted;
    PaintBuffered(*this, QColor::fromRgb(m_bkColor), [this, &painted](QPainter& dc) {
        dc.setPen(QPen(QColor::fromRgb(kLineColor), 0));
        dc.setBrush(Qt::NoBrush);
        dc.setRenderHint(QPainter::SmoothPixmapTransform);
        const int dx = -m_hPos;
        const int clientHeight = height();
        // An entry covers its rows top .. top + height, its separator included; entries wholly
        // above or below the window would draw nothing in it. The first one that reaches row 0
        // is found by its bottom in the stack, without walking the entries above it.
        const auto first = std::lower_bound(
            m_stack.begin(), m_stack.end(), m_vPos,
            [](const StackedEntry& s, int pos) { return s.top + s.entry->Height() < pos; });
        for (auto it = first; it != m_stack.end() && it->top - m_vPos < clientHeight; ++it) {
            ListEntry& entry = *it->entry;
            const int top = it->top - m_vPos;
            const int px = entry.pictureX + dx;
            const int py = entry.pictureY + top;
            if (const std::shared_ptr<const QImage> picture = ShownPicture(entry)) {
                dc.drawImage(QRect(px, py, kEntryPictureSize, kEntryPictureSize), *picture);
            }
            for (TextItem* item :
                 {&entry.title, &entry.date, static_cast<TextItem*>(&entry.detailsLink),
                  static_cast<TextItem*>(&entry.buyLink)}) {
                if (!item->text) continue;
                item->text->TextOut(dc, item->x + dx, item->y + top, this);
                painted.push_back(item->text);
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
        }
        if (m_loadingCaption) {
            const int x = (kCaptionCentreWidth - m_loadingCaption->GetWidth()) / 2;
            m_loadingCaption->TextOut(dc, x, kCaptionY, this);
        }
    });
    WithdrawUnpainted(painted);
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
