// The whole client in one process for the equivalent of hours of polling: the worker polls a
// loopback feed that gains a deal a minute, the deal list and the popup run on test clocks that
// advance five seconds per poll, the window paints, and every hour the user deletes every deal.
// At every hour's end in the second half of the run, resident memory, open files and threads must
// stay within a small bound of the figures at its start. PAVIX_SOAK_HOURS sets the length
// (scripts/client-soak runs a day); the ordinary suite runs two hours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "CPavixDlg.h"
#include "FeedBuilder.h"
#include "ItemStore.h"
#include "LoopbackServer.h"
#include "PollWorker.h"
#include "TempDir.h"
#include "TimerHost.h"
#include "WindowMessages.h"

// Under AddressSanitizer freed memory waits in a quarantine of up to 256 MB before it is reused,
// which reads as steady growth of resident memory: this test measures without it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0"; }

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kPollsPerHour = 720;  // one every five seconds
constexpr int kPollsPerDeal = 12;   // a deal a minute
constexpr int kFeedLength = 50;     // the feed lists the newest fifty

int Hours() {
    const char* text = std::getenv("PAVIX_SOAK_HOURS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 2;
}

struct Usage {
    long residentKb = 0;
    long files = 0;
    long threads = 0;
};

long CountEntries(const char* folder) {
    long count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

// Open files are counted at their fewest over a few moments: the loopback server's connections
// come and go while the worker polls.
Usage Measure() {
    Usage usage;
    usage.files = CountEntries("/proc/self/fd");
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(20ms);
        usage.files = std::min(usage.files, CountEntries("/proc/self/fd"));
    }
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    usage.residentKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
    usage.threads = CountEntries("/proc/self/task");
    return usage;
}

std::string JpegBytes() {
    QImage image(80, 80, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes.toStdString();
}

TEST(ClientSoakTest, HoursOfPollingKeepMemoryFilesAndThreadsFlat) {
    TempDir install;
    fs::create_directories(install / "1.0.3");
    ItemStore store;
    store.Open((install / "1.0.3" / "pavix").string());
    ASSERT_TRUE(store.IsReady());

    LoopbackServer server;
    server.Serve("/pic.jpg", JpegBytes(), "image/jpeg");
    std::vector<FeedItem> feed;
    auto publish = [&](int n) {
        const std::string name = "deal" + std::to_string(n);
        feed.insert(
            feed.begin(),
            {"今日特价 " + name + " 全场包邮", RssDate(n / 60, n % 60), "http://d.example/" + name,
             DealContent(server.Url("/pic.jpg"), "http://b.example/" + name, "描述 " + name)});
        if (feed.size() > kFeedLength) feed.pop_back();
        server.Serve("/feed", BuildFeed(feed), "application/rss+xml");
    };
    publish(0);

    const int hours = Hours();
    {
        PollWorker worker(store, server.Url("/feed"), 1ms);
        ManualTimerHost listTimers;
        ManualTimerHost tipTimers;
        CPavixDlg dlg(store, worker, nullptr, &listTimers, &tipTimers);
        listTimers.SetTickHandler([&](int id) { dlg.List().OnTimer(id); });
        tipTimers.SetTickHandler([&](int id) { dlg.TipWnd().OnTimer(id); });
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

        // Caches (pictures, fonts, the database's pages) fill during the first half of the run.
        const int warmHour = std::max(1, hours / 2);
        Usage warm;
        int published = 0;
        for (int poll = 1; poll <= hours * kPollsPerHour; ++poll) {
            if (poll % kPollsPerDeal == 0 && published < 24 * 60 - 1) publish(++published);
            listTimers.Advance(5000);
            tipTimers.Advance(5000);
            // The first step starts the worker (a second after the list); each later step waits
            // for one more poll.
            if (poll > 1) {
                ASSERT_TRUE(worker.WaitForCycles(static_cast<unsigned>(poll) - 1, 10s))
                    << "poll " << poll;
            }
            QCoreApplication::processEvents();
            if (poll % kPollsPerHour == 0) {
                dlg.OnClearAllClicked(nullptr, nullptr);
                QCoreApplication::processEvents();
                const Usage now = Measure();
                const int hour = poll / kPollsPerHour;
                std::printf("hour %d: resident %ld kB, files %ld, threads %ld, cycles %u\n", hour,
                            now.residentKb, now.files, now.threads, worker.CompletedCycles());
                if (hour == warmHour) {
                    warm = now;
                } else if (hour > warmHour) {
                    EXPECT_LE(now.residentKb, warm.residentKb + 8 * 1024) << "hour " << hour;
                    EXPECT_LE(now.files, warm.files + 1) << "hour " << hour;
                    EXPECT_LE(now.threads, warm.threads + 1) << "hour " << hour;
                }
            }
        }
        EXPECT_GE(worker.CompletedCycles(), static_cast<unsigned>(hours * kPollsPerHour) - 1);
        worker.Stop();
    }
    store.Close();
}

}  // namespace
