// The deal store: every deal taken from the feed, in the SQLite database "rcd" in the data folder,
// with the date of the newest deal stored so far and the queue of deals for the popup.
//
// Threads: the polling worker calls InsertIfNew and pushes to the queue; the user-interface thread
// calls ReadAll, MarkRead, MarkAllRead, ClearAll, PopNewDeal, ClearNewDeals, SetQueueNewDeals.
// The one connection is in SQLite's serialized mode, so statements need no lock of ours. Open and
// Close run with no other thread using the store: the worker is stopped before Close.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <string>
#include <vector>

#include "DealItem.h"
#include "NewDealQueue.h"

class TransferAbort;

class ItemStore {
public:
    ItemStore() = default;
    ~ItemStore();
    ItemStore(const ItemStore&) = delete;
    ItemStore& operator=(const ItemStore&) = delete;

    // Works out the folders from the client's executable path (narrow, '/' separated): the data
    // folder is the parent of the program's folder. Opens or creates <data>rcd with its two tables
    // and the picture folder. A store whose database or tables failed stays not ready for good.
    void Open(const std::string& executablePath);
    // Closes the database. No store operation may run during or after it.
    void Close();
    bool IsReady() const { return m_bOpened && m_bTablesReady; }

    // Transfers of pictures end at once when `abort` is requested. Set before the worker starts.
    void SetTransferAbort(TransferAbort* abort) { m_pTransferAbort = abort; }

    // True when `date` is strictly later than the stored newest date, or nothing is stored yet.
    bool IsNewerThanFlag(const std::string& date);
    // The decimal ID the next stored row receives; "" when the query fails.
    std::string NextItemId();
    // Stores `item` when it is newer than the newest stored deal, first caching its picture and
    // rewriting `item.msg_picurl` to the local path (or ""). False when nothing was stored; also
    // when stopping has begun (the transfer abort is requested), so that a deal whose picture was
    // cut off is offered again at the next start instead of being kept without it. The row and
    // the new date mark are committed together, or neither is.
    bool InsertIfNew(DealItem& item);
    bool SetFlagDate(const std::string& date);

    // Marks read every deal whose page or buy address is `address`.
    bool MarkRead(const std::string& address);
    // Empties the queue, then marks every deal read.
    bool MarkAllRead();
    // Empties the queue, deletes every deal and restarts ID numbering at 1; the newest date stays.
    bool ClearAll();
    // Every deal, newest first, into `items` (what it held is replaced; its room is reused, so a
    // caller reading again into the same vector saves the allocations). False (and `items`
    // empty) when not ready or the query failed; an empty table is true with no items.
    bool ReadAll(std::vector<DealItem>& items);
    // A mark of what ReadAll would give, without reading the table: it moves whenever a statement
    // of this store changed rows (on either thread) or another connection committed to the file.
    // Two equal marks mean nothing changed in between. False (mark untouched) when not ready.
    // Take it before ReadAll: a change between the two then shows as a new mark next time.
    struct ChangeMark {
        long long changes = -1;      // rows changed through this connection
        long long dataVersion = -1;  // commits seen from other connections
        bool operator==(const ChangeMark&) const = default;
    };
    bool ReadChangeMark(ChangeMark& mark);

    // The new-deal queue; see NewDealQueue.
    void PushNewDeal(const DealItem& item) { m_newDeals.Push(item); }
    // Queues a copy of a just-stored deal while queuing is on (worker thread).
    void QueueIfEnabled(const DealItem& item) { m_newDeals.PushIf(m_bQueueNewDeals, item); }
    DealItem PopNewDeal() { return m_newDeals.Pop(); }
    void ClearNewDeals() { m_newDeals.Clear(); }
    size_t QueuedDealCount() const { return m_newDeals.Size(); }
    void SetQueueNewDeals(bool on) { m_bQueueNewDeals.store(on); }
    bool QueueNewDeals() const { return m_bQueueNewDeals.load(); }

    const std::string& ProgramDir() const { return m_strProgramDir; }
    const std::string& DataDir() const { return m_strDataDir; }
    const std::string& ImageDir() const { return m_strImageDir; }
    std::string DatabasePath() const { return m_strDataDir + "rcd"; }

private:
    bool Execute(const char* sql, std::string* error = nullptr);
    // Inside InsertIfNew's transaction: when the row just inserted got another number than the
    // one its picture was named after, renames the picture to the row's number and records it.
    bool PictureFollowsRow(DealItem& item, const std::string& pictureId);

    // Set by Open, before the worker starts; read by both threads afterwards.
    bool m_bOpened = false;
    bool m_bTablesReady = false;
    sqlite3* m_db = nullptr;
    std::string m_strProgramDir;
    std::string m_strDataDir;
    std::string m_strImageDir;
    TransferAbort* m_pTransferAbort = nullptr;

    // Written by the user-interface thread, read by the worker.
    std::atomic<bool> m_bQueueNewDeals{true};
    NewDealQueue m_newDeals;  // has its own lock
};
