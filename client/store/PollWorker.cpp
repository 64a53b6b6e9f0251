#include "PollWorker.h"

#include <algorithm>

#include "FeedParser.h"
#include "HttpTransfer.h"
#include "ItemStore.h"
#include "Transfers.h"

bool ProcessFeed(ItemStore& store, const std::string& text, const TransferAbort* abort) {
    std::vector<DealItem> deals = ParseFeed(text);
    std::stable_sort(deals.begin(), deals.end(), EarlierThan);
    for (DealItem& deal : deals) {
        if (abort && abort->Requested()) return false;
        if (store.InsertIfNew(deal)) {
            store.QueueIfEnabled(deal);
        } else if (store.IsNewerThanFlag(deal.msg_date)) {
            // Its insert failed: storing a later deal would move the mark past it for good, so
            // the rest waits for the next cycle, which offers this one again.
            return false;
        }
    }
    return true;
}

PollWorker::PollWorker(ItemStore& store, std::string feedAddress,
                       std::chrono::milliseconds interval)
    : m_store(store), m_strFeedAddress(std::move(feedAddress)), m_interval(interval) {
    m_store.SetTransferAbort(&m_abort);
}

PollWorker::~PollWorker() {
    Stop();
    m_store.SetTransferAbort(nullptr);
}

bool PollWorker::Start() {
    std::scoped_lock lock(m_stateLock);
    if (m_bStarted || m_bStopping) return false;
    m_bStarted = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void PollWorker::Stop() {
    {
        std::scoped_lock lock(m_stateLock);
        m_bStopping = true;
    }
    m_stateChanged.notify_all();
    m_abort.Request();  // ends a transfer that is running or about to start
    if (m_thread.joinable()) m_thread.join();
}

void PollWorker::PollCycle() {
    std::string text;
    HttpValidators received;
    bool notModified = false;
    if (!HttpGetConditional(m_strFeedAddress, m_feedValidators, AppendToBuffer, &text, &m_abort,
                            &received, &notModified)) {
        text.clear();  // as HttpGetText gives it: nothing arrived
    }
    if (!notModified) {
        // The validators are sent back only for a feed that left nothing for a later cycle, so
        // a deal that could not be stored is offered again even while the feed stays the same.
        const bool settled = ProcessFeed(m_store, text, &m_abort);
        m_feedValidators = settled ? received : HttpValidators{};
    }
    {
        std::scoped_lock lock(m_stateLock);
        ++m_nCycles;
    }
    m_stateChanged.notify_all();
}

unsigned PollWorker::CompletedCycles() const {
    std::scoped_lock lock(m_stateLock);
    return m_nCycles;
}

bool PollWorker::WaitForCycles(unsigned count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_stateLock);
    m_stateChanged.wait_for(lock, timeout, [&] { return m_nCycles >= count || m_bStopping; });
    return m_nCycles >= count;
}

void PollWorker::Run() {
    std::unique_lock lock(m_stateLock);
    while (!m_bStopping) {
        lock.unlock();
        PollCycle();
        lock.lock();
        // The pause is measured from the end of the cycle; Stop() cuts it short.
        m_stateChanged.wait_for(lock, m_interval, [this] { return m_bStopping; });
    }
}
