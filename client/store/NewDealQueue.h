// First-in first-out queue of deals stored since the popup last took one. The worker pushes, the
// user-interface thread pops and clears; every operation holds the queue's own lock.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>

#include "DealItem.h"

class NewDealQueue {
public:
    void Push(const DealItem& item);
    // Pushes only while `on` is true, reading it under the queue's lock: a switch-off followed by
    // Clear() can then never leave behind a deal pushed in between.
    void PushIf(const std::atomic<bool>& on, const DealItem& item);
    // The front deal, removed from the queue; a DealItem with all fields empty when none is queued.
    DealItem Pop();
    void Clear();
    size_t Size() const;

private:
    mutable std::mutex m_queueLock;
    std::deque<DealItem> m_items;  // guarded by m_queueLock
};
