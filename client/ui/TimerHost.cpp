/*
 * Implements the timer interface twice. QtTimerHost keeps one QTimer per id, made and connected on
 * the first SetTimer and reused after that, and its timeout calls the tick handler from the event
 * loop. ManualTimerHost keeps a period, a due time and a start order per id against a virtual
 * clock, and it fires ticks only inside Advance.
 */
#include "TimerHost.h"

#include <QTimer>
#include <algorithm>

QtTimerHost::QtTimerHost(TimerTickFn onTick) : m_onTick(std::move(onTick)) {}

QtTimerHost::~QtTimerHost() = default;

void QtTimerHost::SetTimer(int id, int ms) {
    // operator[] adds an empty slot for a new id. The QTimer is made and connected only once per
    // id, so restarting a timer never adds a second connection and never gives double ticks.
    std::unique_ptr<QTimer>& timer = m_timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, [this, id] {
            if (m_onTick) m_onTick(id);
        });
    }
    // Calling start on an active QTimer restarts it with the new interval. A period of 0 or less
    // becomes 1.
    timer->start(std::max(1, ms));
}

void QtTimerHost::KillTimer(int id) {
    const auto found = m_timers.find(id);
    // The QTimer is stopped but kept, so a later SetTimer reuses it. This is why TimerPeriod also
    // checks isActive.
    if (found != m_timers.end()) found->second->stop();
}

int QtTimerHost::TimerPeriod(int id) const {
    const auto found = m_timers.find(id);
    if (found == m_timers.end() || !found->second->isActive()) return 0;
    return found->second->interval();
}

ManualTimerHost::ManualTimerHost(TimerTickFn onTick) : m_onTick(std::move(onTick)) {}

void ManualTimerHost::SetTimer(int id, int ms) {
    Entry& entry = m_timers[id];
    entry.period = std::max(1, ms);
    entry.due = m_now + entry.period;
    entry.order = m_nextOrder++;
}

void ManualTimerHost::KillTimer(int id) { m_timers.erase(id); }

int ManualTimerHost::TimerPeriod(int id) const {
    const auto found = m_timers.find(id);
    return found == m_timers.end() ? 0 : found->second.period;
}

int64_t ManualTimerHost::Remaining(int id) const {
    const auto found = m_timers.find(id);
    return found == m_timers.end() ? -1 : found->second.due - m_now;
}

int ManualTimerHost::Advance(int64_t ms) {
    // A negative step counts as 0, so the clock never goes back.
    const int64_t end = m_now + std::max<int64_t>(0, ms);
    int fired = 0;
    for (;;) {
        // The earliest due tick; among equals, the timer (re)started first.
        auto next = m_timers.end();
        // The whole map is scanned again for each tick, because a handler may set, restart or kill
        // any timer. Ticks due after `end` wait for a later Advance.
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.due > end) continue;
            if (next == m_timers.end() || it->second.due < next->second.due ||
                (it->second.due == next->second.due && it->second.order < next->second.order)) {
                next = it;
            }
        }
        if (next == m_timers.end()) break;
        const int id = next->first;
        // The clock stands at the tick's due time while the handler runs. Example: period 10 and
        // Advance(25) from 0 fire at 10 and 20, then Now() is 25 and Remaining is 5.
        m_now = next->second.due;
        next->second.due = m_now + next->second.period;
        // A fresh order puts this timer behind other timers due at the same later moment.
        next->second.order = m_nextOrder++;
        ++fired;
        // `next` is not used after the handler, which may erase its entry.
        if (m_onTick) m_onTick(id);
    }
    m_now = end;
    return fired;
}
