/*
 * Runs the popup's two timers against the store's new-deal queue: each TIMER_NEXT tick pops one
 * deal and, when it has a title, shows it and arms TIMER_HIDE for 16 s. Mouse moves and interval
 * changes restart the timers, and SwitchOff stops the queuing and TIMER_NEXT.
 */
#include "TipSchedule.h"

#include <climits>

#include "ItemStore.h"
#include "TimerHost.h"

TipSchedule::TipSchedule(ItemStore& store, TimerHost& timers, TipView& view)
    : m_store(store), m_timers(timers), m_view(view) {}

void TipSchedule::Start() { m_timers.SetTimer(TIMER_NEXT, kFirstDealPeriodMs); }

void TipSchedule::OnTimer(int id) {
    if (id == TIMER_HIDE) {
        m_timers.KillTimer(TIMER_HIDE);
        m_view.HideTip();
    } else if (id == TIMER_NEXT) {
        ShowNextDeal();
    }
}

void TipSchedule::ShowNextDeal() {
    const DealItem deal = m_store.PopNewDeal();
    if (deal.msg_title.empty()) return;  // keeps the period TIMER_NEXT has
    m_timers.KillTimer(TIMER_HIDE);
    // The period is seconds * 1000; e.g. the default 15 gives 15000 ms.
    m_timers.SetTimer(TIMER_NEXT, m_nInterval * 1000);
    m_view.ShowDeal(deal);
    m_timers.SetTimer(TIMER_HIDE, kHidePeriodMs);
}

void TipSchedule::OnMouseMove() {
    m_timers.SetTimer(TIMER_NEXT, m_nInterval * 1000);
    m_timers.SetTimer(TIMER_HIDE, kHidePeriodMs);
}

bool TipSchedule::SetInterval(int seconds) {
    // The upper limit keeps seconds * 1000 within int, since that product becomes the timer
    // period.
    if (seconds <= 0 || seconds > INT_MAX / 1000) return false;
    m_nInterval = seconds;
    m_store.SetQueueNewDeals(true);
    m_timers.SetTimer(TIMER_NEXT, m_nInterval * 1000);
    return true;
}

void TipSchedule::SwitchOff() {
    m_store.SetQueueNewDeals(false);
    m_store.ClearNewDeals();
    m_timers.KillTimer(TIMER_NEXT);
    m_view.HideTip();
}
