#include "CFreeList.h"

#include <QTimerEvent>

#include "PollWorker.h"

CFreeList::CFreeList(ItemStore& store, PollWorker& worker, QWidget* parent)
    : QWidget(parent), m_store(store), m_worker(worker) {
    setObjectName(QStringLiteral("ItemFreeList"));
    setGeometry(5, 115, 500, 425);
    m_startTimer.start(kStartWorkerDelayMs, this);
}

void CFreeList::OnStartWorkerTimer() {
    m_startTimer.stop();
    m_worker.Start();
}

void CFreeList::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_startTimer.timerId()) {
        OnStartWorkerTimer();
        return;
    }
    QWidget::timerEvent(event);
}
