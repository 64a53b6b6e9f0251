// A real HTTP server on 127.0.0.1 with an ephemeral port, for tests. Each path answers as it was
// last told: a body, an error status, a slow answer, a hang, or an answer cut off mid-body.
// Unknown paths answer 404. Thread-safe; the destructor stops the server and frees hung answers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_port; }
    // http://127.0.0.1:<port><path>
    std::string Url(const std::string& path = "/") const;

    void Serve(const std::string& path, const std::string& body,
               const std::string& contentType = "application/octet-stream", int status = 200);
    void ServeStatus(const std::string& path, int status, const std::string& body = "error page");
    // Serves `body` with an ETag and a Last-Modified header (each only when not empty) and answers
    // 304 without a body to a request whose If-None-Match names the ETag, or, without
    // If-None-Match, whose If-Modified-Since is the Last-Modified text.
    void ServeWithValidators(const std::string& path, const std::string& body,
                             const std::string& etag, const std::string& lastModified);
    // Answers for `path` so far with status 304.
    int NotModifiedCount(const std::string& path) const;
    // Sends `body` in pieces of `chunk` bytes with `pause` between them.
    void ServeSlow(const std::string& path, const std::string& body, size_t chunk,
                   std::chrono::milliseconds pause);
    // Sends the status line and `prefix` (nothing when empty: not even the headers), then holds the
    // connection open until ReleaseHanging() or the server stops.
    void ServeHanging(const std::string& path, const std::string& prefix = "");
    // Announces the whole body's length, sends its first `sent` bytes, then drops the connection.
    void ServeCutOff(const std::string& path, const std::string& body, size_t sent);
    // Forgets the path: it answers 404 again.
    void Remove(const std::string& path);

    void ReleaseHanging();
    int RequestCount(const std::string& path) const;
    // The value of header `name` in the last request for `path`, or "".
    std::string LastRequestHeader(const std::string& path, const std::string& name) const;

private:
    enum class Kind { Body, Slow, Hang, CutOff };
    struct Route {
        Kind kind = Kind::Body;
        int status = 200;
        std::string body;
        std::string contentType;
        size_t amount = 0;  // chunk size (Slow) or bytes sent (CutOff)
        std::chrono::milliseconds pause{0};
        std::string etag;          // Body only
        std::string lastModified;  // Body only
    };
    // Waits until ReleaseHanging or stop; true when the server is stopping.
    void WaitWhileHanging();

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_lock;
    std::condition_variable m_released;
    std::map<std::string, Route> m_routes;                                    // guarded by m_lock
    std::map<std::string, int> m_requestCounts;                               // guarded by m_lock
    std::map<std::string, int> m_notModifiedCounts;                           // guarded by m_lock
    std::map<std::string, std::map<std::string, std::string>> m_lastHeaders;  // guarded by m_lock
    unsigned m_releaseGeneration = 0;                                         // guarded by m_lock
    bool m_bStopping = false;                                                 // guarded by m_lock
};
