/*
 * Checks HttpGet against a local LoopbackServer: the body reaches the write callback only when a
 * successful answer arrives in full, while error statuses, cut-off answers, refused connections,
 * other schemes, size and deadline limits and an abort request all make it return false. Append
 * gathers the delivered bytes into the std::string passed as the opaque target pointer.
 * WaitForRequest lets a test act while a transfer is still under way.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "HttpTransfer.h"
#include "LoopbackServer.h"

namespace {

// Write callback in fwrite style: size*count bytes start at data, and returning that same count
// reports that every byte was taken.
size_t Append(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Busy-waits, yielding the thread, with no time limit; it returns only once the server has counted
// a request to path.
void WaitForRequest(const LoopbackServer& server, const std::string& path) {
    while (server.RequestCount(path) == 0) std::this_thread::yield();
}

TEST(HttpTransferTest, DeliversTheBody) {
    LoopbackServer server;
    server.Serve("/feed", "hello body");
    std::string body;
    EXPECT_TRUE(HttpGet(server.Url("/feed"), Append, &body, nullptr));
    EXPECT_EQ(body, "hello body");
}

TEST(HttpTransferTest, ErrorStatusFailsAndDeliversNothing) {
    LoopbackServer server;
    // Every status serves the same error page, and the empty body checks that such a page is never
    // handed to the callback.
    for (int status : {400, 404, 500, 503}) {
        server.ServeStatus("/x", status, "<html>error page</html>");
        std::string body;
        EXPECT_FALSE(HttpGet(server.Url("/x"), Append, &body, nullptr)) << status;
        EXPECT_EQ(body, "") << status;
    }
}

TEST(HttpTransferTest, CutOffAnswerFails) {
    LoopbackServer server;
    // Only the result is checked: whatever bytes arrived before the cut, HttpGet must report
    // failure.
    server.ServeCutOff("/pic.jpg", std::string(10000, 'x'), 100);
    std::string body;
    EXPECT_FALSE(HttpGet(server.Url("/pic.jpg"), Append, &body, nullptr));
}

TEST(HttpTransferTest, RefusedConnectionFails) {
    int port;
    {
        LoopbackServer gone;
        port = gone.Port();
    }
    std::string body;
    EXPECT_FALSE(HttpGet("http://127.0.0.1:" + std::to_string(port) + "/", Append, &body, nullptr));
}

TEST(HttpTransferTest, ABodyBeyondTheSizeLimitFails) {
    LoopbackServer server;
    const std::string body(3000, 'b');
    server.Serve("/sized", body);                                   // Content-Length announced
    server.ServeSlow("/chunked", body, 500, std::chrono::milliseconds(0));  // no length known
    struct Case {
        const char* path;
        long long maxBytes;
        bool completes;
    };
    // With a 3000-byte body, a limit of 3000 completes and 2999 fails, whether the length is
    // announced or the body is chunked; the limit of 100 fails well before the body ends.
    for (const Case& c : {Case{"/sized", 3000, true}, Case{"/sized", 2999, false},
                          Case{"/chunked", 3000, true}, Case{"/chunked", 2999, false},
                          Case{"/chunked", 100, false}}) {
        TransferLimits limits = DefaultTransferLimits();
        limits.maxBytes = c.maxBytes;
        std::string received;
        EXPECT_EQ(HttpGet(server.Url(c.path), Append, &received, nullptr, limits), c.completes)
            << c.path << " " << c.maxBytes;
        // Nothing beyond the limit is ever handed on.
        EXPECT_LE(static_cast<long long>(received.size()), c.maxBytes) << c.path;
    }
}

TEST(HttpTransferTest, AnAnswerTricklingPastTheDeadlineFails) {
    LoopbackServer server;
    // 40 bytes, one every 50 ms: fast enough for the low-speed limit, done after two seconds.
    server.ServeSlow("/trickle", std::string(40, 't'), 1, std::chrono::milliseconds(50));
    TransferLimits limits = DefaultTransferLimits();
    // 40 bytes at one per 50 ms take about 2 s, so a 1 s deadline ends the transfer while bytes
    // are still arriving.
    limits.deadlineS = 1;
    std::string body;
    EXPECT_FALSE(HttpGet(server.Url("/trickle"), Append, &body, nullptr, limits));
    limits.deadlineS = 0;  // no deadline
    body.clear();
    EXPECT_TRUE(HttpGet(server.Url("/trickle"), Append, &body, nullptr, limits));
    EXPECT_EQ(body, std::string(40, 't'));
}

TEST(HttpTransferTest, OnlyHttpAndHttpsAreFetched) {
    std::string body;
    // A file: URL is refused, and nothing from the file reaches the callback.
    EXPECT_FALSE(HttpGet("file:///etc/hostname", Append, &body, nullptr));
    EXPECT_EQ(body, "");
}

TEST(HttpTransferTest, AbortEndsAHangingTransfer) {
    // Runs once with no body sent before the hang and once with "partial" sent, so abort must work
    // both before and after bytes arrive.
    for (const std::string prefix : {"", "partial"}) {
        LoopbackServer server;
        server.ServeHanging("/hang", prefix);
        TransferAbort abort;
        std::string body;
        auto transfer = std::async(std::launch::async, [&] {
            return HttpGet(server.Url("/hang"), Append, &body, &abort);
        });
        // Abort is requested only after the server has seen the request, so it interrupts a live
        // transfer and does not merely stop it from starting.
        WaitForRequest(server, "/hang");
        abort.Request();
        EXPECT_FALSE(transfer.get()) << prefix;
        // Once requested, later transfers fail at once without connecting.
        EXPECT_FALSE(HttpGet(server.Url("/hang"), Append, &body, &abort));
        // The count stays at 1, which shows the second HttpGet never connected.
        EXPECT_EQ(server.RequestCount("/hang"), 1);
    }
}

}  // namespace
