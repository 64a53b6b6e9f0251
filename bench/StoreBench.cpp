// The store's costs as the table grows: one InsertIfNew (no picture) and one ReadAll, at 1,000,
// 10,000 and 100,000 stored deals. The table is filled directly in one transaction first.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "ItemStore.h"

namespace {

// The result is `index` seconds after a fixed base, with a numeric month and a trailing space. For
// example, index 61 gives the base date's 00:01:01, and index 0 gives 00:00:00.
std::string DateOf(long index) {
    const std::time_t t = 1349049600 + index;  // 2012-10-01, one deal a second
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%a, %d %m %Y %H:%M:%S ", &tm);
    return text;
}

// The picture and top fields stay empty. The same index always gives the same title, date, URL and
// buy URL, so two indices never share a URL.
DealItem DealAt(long index) {
    DealItem deal;
    deal.msg_title = "限时特价 第" + std::to_string(index) + "号 超值好物 全场包邮 满199减100";
    deal.msg_date = DateOf(index);
    deal.msg_url = "https://deals.example/item/" + std::to_string(index);
    deal.msg_buyurl = "https://shop.example/buy?id=" + std::to_string(index);
    return deal;
}

// A store in a fresh folder holding `rows` deals, its date mark at the newest.
struct FilledStore {
    // Open runs before the direct insert, which names the items table. All rows are written
    // through a separate SQLite connection to the folder's rcd file, in one transaction with one
    // prepared statement that is reset between rows.
    explicit FilledStore(long rows) {
        char pattern[] = "/tmp/dealvane-bench-XXXXXX";
        folder = mkdtemp(pattern);
        std::filesystem::create_directories(folder / "1.0.3");
        store.Open((folder / "1.0.3" / "pavix").string());
        sqlite3* db = nullptr;
        sqlite3_open((folder / "rcd").c_str(), &db);
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "insert into items(msg_picurl,msg_top,msg_title,msg_date,msg_url,msg_id,"
                           "msg_buyurl) values('','',?,?,?,'',?)",
                           -1, &insert, nullptr);
        for (long i = 0; i < rows; ++i) {
            const DealItem deal = DealAt(i);
            sqlite3_bind_text(insert, 1, deal.msg_title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, deal.msg_date.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, deal.msg_url.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, deal.msg_buyurl.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // The flag date is set to the last row's date, and `next` continues the index after it.
        // With 1,000 rows, the first insert in the timed loop uses index 1000, one second newer
        // than any stored row.
        store.SetFlagDate(DateOf(rows - 1));
        next = rows;
    }
    // The store is closed before its folder is deleted.
    ~FilledStore() {
        store.Close();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    ItemStore store;
    long next = 0;
};

// Each iteration inserts a deal with a new index, so the table grows by one row per iteration. If
// InsertIfNew returns false, the run is marked with an error.
void BM_InsertIfNew(benchmark::State& state) {
    FilledStore filled(state.range(0));
    for (auto _ : state) {
        DealItem deal = DealAt(filled.next++);
        if (!filled.store.InsertIfNew(deal)) state.SkipWithError("not stored");
    }
}

// The same vector is passed to ReadAll on every iteration, and DoNotOptimize keeps the read from
// being dropped.
void BM_ReadAll(benchmark::State& state) {
    FilledStore filled(state.range(0));
    std::vector<DealItem> items;
    for (auto _ : state) {
        filled.store.ReadAll(items);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The argument is the number of rows that FilledStore writes before timing starts.
BENCHMARK(BM_InsertIfNew)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
