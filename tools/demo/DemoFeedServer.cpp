// dealvane-demo-feed: serves a deals feed on 127.0.0.1 that gains a new deal every few seconds.
//
//   dealvane-demo-feed [--port N] [--port-file FILE] [--initial N] [--interval SECONDS]
//
// Routes: "/" the RSS feed (the newest 20 deals), "/img/<n>.jpg" the pictures, "/deal/<n>" and
// "/buy/<n>" small pages. Port 0 (the default) takes a free port; it is printed and written to
// --port-file. SIGINT and SIGTERM stop it.
#include <httplib.h>
#include <signal.h>

#include <QGuiApplication>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "DemoDeals.h"

namespace {

struct Options {
    int port = 0;
    std::string portFile;
    int initial = 8;
    int interval = 20;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--port")
            options.port = std::atoi(value);
        else if (name == "--port-file")
            options.portFile = value;
        else if (name == "--initial")
            options.initial = std::atoi(value);
        else if (name == "--interval")
            options.interval = std::atoi(value);
        else
            return false;
    }
    return (argc % 2) == 1 && options.initial >= 0 && options.interval > 0;
}

// The deals published by now: `initial` spread over the last hour, then one per interval.
class DemoCatalogue {
public:
    DemoCatalogue(int initial, int interval)
        : m_start(std::time(nullptr)), m_initial(initial), m_interval(interval) {}

    std::vector<DemoDeal> Published() const {
        const int count = Count();
        std::vector<DemoDeal> deals;
        for (int n = count - 1; n >= 0 && deals.size() < 20; --n) deals.push_back(Deal(n));
        return deals;
    }

    // How many deals have been published so far.
    int Count() const {
        return m_initial + static_cast<int>((std::time(nullptr) - m_start) / m_interval);
    }

    // The deal numbered by `text` when it has been published.
    std::optional<DemoDeal> PublishedDeal(const std::string& text) const {
        int n = -1;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (error != std::errc() || end != text.data() + text.size() || n < 0 || n >= Count())
            return std::nullopt;
        return Deal(n);
    }

    DemoDeal Deal(int n) const {
        const std::time_t published = n < m_initial ? m_start - (m_initial - n) * 437
                                                    : m_start + (n - m_initial + 1) * m_interval;
        return MakeDemoDeal(n, published);
    }

private:
    std::time_t m_start;
    int m_initial;
    int m_interval;
};

std::string Page(const std::string& heading) {
    return "<!doctype html><meta charset=\"utf-8\"><title>Dealvane</title><h1>" + heading + "</h1>";
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--port N] [--port-file FILE] [--initial N] [--interval SECONDS]\n",
                     argv[0]);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);  // fonts for the pictures' price tags

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const DemoCatalogue catalogue(options.initial, options.interval);
    std::mutex pictureLock;
    std::map<int, std::string> pictures;  // guarded by pictureLock

    httplib::Server server;
    std::string base;
    server.Get("/", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(RenderFeed(catalogue.Published(), base),
                             "application/rss+xml; charset=utf-8");
    });
    server.Get(R"(/img/(\d+)\.jpg)",
               [&](const httplib::Request& request, httplib::Response& response) {
                   const std::optional<DemoDeal> deal =
                       catalogue.PublishedDeal(request.matches[1].str());
                   if (!deal) {
                       response.status = 404;
                       return;
                   }
                   std::scoped_lock lock(pictureLock);
                   std::string& jpeg = pictures[deal->number];
                   if (jpeg.empty()) jpeg = RenderPicture(*deal);
                   response.set_content(jpeg, "image/jpeg");
               });
    server.Get(
        R"(/(deal|buy)/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
            const std::optional<DemoDeal> deal = catalogue.PublishedDeal(request.matches[2].str());
            if (!deal) {
                response.status = 404;
                return;
            }
            const std::string what = request.matches[1] == "buy" ? "购买：" : "优惠详情：";
            response.set_content(Page(what + deal->title), "text/html; charset=utf-8");
        });

    const int port = options.port > 0 && server.bind_to_port("127.0.0.1", options.port)
                         ? options.port
                         : (options.port > 0 ? -1 : server.bind_to_any_port("127.0.0.1"));
    if (port <= 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    base = "http://127.0.0.1:" + std::to_string(port);
    if (!options.portFile.empty()) std::ofstream(options.portFile) << port << "\n";
    std::printf("Demo feed at %s/ (a new deal every %d s)\n", base.c_str(), options.interval);
    std::fflush(stdout);

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    server.listen_after_bind();
    if (stopper.joinable()) {
        // The server also ends when its socket fails; wake the stopper so that it can be joined.
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return 0;
}
