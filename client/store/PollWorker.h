// The polling worker: the client's one background thread. It fetches the deals feed, stores the
// deals newer than any stored before (caching their pictures) and queues them for the popup, then
// waits PollInterval and starts again, until it is stopped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "HttpTransfer.h"

class ItemStore;

// The pause after each cycle.
inline constexpr std::chrono::milliseconds kPollInterval{5000};

// Stores the deals of one feed text: parsed, ordered oldest first (a stable sort, so deals of
// equal dates keep document order) and offered to ItemStore::InsertIfNew one by one; each deal
// stored is also pushed onto the new-deal queue while the store's queuing switch is on. A deal
// newer than the mark whose insert fails ends the run: the later ones are left for the next run,
// so that the mark never passes a deal that was not stored. When `abort` is given and requested,
// the deals not yet offered are left for a later run. True when nothing of the feed is left for
// a later run: every deal was stored or is no newer than the newest stored.
// Called on the worker's thread (tests call it directly).
bool ProcessFeed(ItemStore& store, const std::string& text, const TransferAbort* abort = nullptr);

class PollWorker {
public:
    // The worker uses `store`, which must outlive it, and fetches `feedAddress`. It hands its
    // TransferAbort to the store at once (and takes it back when it goes), so it must be made
    // before any other thread uses the store, and a store has one worker at a time. Nothing runs
    // until Start().
    explicit PollWorker(ItemStore& store, std::string feedAddress,
                        std::chrono::milliseconds interval = kPollInterval);
    // Stops and joins the thread.
    ~PollWorker();
    PollWorker(const PollWorker&) = delete;
    PollWorker& operator=(const PollWorker&) = delete;

    // Starts the thread: cycles until Stop(). False (and nothing started) when it was started
    // before, or already stopped. User-interface thread.
    bool Start();
    // Ends the running cycle's transfer at once, wakes the thread from its pause and joins it.
    // Afterwards the worker calls the store no more and cannot be started again. Idempotent;
    // user-interface thread. Returns within a moment even while the feed server hangs.
    void Stop();

    // One fetch-and-store pass: HttpGetText(feed address) and ProcessFeed. The fetch is
    // conditional: once a feed was taken in whole, the next fetch sends back its ETag and
    // Last-Modified, and a 304 answer is a feed with nothing new (nothing to parse or store).
    // Runs on the worker's thread; tests call it directly on a worker that was not started.
    void PollCycle();

    // Cycles finished since construction. Any thread.
    unsigned CompletedCycles() const;
    // Waits until at least `count` cycles have finished; false when `timeout` passed first or the
    // worker stopped first. For tests and diagnostics; any thread but the worker's.
    bool WaitForCycles(unsigned count, std::chrono::milliseconds timeout) const;

private:
    void Run();

    // Set once in the constructor.
    ItemStore& m_store;
    const std::string m_strFeedAddress;
    const std::chrono::milliseconds m_interval;

    // Thread-safe on its own: stops transfers once stopping has begun.
    TransferAbort m_abort;

    mutable std::mutex m_stateLock;
    mutable std::condition_variable m_stateChanged;
    bool m_bStarted = false;   // guarded by m_stateLock
    bool m_bStopping = false;  // guarded by m_stateLock
    unsigned m_nCycles = 0;    // guarded by m_stateLock

    std::thread m_thread;  // started and joined by the user-interface thread

    // The validators of the last feed taken in whole; only PollCycle's thread uses them.
    HttpValidators m_feedValidators;
};
