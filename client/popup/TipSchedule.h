// When the notification popup takes the next queued deal, shows it and hides again. A plain class
// without a window: it reaches its two timers through a TimerHost and the window through TipView,
// so tests run it with a ManualTimerHost and a real store.
// Threads: user-interface thread only (the store's queue has its own lock).
#pragma once

#include "DealItem.h"

class ItemStore;
class TimerHost;

// Timer ids of the popup window.
inline constexpr int TIMER_HIDE = 1;  // one-shot: stopped when it fires
inline constexpr int TIMER_NEXT = 2;  // takes the next queued deal

inline constexpr int kFirstDealPeriodMs = 1000;  // TIMER_NEXT until the first deal shows
inline constexpr int kHidePeriodMs = 16000;      // a deal shows this long
inline constexpr int kDefaultIntervalS = 15;

// What the schedule asks of the window.
class TipView {
public:
    virtual ~TipView() = default;
    // Replaces the content with `deal` and shows the window where it is.
    virtual void ShowDeal(const DealItem& deal) = 0;
    virtual void HideTip() = 0;
};

class TipSchedule {
public:
    // `store`, `timers` and `view` outlive the schedule. Nothing runs until Start().
    TipSchedule(ItemStore& store, TimerHost& timers, TipView& view);
    TipSchedule(const TipSchedule&) = delete;
    TipSchedule& operator=(const TipSchedule&) = delete;

    // Starts TIMER_NEXT with the one-second period used until the first deal shows.
    void Start();

    // A tick of timer `id`: TIMER_HIDE stops itself and hides; TIMER_NEXT runs ShowNextDeal;
    // other ids are ignored.
    void OnTimer(int id);

    // Takes the oldest queued deal. A deal without a title (also the empty one an empty queue
    // gives) is dropped and nothing changes; otherwise TIMER_NEXT restarts with the interval, the
    // deal shows and TIMER_HIDE starts again with 16 s.
    void ShowNextDeal();

    // Mouse movement over the popup: restarts TIMER_NEXT with the interval and TIMER_HIDE.
    void OnMouseMove();

    // An interval command of the tray menu: `seconds` becomes the interval, the store queues new
    // deals again and TIMER_NEXT restarts with the new period. False, and nothing changed, for
    // seconds <= 0 or a period that does not fit the timer.
    bool SetInterval(int seconds);

    // The tray menu's "不再提示": the store stops queuing, the queue is emptied, TIMER_NEXT stops
    // and the popup hides. An interval command switches it on again.
    void SwitchOff();

    int Interval() const { return m_nInterval; }

private:
    ItemStore& m_store;
    TimerHost& m_timers;
    TipView& m_view;
    int m_nInterval = kDefaultIntervalS;  // seconds between two deals
};
