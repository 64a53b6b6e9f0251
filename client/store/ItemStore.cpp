#include "ItemStore.h"

#include <cstdio>
#include <memory>

#include "HttpTransfer.h"
#include "PictureCache.h"

namespace {

constexpr char kCreateItems[] =
    "create table items(msg_picurl varchar(200),msg_top varchar(2),msg_title varchar(200),"
    "msg_date varchar(30),msg_url varchar(200),msg_id varchar(15),msg_buyurl varchar(200),"
    "ID integer primary key autoincrement)";
constexpr char kCreateItemFlag[] = "create table itemflag(msg_date varchar(200))";

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Statement Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (!db || sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return nullptr;
    return Statement(statement);
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

// Runs a statement that returns no rows; true when it completed.
bool Run(sqlite3_stmt* statement) {
    if (!statement) return false;
    const int rc = sqlite3_step(statement);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, sqlite3_column_bytes(statement, column)) : std::string();
}

// The ten fields of a DealItem.
constexpr std::string DealItem::*kAllFields[] = {
    &DealItem::msg_picurl, &DealItem::msg_url,  &DealItem::msg_type, &DealItem::msg_id,
    &DealItem::msg_title,  &DealItem::msg_desc, &DealItem::msg_date, &DealItem::msg_categories,
    &DealItem::msg_buyurl, &DealItem::msg_top,
};

// The DealItem field that a column of `items` fills, or null for ID and unknown columns.
std::string* FieldForColumn(DealItem& item, const char* name) {
    static const struct {
        const char* column;
        std::string DealItem::*field;
    } kFields[] = {
        {"msg_picurl", &DealItem::msg_picurl}, {"msg_url", &DealItem::msg_url},
        {"msg_type", &DealItem::msg_type},     {"msg_id", &DealItem::msg_id},
        {"msg_title", &DealItem::msg_title},   {"msg_desc", &DealItem::msg_desc},
        {"msg_date", &DealItem::msg_date},     {"msg_categories", &DealItem::msg_categories},
        {"msg_buyurl", &DealItem::msg_buyurl}, {"msg_top", &DealItem::msg_top},
    };
    for (const auto& entry : kFields) {
        if (std::string_view(name) == entry.column) return &(item.*entry.field);
    }
    return nullptr;
}

// How long a statement waits for another connection's lock on the file before it fails.
constexpr int kBusyTimeoutMs = 3000;

}  // namespace

ItemStore::~ItemStore() { Close(); }

bool ItemStore::Execute(const char* sql, std::string* error) {
    if (!m_db) return false;
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (error) *error = message ? message : "";
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

void ItemStore::Open(const std::string& executablePath) {
    Close();
    m_bQueueNewDeals.store(true);
    m_newDeals.Clear();
    m_bOpened = false;
    m_bTablesReady = false;

    const size_t lastSlash = executablePath.rfind('/');
    m_strProgramDir =
        (lastSlash == std::string::npos ? std::string() : executablePath.substr(0, lastSlash)) +
        "/";
    const std::string withoutLast = m_strProgramDir.substr(0, m_strProgramDir.size() - 1);
    const size_t parentSlash = withoutLast.rfind('/');
    m_strDataDir = parentSlash == std::string::npos ? "" : withoutLast.substr(0, parentSlash + 1);

    // SQLite hands a file name to the system as it is, so the path keeps the bytes that name the
    // folder on disk; re-encoded (say from GBK to UTF-8) it would name another, missing folder.
    const std::string dbPath = DatabasePath();
    m_bOpened = sqlite3_open_v2(dbPath.c_str(), &m_db,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                nullptr) == SQLITE_OK;
    if (!m_bOpened) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    } else {
        // Another program reading the file (a backup, the sqlite3 tool, a second start) holds it
        // for moments: wait for it rather than fail, above all while the tables are made.
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        std::string error;
        const bool items = Execute(kCreateItems, &error) || error == "table items already exists";
        const bool flag =
            items && (Execute(kCreateItemFlag, &error) || error == "table itemflag already exists");
        m_bTablesReady = items && flag;
        // Write-ahead log, synced at checkpoints: a commit costs no sync, a crash of the process
        // loses nothing committed, a power cut at most the last commits, never the file.
        // Readers of the file (tools, tests) no longer hold off the worker's writes. Where the
        // log cannot be made (a read-only folder) the default journal stays.
        if (m_bTablesReady) Execute("pragma journal_mode=WAL; pragma synchronous=NORMAL");
    }
    m_strImageDir = PrepareImageFolder(m_strDataDir);
}

void ItemStore::Close() {
    // Back to the rollback journal: a file left in WAL mode cannot be read at all from a folder
    // that has become read-only (the log's index could not be made), and the deals would vanish.
    // Only when no other connection has the file open (a second start closing while the first
    // runs, a reader), so it is tried once, without waiting.
    if (m_db) {
        sqlite3_busy_timeout(m_db, 0);
        Execute("pragma journal_mode=DELETE");
    }
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_bOpened = false;
    m_bTablesReady = false;
    m_newDeals.Clear();
}

bool ItemStore::IsNewerThanFlag(const std::string& date) {
    if (!IsReady()) return false;
    // Only a mark that is missing or empty makes every deal new. A mark that cannot be read is
    // not taken for a missing one: that would store old deals again and move the mark back.
    Statement query = Prepare(m_db, "Select msg_date from itemflag");
    if (!query) return false;
    const int step = sqlite3_step(query.get());
    if (step == SQLITE_DONE) return true;
    if (step != SQLITE_ROW) return false;
    if (sqlite3_column_type(query.get(), 0) == SQLITE_NULL) return true;
    return ReadDealDate(ColumnText(query.get(), 0)) < ReadDealDate(date);
}

std::string ItemStore::NextItemId() {
    Statement query = Prepare(m_db, "Select MAX(ID) from items");
    if (!query || sqlite3_step(query.get()) != SQLITE_ROW) return "";
    if (sqlite3_column_type(query.get(), 0) == SQLITE_NULL) return "1";
    return std::to_string(sqlite3_column_int64(query.get(), 0) + 1);
}

bool ItemStore::InsertIfNew(DealItem& item) {
    if (!IsReady() || !IsNewerThanFlag(item.msg_date)) return false;
    const std::string id = NextItemId();
    if (id.empty()) return false;  // offered again by the next poll
    item.msg_picurl = CachePicture(item.msg_picurl, PictureFolder(m_strDataDir, m_strImageDir), id,
                                   m_pTransferAbort);
    if (m_pTransferAbort && m_pTransferAbort->Requested()) return false;

    Statement insert = Prepare(m_db,
                               "insert into items(msg_picurl,msg_top,msg_title,msg_date,msg_url,"
                               "msg_id,msg_buyurl) values(?,?,?,?,?,?,?)");
    if (!insert) return false;
    BindText(insert.get(), 1, item.msg_picurl);
    BindText(insert.get(), 2, item.msg_top);
    BindText(insert.get(), 3, item.msg_title);
    BindText(insert.get(), 4, item.msg_date);
    BindText(insert.get(), 5, item.msg_url);
    BindText(insert.get(), 6, item.msg_id);
    BindText(insert.get(), 7, item.msg_buyurl);
    // The row and the mark move together: after two separate commits, a crash between them left
    // the row stored and the mark behind it, and the next start stored the deal a second time.
    // The connection's own mutex is held across the transaction so that no statement of the
    // user-interface thread, which shares the connection, lands inside it.
    sqlite3_mutex* connection = sqlite3_db_mutex(m_db);
    sqlite3_mutex_enter(connection);
    bool stored = Execute("begin immediate");
    if (stored) {
        stored = Run(insert.get()) && PictureFollowsRow(item, id) && SetFlagDate(item.msg_date) &&
                 Execute("commit");
        if (!stored) Execute("rollback");
    }
    sqlite3_mutex_leave(connection);
    return stored;
}

bool ItemStore::PictureFollowsRow(DealItem& item, const std::string& pictureId) {
    const std::string rowId = std::to_string(sqlite3_last_insert_rowid(m_db));
    if (rowId == pictureId || item.msg_picurl.empty()) return true;
    // The table was emptied while the picture downloaded, so numbering started again: the
    // picture takes the row's number, or a later deal given its old number would replace it.
    const std::string moved = PictureFolder(m_strDataDir, m_strImageDir) + rowId + ".jpg";
    if (std::rename(item.msg_picurl.c_str(), moved.c_str()) != 0) return true;  // kept as it was
    Statement update = Prepare(m_db, "update items set msg_picurl=? where ID=?");
    if (!update) return false;
    BindText(update.get(), 1, moved);
    BindText(update.get(), 2, rowId);
    if (!Run(update.get())) return false;
    item.msg_picurl = moved;
    return true;
}

bool ItemStore::SetFlagDate(const std::string& date) {
    if (!IsReady()) return false;
    Statement count = Prepare(m_db, "Select count(*) from itemflag");
    if (!count || sqlite3_step(count.get()) != SQLITE_ROW || sqlite3_column_count(count.get()) != 1)
        return false;
    const bool empty = sqlite3_column_int64(count.get(), 0) == 0;
    Statement write = Prepare(m_db, empty ? "insert into itemflag(msg_date) values(?)"
                                          : "update itemflag set msg_date=?");
    if (!write) return false;
    BindText(write.get(), 1, date);
    return Run(write.get());
}

bool ItemStore::MarkRead(const std::string& address) {
    if (!IsReady()) return false;
    for (const char* sql : {"update items set msg_top='1' where msg_url=?",
                            "update items set msg_top='1' where msg_buyurl=?"}) {
        Statement update = Prepare(m_db, sql);
        if (!update) continue;
        BindText(update.get(), 1, address);
        Run(update.get());
    }
    return true;
}

bool ItemStore::MarkAllRead() {
    ClearNewDeals();
    return Execute("update items set msg_top=1");
}

bool ItemStore::ClearAll() {
    ClearNewDeals();
    if (!IsReady() || !Execute("delete from items")) return false;
    return Execute("update sqlite_sequence set seq=0 where name='items'");
}

bool ItemStore::ReadAll(std::vector<DealItem>& items) {
    if (!IsReady()) {
        items.clear();
        return false;
    }
    Statement query = Prepare(m_db, "Select * from items order by ID desc");
    if (!query) {
        items.clear();
        return false;
    }
    sqlite3_stmt* q = query.get();
    // Which field each column fills, found once; the fields no column fills stay empty.
    const int columns = sqlite3_column_count(q);
    DealItem probe;
    std::vector<std::string DealItem::*> fields(columns, nullptr);
    std::vector<std::string DealItem::*> unfilled;
    for (std::string DealItem::*field : kAllFields) {
        bool filled = false;
        for (int c = 0; c < columns; ++c) {
            if (FieldForColumn(probe, sqlite3_column_name(q, c)) == &(probe.*field)) {
                fields[c] = field;
                filled = true;
            }
        }
        if (!filled) unfilled.push_back(field);
    }
    // Rows are written over the items already there, so that a caller reading into the same
    // vector again reuses their room; what it gets is the same as in an empty vector.
    size_t count = 0;
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        if (count == items.size()) items.emplace_back();
        DealItem& item = items[count++];
        for (int c = 0; c < columns; ++c) {
            if (!fields[c]) continue;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q, c));
            std::string& field = item.*fields[c];
            if (text) {
                field.assign(text, static_cast<size_t>(sqlite3_column_bytes(q, c)));
            } else {
                field.clear();
            }
        }
        for (std::string DealItem::*field : unfilled) (item.*field).clear();
    }
    if (rc != SQLITE_DONE) {
        items.clear();
        return false;
    }
    items.resize(count);
    return true;
}

bool ItemStore::ReadChangeMark(ChangeMark& mark) {
    if (!IsReady()) return false;
    Statement query = Prepare(m_db, "pragma data_version");
    if (!query || sqlite3_step(query.get()) != SQLITE_ROW) return false;
    mark.dataVersion = sqlite3_column_int64(query.get(), 0);
    mark.changes = sqlite3_total_changes64(m_db);
    return true;
}
