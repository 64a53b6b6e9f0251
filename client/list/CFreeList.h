// The deal list inside the main window. For now a plain child window whose only duty is to start
// the polling worker one second after it is created; it shows no deals yet.
#pragma once

#include <QBasicTimer>
#include <QWidget>

class ItemStore;
class PollWorker;

class CFreeList : public QWidget {
public:
    // A visible child of `parent` at (5, 115), 500 x 425. `store` and `worker` are the program's
    // and outlive the list; the list starts the worker but never stops it (the application does).
    CFreeList(ItemStore& store, PollWorker& worker, QWidget* parent);
    CFreeList(const CFreeList&) = delete;
    CFreeList& operator=(const CFreeList&) = delete;

    // The start timer's period.
    static constexpr int kStartWorkerDelayMs = 1000;

    // The start timer's one tick: stops the timer and starts the worker.
    void OnStartWorkerTimer();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    ItemStore& m_store;
    PollWorker& m_worker;
    QBasicTimer m_startTimer;  // one-shot: stopped at its first tick
};
