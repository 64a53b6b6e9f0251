/*
 * Keeps deals in a deque behind one mutex; every operation holds it for its whole body, so worker
 * pushes and interface pops never interleave.
 */
#include "NewDealQueue.h"

void NewDealQueue::Push(const DealItem& item) {
    std::scoped_lock lock(m_queueLock);
    m_items.push_back(item);
}

void NewDealQueue::PushIf(const std::atomic<bool>& on, const DealItem& item) {
    std::scoped_lock lock(m_queueLock);
    if (on.load()) m_items.push_back(item);
}

DealItem NewDealQueue::Pop() {
    std::scoped_lock lock(m_queueLock);
    // Never waits: an empty queue gives a default-made DealItem.
    if (m_items.empty()) return DealItem{};
    DealItem front = std::move(m_items.front());
    m_items.pop_front();
    return front;
}

void NewDealQueue::Clear() {
    std::scoped_lock lock(m_queueLock);
    m_items.clear();
}

size_t NewDealQueue::Size() const {
    std::scoped_lock lock(m_queueLock);
    return m_items.size();
}
