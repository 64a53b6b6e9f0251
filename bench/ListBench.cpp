// The deal list's two costs on the user-interface thread as the store grows: one rebuild of every
// entry (markup, layout, and decoding each deal's cached picture) and one paint of the whole list
// into its off-screen buffer, at 100, 1,000 and 10,000 deals. Every deal has a cached 200 x 150
// JPEG, as deals from the feed do. Runs on an offscreen QApplication.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CFreeList.h"
#include "ItemStore.h"
#include "PollWorker.h"
#include "TimerHost.h"

namespace {

// A folder with one cached picture per deal, removed at the end.
struct PictureFolder {
    explicit PictureFolder(int count) {
        char pattern[] = "/tmp/dealvane-listbench-XXXXXX";
        path = mkdtemp(pattern);
        QImage photo(200, 150, QImage::Format_RGB32);
        QPainter p(&photo);
        QLinearGradient gradient(0, 0, 200, 150);
        gradient.setColorAt(0, QColor(0xE5, 0x39, 0x35));
        gradient.setColorAt(1, QColor(0xFF, 0xB3, 0x00));
        p.fillRect(photo.rect(), gradient);
        p.end();
        for (int i = 1; i <= count; ++i) {
            photo.save(QString::fromStdString(File(i)), "JPG");
        }
    }
    ~PictureFolder() { std::filesystem::remove_all(path); }
    std::string File(int id) const { return (path / (std::to_string(id) + ".jpg")).string(); }

    std::filesystem::path path;
};

std::vector<DealItem> MakeDeals(const PictureFolder& pictures, int count) {
    std::vector<DealItem> deals;
    deals.reserve(count);
    for (int id = count; id >= 1; --id) {  // newest first, as ReadAll gives them
        DealItem d;
        d.msg_title = "限时特价 第" + std::to_string(id) + "号 超值好物 全场包邮 满199减100";
        d.msg_date = "Tue, 15 12 2026 16:30:00 ";
        d.msg_url = "https://deals.example/item/" + std::to_string(id);
        d.msg_buyurl = "https://shop.example/buy?id=" + std::to_string(id);
        d.msg_picurl = pictures.File(id);
        d.msg_top = id % 3 == 0 ? "1" : "";
        deals.push_back(std::move(d));
    }
    return deals;
}

// A list in a main-window-sized parent; its timers never tick, its worker never starts.
struct Bench {
    ItemStore store;  // not opened: the benchmark hands the deals in directly
    PollWorker worker{store, "http://127.0.0.1:1/"};
    ManualTimerHost timers;
    QWidget parent;
    std::unique_ptr<CFreeList> list;

    Bench() {
        parent.resize(515, 580);
        list = std::make_unique<CFreeList>(store, worker, &parent, &timers);
    }
    void Rebuild(const std::vector<DealItem>& deals) {
        list->RebuildEntries(deals);
        QCoreApplication::removePostedEvents(&parent);  // the counts have nobody to read them
    }
};

void BM_Rebuild(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    PictureFolder pictures(count);
    const std::vector<DealItem> deals = MakeDeals(pictures, count);
    Bench bench;
    for (auto _ : state) bench.Rebuild(deals);
    state.SetItemsProcessed(state.iterations() * count);
}

// The same rebuild with every picture file missing: markup and layout of the texts alone.
void BM_RebuildWithoutPictureFiles(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    PictureFolder pictures(0);
    const std::vector<DealItem> deals = MakeDeals(pictures, count);
    Bench bench;
    for (auto _ : state) bench.Rebuild(deals);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_Paint(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    PictureFolder pictures(count);
    Bench bench;
    bench.Rebuild(MakeDeals(pictures, count));
    QImage target(bench.list->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        bench.list->render(&target);  // one paint event, as the window gets it
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_Rebuild)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildWithoutPictureFiles)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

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
