// Window timers by id, as window logic uses them: SetTimer (re)starts a repeating timer with a
// period, KillTimer stops it. The list and the popup reach their timers only through this
// interface, so tests drive time with ManualTimerHost instead of sleeping.
// Threads: user-interface thread only (the thread that made the host).
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

// Called with the timer's id at every tick.
using TimerTickFn = std::function<void(int id)>;

class TimerHost {
public:
    virtual ~TimerHost() = default;
    // Starts timer `id` repeating every `ms` milliseconds (at least 1), replacing a running timer
    // of that id: its next tick comes `ms` from now.
    virtual void SetTimer(int id, int ms) = 0;
    // Stops timer `id`; nothing when it is not running.
    virtual void KillTimer(int id) = 0;
    // The period of running timer `id`, or 0 when it is not running.
    virtual int TimerPeriod(int id) const = 0;
};

// Real timers on the Qt event loop. Ticks call `onTick` from the event loop.
class QtTimerHost final : public TimerHost {
public:
    explicit QtTimerHost(TimerTickFn onTick);
    ~QtTimerHost() override;
    QtTimerHost(const QtTimerHost&) = delete;
    QtTimerHost& operator=(const QtTimerHost&) = delete;

    void SetTimer(int id, int ms) override;
    void KillTimer(int id) override;
    int TimerPeriod(int id) const override;

private:
    TimerTickFn m_onTick;
    std::map<int, std::unique_ptr<QTimer>> m_timers;
};

// A test clock: nothing ticks until Advance. Deterministic: due ticks fire in time order, ticks due
// at the same moment in the order their timers were (re)started. A tick handler may set or kill
// any timer, also its own.
class ManualTimerHost final : public TimerHost {
public:
    explicit ManualTimerHost(TimerTickFn onTick = {});
    ManualTimerHost(const ManualTimerHost&) = delete;
    ManualTimerHost& operator=(const ManualTimerHost&) = delete;

    // The handler may be set after construction (windows are made after their host).
    void SetTickHandler(TimerTickFn onTick) { m_onTick = std::move(onTick); }

    void SetTimer(int id, int ms) override;
    void KillTimer(int id) override;
    int TimerPeriod(int id) const override;

    // Moves the clock forward by `ms`, firing every tick that falls due on the way; a tick at
    // exactly the end is fired. Returns the number of ticks fired.
    int Advance(int64_t ms);
    // Milliseconds since the host was made.
    int64_t Now() const { return m_now; }
    // Milliseconds until timer `id` ticks next, or -1 when it is not running.
    int64_t Remaining(int id) const;

private:
    struct Entry {
        int period = 0;
        int64_t due = 0;
        uint64_t order = 0;  // when it was (re)started, to order ticks due together
    };
    TimerTickFn m_onTick;
    std::map<int, Entry> m_timers;
    int64_t m_now = 0;
    uint64_t m_nextOrder = 0;
};
