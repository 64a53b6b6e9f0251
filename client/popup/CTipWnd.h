// The notification popup: a small frameless window, always on top and without a taskbar entry,
// near the lower right corner of the screen. It takes one deal per tick from the store's new-deal
// queue, shows it for 16 s and hides again; its two buttons open the deal in the browser and mark
// it read. The timer decisions live in TipSchedule, the arithmetic in TipLayout; this class makes
// the UI-library objects, paints and forwards input.
// Threads: user-interface thread only.
#pragma once

#include <QPoint>
#include <QWidget>
#include <memory>
#include <string>

#include "DealPicture.h"
#include "SkinnedWindow.h"
#include "TipSchedule.h"

class ItemStore;
class TimerHost;
class UiPicture;
class UiText;
class UiWndAttachment;

class CTipWnd : public QWidget, private TipView {
public:
    // `store` outlives the popup. `timers` (not owned, outlives the popup) replaces the real
    // timers, for tests; its ticks must reach OnTimer. Null: the popup runs its own Qt timers.
    // The window stays hidden and does nothing until Create().
    explicit CTipWnd(ItemStore& store, TimerHost* timers = nullptr);
    ~CTipWnd() override;
    CTipWnd(const CTipWnd&) = delete;
    CTipWnd& operator=(const CTipWnd&) = delete;

    // Makes the UI-library objects, gives the window its size, shape and place from IMAGE 138 and
    // starts TIMER_NEXT with 1 s. False when the background picture could not be loaded: the
    // window then never shows, although deals are still taken from the queue. Call once.
    bool Create();

    // The tray menu's interval commands and "不再提示" (see TipSchedule). SetInterval is false,
    // and nothing changed, for seconds <= 0.
    bool SetInterval(int seconds);
    void SwitchOff();
    int Interval() const { return m_schedule.Interval(); }

    // A tick of the popup's timer `id` (TIMER_HIDE, TIMER_NEXT).
    void OnTimer(int id);
    // Any mouse movement over the popup: both timers start again.
    void OnMouseMove();

    // Click handlers of the close button and the two deal buttons. The deal buttons hide the
    // popup, open their address in the browser (only http and https links are started), mark
    // every deal with that address read and ask the deal list to reload. An empty address opens
    // and marks nothing: it would mark every deal that lacks that address.
    void OnHideClicked(UiText* sender, void* reserved);
    void OnBuyLinkClicked(UiText* sender, void* reserved);
    void OnPageLinkClicked(UiText* sender, void* reserved);

    // What the popup shows now, for tests and screenshots. Null before Create() (texts) or
    // before the first deal (picture); owned by the UI library's root or by the popup.
    const UiText* HeadText() const { return m_pHeadText; }
    const UiText* CloseLink() const { return m_pCloseLink; }
    const UiText* TitleText() const { return m_pTitleText; }
    const UiText* DateText() const { return m_pDateText; }
    const UiText* DescText() const { return m_pDescText; }
    const UiText* BuyLink() const { return m_pBuyLink; }
    const UiText* PageLink() const { return m_pPageLink; }
    const DealPicture* DealPic() const { return m_pDealPic.get(); }
    const std::string& BuyUrl() const { return m_strBuyUrl; }
    const std::string& PageUrl() const { return m_strPageUrl; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // TipView
    void ShowDeal(const DealItem& deal) override;
    void HideTip() override;

    void InitUiObjects();
    void FillContent(const DealItem& deal);
    void OnPaint();
    void OpenDealLink(const std::string& address);

    ItemStore& m_store;
    std::unique_ptr<TimerHost> m_pOwnTimers;  // the real timers, when none were given

    // UI-library objects: made once by Create(), owned by the root, any may be null.
    UiPicture* m_pBkPic = nullptr;
    UiPicture* m_pClosePic = nullptr;
    UiText* m_pCloseLink = nullptr;
    std::unique_ptr<DealPicture> m_pDealPic;  // the deal on show; null before the first
    UiPicture* m_pBuyPic = nullptr;
    UiText* m_pBuyLink = nullptr;
    UiPicture* m_pPagePic = nullptr;
    UiText* m_pPageLink = nullptr;
    UiText* m_pHeadText = nullptr;
    UiText* m_pTitleText = nullptr;
    UiText* m_pDateText = nullptr;
    UiText* m_pDescText = nullptr;
    UiWndAttachment* m_pWndAttachment = nullptr;

    std::string m_strBuyUrl;   // narrow, as in the deal
    std::string m_strPageUrl;  // narrow, as in the deal

    bool m_bShaped = false;  // size and place came from the background picture
    WindowDrag m_drag;

    TipSchedule m_schedule;  // holds m_nInterval; last, as it refers to the members above
};
