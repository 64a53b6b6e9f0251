// The deal list inside the main window: every stored deal, newest at the top, with its picture,
// title, date and two link buttons. It starts the polling worker one second after it is made,
// follows the store on a timer (and at once on WM_RELOAD_LIST), reports the unread and total
// counts to its parent with WM_LIST_UPDATED, scrolls with two scroll bars and the wheel, and
// opens a deal's link in the browser when one of its buttons is clicked.
//
// Threads: user-interface thread only. The worker thread never touches the list; the list reads
// the store from its own handlers.
#pragma once

#include <QColor>
#include <QWidget>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "DealItem.h"
#include "DealPicture.h"
#include "ItemStore.h"
#include "ListEntry.h"
#include "ListLayout.h"

class PollWorker;
class QScrollBar;
class TimerHost;
class UiPaint;
class UiPicture;
class UiText;

class CFreeList : public QWidget {
public:
    // A visible child of `parent` at (5, 115), 500 x 425, in the loading state; sets g_hListWnd
    // and starts both timers. `store` and `worker` are the program's and outlive the list; the
    // list starts the worker but never stops it (the application does). With `timers` (not
    // owned, must outlive the list) the caller routes its ticks to OnTimer, as tests do with
    // ManualTimerHost; without it the list runs real timers of its own.
    CFreeList(ItemStore& store, PollWorker& worker, QWidget* parent, TimerHost* timers = nullptr);
    // Destroys the entries, the loading objects and the scroll bars.
    ~CFreeList() override;
    CFreeList(const CFreeList&) = delete;
    CFreeList& operator=(const CFreeList&) = delete;

    // Timer ids: 0 starts the worker once, 1 follows the store.
    static constexpr int kStartWorkerTimer = 0;
    static constexpr int kStoreTimer = 1;
    static constexpr int kLeft = 5;
    static constexpr int kTop = 115;
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 425;

    // A tick of timer `id` (see the ids above); other ids are ignored. A store that cannot be
    // read counts as empty: nothing changes and the store timer retries after 1 s.
    void OnTimer(int id);
    // WM_RELOAD_LIST: reads the store and rebuilds whatever it holds, then waits 10 s.
    void OnReloadList();
    // Rebuilds every entry from `deals` (newest first), lays them out, brings the scroll positions
    // back into range, posts the counts to the parent and repaints. An entry whose deal would
    // build it the same (EntryKey) is kept instead of made again; it starts afresh all the same:
    // its links forget where they were drawn and its picture is looked at again when drawn.
    void RebuildEntries(const std::vector<DealItem>& deals);
    // Stacks the entries and decides, places and sets the scroll bars. Leaves the positions alone.
    void RecalcLayout();
    void UpdateHScrollBar();
    void UpdateVScrollBar();
    // A request of the horizontal or vertical bar; limits the position and repaints the view.
    void OnHScroll(ScrollRequest request, int thumbPos = 0);
    void OnVScroll(ScrollRequest request, int thumbPos = 0);
    // One wheel message: 35 pixels down for a negative delta, up otherwise. Qt delivers the
    // wheel over the list and over its bars (where the bars' own stepping is replaced by this).
    void OnMouseWheel(int delta);
    // A click on an entry's button: opens the link in the browser (http and https only), marks
    // read every deal with that address and posts a reload. An empty link opens nothing and marks
    // nothing; the reload is still posted.
    void OnLinkClicked(const LinkItem& link);
    // Paints the list into an off-screen image and copies it to the window. Only the entries that
    // meet the window are drawn (the others would land outside the image); the links of entries
    // no longer drawn stop reacting, as links drawn outside the window would.
    void OnPaint();

    // State, for the main window's tests and the list's own.
    const std::list<ListEntry>& Entries() const { return m_entries; }
    int HPos() const { return m_hPos; }
    int VPos() const { return m_vPos; }
    bool HBarShown() const { return m_hBarShown; }
    bool VBarShown() const { return m_vBarShown; }
    const ListRect& ContentRect() const { return m_contentRect; }
    const ListRect& ViewRect() const { return m_viewRect; }
    const std::string& NewestTitle() const { return m_newestTitle; }
    int UnreadCount() const { return m_unreadCount; }
    int TotalCount() const { return m_totalCount; }
    QScrollBar* HScrollBar() const { return m_hScrollBar; }
    QScrollBar* VScrollBar() const { return m_vScrollBar; }
    // True while the loading mark is shown; the caption, empty once deals arrived.
    bool IsLoading() const { return m_loadingSurface != nullptr; }
    UiPaint* LoadingSurface() const { return m_loadingSurface; }
    UiPicture* LoadingPicture() const { return m_loadingPic; }
    UiText* LoadingCaption() const { return m_loadingCaption; }
    TimerHost& Timers() const { return *m_pTimers; }
    // The pictures as drawn, kept between rebuilds.
    const ThumbnailCache& Thumbnails() const { return m_thumbnails; }
    // Times the store timer read the whole table (a tick that finds the store unchanged since
    // the last read does not).
    long StoreReads() const { return m_nStoreReads; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void CreateLoadingObjects();
    void DestroyLoadingSurface();
    bool ReadDeals(std::vector<DealItem>& deals);
    std::shared_ptr<const QImage> ShownPicture(ListEntry& entry);
    void WithdrawUnpainted(const std::vector<UiText*>& painted);
    // RecalcLayout with the entries' heights already summed.
    void LayOut(int contentHeight);
    // Makes m_stack from m_entries.
    void Stack();
    void OnScrollAction(bool vertical, int action);

    ItemStore& m_store;
    PollWorker& m_worker;
    std::unique_ptr<TimerHost> m_ownTimers;  // when the caller gave none
    TimerHost* m_pTimers;

    std::list<ListEntry> m_entries;  // oldest first; entries never move (handlers hold them)
    QRgb m_bkColor = 0xFFFFFF;
    int m_hPos = 0;
    int m_vPos = 0;
    QScrollBar* m_hScrollBar = nullptr;  // child widgets, owned through Qt's parent
    QScrollBar* m_vScrollBar = nullptr;
    bool m_hBarShown = false;
    bool m_vBarShown = false;
    ListRect m_contentRect;
    ListRect m_viewRect;
    std::string m_newestTitle;  // msg_title of the newest deal at the last rebuild
    int m_unreadCount = 0;
    int m_totalCount = 0;
    // The loading objects belong to the UI library's root; the list destroys them.
    UiPicture* m_loadingPic = nullptr;
    UiText* m_loadingPicText = nullptr;
    UiPaint* m_loadingSurface = nullptr;
    UiText* m_loadingCaption = nullptr;

    // The entries newest first, each with its top in the content: a paint finds the first entry
    // it shows by a binary search. Made by every rebuild (entries change only there).
    struct StackedEntry {
        int top;
        ListEntry* entry;
    };
    std::vector<StackedEntry> m_stack;
    ThumbnailCache m_thumbnails;
    std::vector<UiText*> m_paintedTexts;  // the entry texts the last paint drew
    // What the last read of the store found, and the store's mark just before it: while the
    // mark stays, a tick knows the outcome without reading the table again.
    bool m_bLastReadValid = false;
    ItemStore::ChangeMark m_lastReadMark;
    int m_nLastReadCount = 0;
    std::string m_strLastReadNewest;
    long m_nStoreReads = 0;
    std::vector<DealItem> m_deals;  // the last read; kept so that the next read reuses its room
};
