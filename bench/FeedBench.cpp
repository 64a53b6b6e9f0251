// A feed of 5,000 items from a server on 127.0.0.1 into a fresh store, beside the newsboat feed
// reader (Debian's package, `newsboat -x reload`) reloading the same feed from the same server
// into a fresh cache, in the same run. The items have the site's shape; their pictures are
// served by the same server (newsboat fetches none, the client one per item), so the client is
// measured with picture addresses and without. Also: one poll of an unchanged feed, answered in
// whole or with 304 once the client sends back its validators.
//
// Wall time: both sides wait on the server and the disk. newsboat is skipped (with a note in the
// output) when it is not installed.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "ItemStore.h"
#include "PollWorker.h"
#include "Transfers.h"

extern char** environ;

namespace {

constexpr int kItems = 5000;

std::string BuildFeed(int items, int port, bool pictures) {
    std::string feed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
        "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\">\n<channel>\n"
        "<title>Dealvane 优惠</title>\n<link>https://www.dealvane.example/</link>\n"
        "<description>deals</description>\n";
    const std::string host = "http://127.0.0.1:" + std::to_string(port);
    for (int n = 0; n < items; ++n) {
        const std::string id = std::to_string(100000 + n);
        const std::time_t t = 1354320000 + n * 60;  // one deal a minute, all different
        std::tm tm{};
        gmtime_r(&t, &tm);
        char date[64];
        std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0800", &tm);
        feed += "<item>\n<title>限时特价 第" + id + "号 九阳豆浆机 全场包邮 满199减100</title>\n";
        feed += "<link>https://www.dealvane.example/deal/" + id + "</link>\n";
        feed += std::string("<pubDate>") + date + "</pubDate>\n";
        feed += "<category>家电</category>\n<guid>https://www.dealvane.example/deal/" + id +
                "</guid>\n<description>九阳 DJ13B 豆浆机 299元</description>\n";
        feed += "<content:encoded><![CDATA[<p><img src=\"" +
                (pictures ? host + "/img/" + id + ".jpg" : std::string("none")) +
                "\" alt=\"商品图片\" /></p><p>京东 九阳 DJ13B 豆浆机 <strong>299元</strong> "
                "包邮，历史低价，支持七天无理由退货 &amp; 送杯子。</p><p><a href=\"https://buy."
                "dealvane.example/go/" +
                id + "\" target=\"_blank\">去购买</a></p>]]></content:encoded>\n</item>\n";
    }
    return feed + "</channel>\n</rss>\n";
}

// The loopback server: /pictures.xml and /plain.xml (the feed with and without picture
// addresses, with an ETag), and /img/<id>.jpg (a small JPEG).
struct FeedServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string withPictures;
    std::string plain;

    FeedServer() {
        port = server.bind_to_any_port("127.0.0.1");
        withPictures = BuildFeed(kItems, port, true);
        plain = BuildFeed(kItems, port, false);
        const std::string jpeg(6000, 'j');  // bytes as a picture server sends; never decoded here
        auto feed = [](const std::string& body) {
            return [&body](const httplib::Request& request, httplib::Response& response) {
                const std::string tag = "\"" + std::to_string(body.size()) + "\"";
                response.set_header("ETag", tag);
                if (request.get_header_value("If-None-Match") == tag) {
                    response.status = 304;
                    return;
                }
                response.set_content(body, "application/rss+xml");
            };
        };
        server.Get("/pictures.xml", feed(withPictures));
        server.Get("/plain.xml", feed(plain));
        server.Get(R"(/img/\d+\.jpg)", [jpeg](const httplib::Request&, httplib::Response& r) {
            r.set_content(jpeg, "image/jpeg");
        });
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FeedServer() {
        server.stop();
        thread.join();
    }
    std::string Url(const char* path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
};

FeedServer& Server() {
    static FeedServer server;
    return server;
}

struct Folder {
    Folder() {
        char pattern[] = "/tmp/dealvane-feedbench-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

int CountStored(ItemStore& store) {
    std::vector<DealItem> deals;
    store.ReadAll(deals);
    return static_cast<int>(deals.size());
}

void FeedIntoStore(benchmark::State& state, const char* path) {
    const std::string url = Server().Url(path);
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<Folder>();
        std::filesystem::create_directories(folder->path / "1.0.3");
        auto store = std::make_unique<ItemStore>();
        store->Open((folder->path / "1.0.3" / "pavix").string());
        auto worker = std::make_unique<PollWorker>(*store, url);
        state.ResumeTiming();
        worker->PollCycle();  // fetch, parse, store every deal (and fetch its picture)
        state.PauseTiming();
        stored = CountStored(*store);
        worker.reset();
        store.reset();
        folder.reset();
        state.ResumeTiming();
    }
    if (stored != kItems) state.SkipWithError("not every item was stored");
    state.counters["items"] = stored;
}

void BM_FeedIntoStoreWithPictures(benchmark::State& state) {
    FeedIntoStore(state, "/pictures.xml");
}
void BM_FeedIntoStoreWithoutPictures(benchmark::State& state) {
    FeedIntoStore(state, "/plain.xml");
}

// Runs a program and waits for it; its exit status, or -1 when it could not be started.
int Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_NewsboatReload(benchmark::State& state) {
    if (Run({"newsboat", "--version"}) != 0) {
        state.SkipWithError("newsboat is not installed (apt-get install newsboat)");
        return;
    }
    const std::string url = Server().Url("/plain.xml");
    for (auto _ : state) {
        state.PauseTiming();
        Folder folder;
        const std::string urls = (folder.path / "urls").string();
        const std::string config = (folder.path / "config").string();
        std::ofstream(urls) << url << "\n";
        std::ofstream(config) << "max-items 0\n";
        const std::string cache = (folder.path / "cache.db").string();
        state.ResumeTiming();
        const int rc = Run({"newsboat", "-u", urls, "-c", cache, "-C", config, "-x", "reload"});
        state.PauseTiming();
        if (rc != 0) state.SkipWithError("newsboat failed");
        state.ResumeTiming();
    }
}

// One poll of a feed that did not change, with its 5,000 deals already stored: the whole feed
// fetched and parsed again, or a 304.
void IdlePoll(benchmark::State& state, bool conditional) {
    Folder folder;
    std::filesystem::create_directories(folder.path / "1.0.3");
    ItemStore store;
    store.Open((folder.path / "1.0.3" / "pavix").string());
    PollWorker worker(store, Server().Url("/plain.xml"));
    worker.PollCycle();
    for (auto _ : state) {
        if (conditional) {
            worker.PollCycle();
        } else {
            ProcessFeed(store, HttpGetText(Server().Url("/plain.xml")));
        }
    }
    state.counters["items"] = CountStored(store);
}

void BM_IdlePollWhole(benchmark::State& state) { IdlePoll(state, false); }
void BM_IdlePollConditional(benchmark::State& state) { IdlePoll(state, true); }

BENCHMARK(BM_FeedIntoStoreWithPictures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FeedIntoStoreWithoutPictures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NewsboatReload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdlePollWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdlePollConditional)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
