// The deal list's costs on the user-interface thread as the store grows, each measured beside the
// straightforward way of doing the same (every entry rebuilt with its picture decoded whole,
// every entry drawn on every paint, the whole table read on every tick), in the same run:
//   FirstBuild        all entries built from deals in memory (what start-up and the first tick do)
//   Paint             one paint of the 500 x 425 list into its buffer, scrolled to the middle
//   ClickToRepaint    a click's work: MarkRead on the store file, the reload (ReadAll, rebuild,
//                     counts posted) and the repaint
//   StartupToFirstPaint  store opened, list made, first store tick, first paint
//   IdleTick          one store timer tick with nothing new
//   ResidentMemory    the process's resident memory once the list is built and has been scrolled
//                     through from top to bottom (run it alone: it is the whole process's)
// Every deal has a cached 200 x 150 JPEG, as deals from the feed do; a third of them are read.
// Runs on an offscreen QApplication.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "CFreeList.h"
#include "DealPicture.h"
#include "ItemStore.h"
#include "ListEntry.h"
#include "PollWorker.h"
#include "TimerHost.h"
#include "UiLibrary.h"

namespace {

// Distinct picture files; deals beyond their number share them round the circle.
constexpr int kMaxPictureFiles = 10000;

// An installation folder with the store file and the picture folder, removed at the end.
struct Installation {
    explicit Installation(int pictures) {
        char pattern[] = "/tmp/dealvane-listbench-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root / "1.0.3");
        std::filesystem::create_directories(root / "Image");
        QImage photo(200, 150, QImage::Format_RGB32);
        QPainter p(&photo);
        QLinearGradient gradient(0, 0, 200, 150);
        gradient.setColorAt(0, QColor(0xE5, 0x39, 0x35));
        gradient.setColorAt(1, QColor(0xFF, 0xB3, 0x00));
        p.fillRect(photo.rect(), gradient);
        p.end();
        for (int i = 1; i <= pictures; ++i) photo.save(QString::fromStdString(File(i)), "JPG");
    }
    ~Installation() { std::filesystem::remove_all(root); }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    std::string File(int id) const {
        const int n = (id - 1) % kMaxPictureFiles + 1;
        return (root / "Image" / (std::to_string(n) + ".jpg")).string();
    }
    std::string Executable() const { return (root / "1.0.3" / "pavix").string(); }

    std::filesystem::path root;
};

DealItem MakeDeal(const Installation& install, int id) {
    DealItem d;
    d.msg_title = "限时特价 第" + std::to_string(id) + "号 超值好物 全场包邮 满199减100";
    d.msg_date = "Tue, 15 12 2026 16:30:00 ";
    d.msg_url = "https://deals.example/item/" + std::to_string(id);
    d.msg_buyurl = "https://shop.example/buy?id=" + std::to_string(id);
    d.msg_picurl = install.File(id);
    d.msg_top = id % 3 == 0 ? "1" : "";
    return d;
}

// Newest first, as ReadAll gives them.
std::vector<DealItem> MakeDeals(const Installation& install, int count) {
    std::vector<DealItem> deals;
    deals.reserve(count);
    for (int id = count; id >= 1; --id) deals.push_back(MakeDeal(install, id));
    return deals;
}

// Writes `count` deals into the installation's store file in one transaction.
void FillStore(const Installation& install, int count) {
    ItemStore store;
    store.Open(install.Executable());
    sqlite3* db = nullptr;
    sqlite3_open(store.DatabasePath().c_str(), &db);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into items(msg_picurl,msg_top,msg_title,msg_date,msg_url,msg_id,"
                       "msg_buyurl) values(?,?,?,?,?,'',?)",
                       -1, &insert, nullptr);
    for (int id = 1; id <= count; ++id) {
        const DealItem d = MakeDeal(install, id);
        const std::string* values[] = {&d.msg_picurl, &d.msg_top, &d.msg_title,
                                       &d.msg_date,   &d.msg_url, &d.msg_buyurl};
        for (int i = 0; i < 6; ++i) {
            sqlite3_bind_text(insert, i + 1, values[i]->c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The list as it was first written: every rebuild builds every entry and decodes every picture
// whole; every paint draws every entry (placing every link) and stretches every picture.
struct Straightforward {
    std::list<ListEntry> entries;
    QWidget window;  // where the links are placed, as the list's own window

    Straightforward() { window.resize(500, 425); }
    void Build(const std::vector<DealItem>& deals) {
        entries.clear();
        for (auto it = deals.rbegin(); it != deals.rend(); ++it) {
            ListEntry& entry = entries.emplace_back();
            BuildEntry(*it, entry, [](const LinkItem&) {});
            entry.picture = LoadDealPicture(*it);
        }
    }
    void Paint(QImage& target, int vPos) {
        target.fill(Qt::white);
        QPainter dc(&target);
        dc.setPen(QPen(QColor::fromRgb(0x999999), 0));
        int top = -vPos;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            ListEntry& e = *it;
            const int px = e.pictureX;
            const int py = e.pictureY + top;
            DrawDealPicture(dc, e.picture.get(), QRect(px, py, 81, 81));
            for (TextItem* item : {&e.title, &e.date, static_cast<TextItem*>(&e.detailsLink),
                                   static_cast<TextItem*>(&e.buyLink)}) {
                item->text->TextOut(dc, item->x, item->y + top, &window);
            }
            const QPoint frame[] = {{px - 1, py - 1},
                                    {px + 81, py - 1},
                                    {px + 81, py + 81},
                                    {px - 1, py + 81},
                                    {px - 1, py - 1}};
            dc.drawPolyline(frame, 5);
            dc.drawLine(0, top + e.Height(), 459, top + e.Height());
            top += e.Height();
        }
    }
    int ContentHeight() const {
        int h = 0;
        for (const ListEntry& e : entries) h += e.Height();
        return h;
    }
};

// A list in a main-window-sized parent; its timers only tick when told, its worker never starts.
struct ListBench {
    ItemStore store;
    PollWorker worker{store, "http://127.0.0.1:1/"};
    ManualTimerHost timers;
    QWidget parent;
    std::unique_ptr<CFreeList> list;
    QImage target;

    explicit ListBench(const std::string& executable = {}) {
        if (!executable.empty()) store.Open(executable);
        parent.resize(515, 580);
        list = std::make_unique<CFreeList>(store, worker, &parent, &timers);
        target = QImage(list->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void Drain() { QCoreApplication::removePostedEvents(&parent); }  // nobody reads the counts
    void Paint() {
        list->render(&target);  // one paint event, as the window gets it
        benchmark::DoNotOptimize(target.constBits());
    }
    void ScrollToMiddle() {
        list->OnVScroll(ScrollRequest::ThumbPosition, list->ContentRect().Height() / 2);
    }
};

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// ---- first build ----

void BM_FirstBuild(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Installation install(std::min(count, kMaxPictureFiles));
    const std::vector<DealItem> deals = MakeDeals(install, count);
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<ListBench>();
        state.ResumeTiming();
        bench->list->RebuildEntries(deals);
        state.PauseTiming();
        bench->Drain();
        bench.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_FirstBuildStraightforward(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Installation install(std::min(count, kMaxPictureFiles));
    const std::vector<DealItem> deals = MakeDeals(install, count);
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<Straightforward>();
        state.ResumeTiming();
        list->Build(deals);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// ---- one paint ----

void BM_Paint(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Installation install(std::min(count, kMaxPictureFiles));
    ListBench bench;
    bench.list->RebuildEntries(MakeDeals(install, count));
    bench.Drain();
    bench.ScrollToMiddle();
    for (auto _ : state) bench.Paint();
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_PaintStraightforward(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Installation install(std::min(count, kMaxPictureFiles));
    Straightforward list;
    list.Build(MakeDeals(install, count));
    QImage target(500, 425, QImage::Format_ARGB32_Premultiplied);
    const int middle = list.ContentHeight() / 2;
    for (auto _ : state) {
        list.Paint(target, middle);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// ---- a click: mark read, reload, repaint ----

void BM_ClickToRepaint(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Installation install(std::min(count, kMaxPictureFiles));
    FillStore(install, count);
    ListBench bench(install.Executable());
    bench.list->OnReloadList();
    bench.Drain();
    bench.Paint();
    int id = count;
    for (auto _ : state) {
        // The newest unread deal, whose entry is on screen at the top.
        while (id % 3 == 0) --id;
        bench.store.MarkRead("https://deals.example/item/" + std::to_string(id--));
        bench.list->OnReloadList();
        bench.Paint();
        state.PauseTiming();
        bench.Drain();
        state.ResumeTiming();
    }
    state.counters["unread"] = bench.list->UnreadCount();
}

void BM_ClickToRepaintStraightforward(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Installation install(std::min(count, kMaxPictureFiles));
    FillStore(install, count);
    ItemStore store;
    store.Open(install.Executable());
    Straightforward list;
    QImage target(500, 425, QImage::Format_ARGB32_Premultiplied);
    int id = count;
    for (auto _ : state) {
        while (id % 3 == 0) --id;
        store.MarkRead("https://deals.example/item/" + std::to_string(id--));
        std::vector<DealItem> deals;
        store.ReadAll(deals);
        list.Build(deals);
        list.Paint(target, 0);
        benchmark::DoNotOptimize(target.constBits());
    }
}

// The disk's share of a click: MarkRead alone (two updates, each its own synced transaction).
void BM_MarkRead(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Installation install(0);
    FillStore(install, count);
    ItemStore store;
    store.Open(install.Executable());
    int id = count;
    for (auto _ : state) store.MarkRead("https://deals.example/item/" + std::to_string(id--));
}

// ---- start-up: store opened, list made, first tick, first paint ----

void BM_StartupToFirstPaint(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Installation install(std::min(count, kMaxPictureFiles));
    FillStore(install, count);
    for (auto _ : state) {
        auto bench = std::make_unique<ListBench>(install.Executable());
        bench->list->OnTimer(CFreeList::kStoreTimer);  // the first tick, 1 s after creation
        bench->Paint();
        state.PauseTiming();
        bench->Drain();
        bench.reset();
        state.ResumeTiming();
    }
}

void BM_StartupToFirstPaintStraightforward(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Installation install(std::min(count, kMaxPictureFiles));
    FillStore(install, count);
    for (auto _ : state) {
        auto store = std::make_unique<ItemStore>();
        store->Open(install.Executable());
        auto list = std::make_unique<Straightforward>();
        std::vector<DealItem> deals;
        store->ReadAll(deals);
        list->Build(deals);
        QImage target(500, 425, QImage::Format_ARGB32_Premultiplied);
        list->Paint(target, 0);
        benchmark::DoNotOptimize(target.constBits());
        state.PauseTiming();
        list.reset();
        store.reset();
        state.ResumeTiming();
    }
}

// ---- an idle tick ----

void BM_IdleTick(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Installation install(0);
    FillStore(install, count);
    ListBench bench(install.Executable());
    bench.list->OnTimer(CFreeList::kStoreTimer);
    bench.Drain();
    for (auto _ : state) bench.list->OnTimer(CFreeList::kStoreTimer);
    state.counters["reads"] = static_cast<double>(bench.list->StoreReads());
}

void BM_IdleTickStraightforward(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Installation install(0);
    FillStore(install, count);
    ItemStore store;
    store.Open(install.Executable());
    std::string newest;
    for (auto _ : state) {
        std::vector<DealItem> deals;
        store.ReadAll(deals);
        if (NewestTitleChanged(deals, newest)) newest = deals.front().msg_title;
    }
}

// ---- resident memory ----

void BM_ResidentMemory(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Installation install(std::min(count, kMaxPictureFiles));
    FillStore(install, count);
    ListBench bench(install.Executable());
    bench.list->OnTimer(CFreeList::kStoreTimer);
    bench.Drain();
    for (auto _ : state) {
        // Every entry on screen once: a page at a time from the top to the end.
        for (int pos = 0; pos < bench.list->ContentRect().Height(); pos += 425) {
            bench.list->OnVScroll(ScrollRequest::ThumbPosition, pos);
            bench.Paint();
        }
    }
    state.counters["rss_mb"] = ResidentKb() / 1024.0;
}

void BM_ResidentMemoryStraightforward(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Installation install(std::min(count, kMaxPictureFiles));
    FillStore(install, count);
    ItemStore store;
    store.Open(install.Executable());
    Straightforward list;
    std::vector<DealItem> deals;
    store.ReadAll(deals);
    list.Build(deals);
    QImage target(500, 425, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) list.Paint(target, 0);
    state.counters["rss_mb"] = ResidentKb() / 1024.0;
}

BENCHMARK(BM_FirstBuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstBuildStraightforward)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Paint)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintStraightforward)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickToRepaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClickToRepaintStraightforward)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_MarkRead)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupToFirstPaint)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupToFirstPaintStraightforward)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_IdleTick)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleTickStraightforward)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResidentMemory)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ResidentMemoryStraightforward)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
