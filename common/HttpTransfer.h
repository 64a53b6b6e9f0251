// HTTP GET transfers on libcurl's easy interface, shared by both programs. Every transfer has a
// connect time-out, a low-speed limit, a deadline and a size limit from the build settings (a
// server that answers without end, or a byte at a time, cannot fill memory or the disk, nor hold
// the transfer for good), accepts only http and https,
// counts an HTTP status of 400 or above as failed (no body is delivered then), and can be
// aborted from another thread through a TransferAbort.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>

#include "BuildSettings.h"

// Lets one thread end the transfers that another thread runs. Request() makes every running
// transfer that was handed this object end at once, and every later one fail at its start, until
// Reset(). All members are thread-safe. Must outlive the transfers that use it.
class TransferAbort {
public:
    TransferAbort() = default;
    TransferAbort(const TransferAbort&) = delete;
    TransferAbort& operator=(const TransferAbort&) = delete;

    void Request();
    void Reset();
    bool Requested() const { return m_bRequested.load(); }

    // Used by the transfer itself: the sockets of running transfers, shut down on Request().
    void AddSocket(int fd);
    void RemoveSocket(int fd);

private:
    std::atomic<bool> m_bRequested{false};
    std::mutex m_socketLock;
    std::set<int> m_sockets;  // guarded by m_socketLock
};

// Receives the body in pieces: returns the number of bytes it took; anything less than `size`
// ends the transfer as failed.
using HttpWriteFunction = size_t (*)(char* data, size_t size, size_t count, void* target);

struct TransferLimits {
    long connectTimeoutS;   // give up connecting after this many seconds
    long lowSpeedTimeoutS;  // give up when under 1 byte/s for this many seconds
    long long maxBytes = build_settings::kMaxTransferBytes;  // fail a body larger than this
    long deadlineS = build_settings::kTransferDeadlineS;     // give up after this long; 0: never
};

// The limits of the build settings.
TransferLimits DefaultTransferLimits();

// GETs `address`, handing the body to `write` with `target`. True when the transfer completed and
// the status was below 400. `abort` may be null. Blocks the calling thread; any thread may call.
bool HttpGet(const std::string& address, HttpWriteFunction write, void* target,
             TransferAbort* abort, const TransferLimits& limits = DefaultTransferLimits());

// What a server said about the version of a document (its ETag and Last-Modified headers, as
// received), sent back to ask whether it changed since.
struct HttpValidators {
    std::string etag;
    std::string lastModified;
    bool Empty() const { return etag.empty() && lastModified.empty(); }
    bool operator==(const HttpValidators&) const = default;
};

// A conditional GET: HttpGet that sends If-None-Match and If-Modified-Since from `known` (those
// that are set). `received` (may be null) gets the answer's validators, empty ones when it had
// none. A 304 answer sets `*notModified` (may be null) and counts as completed with nothing
// delivered; any other answer clears it. Same threads and failures as HttpGet.
bool HttpGetConditional(const std::string& address, const HttpValidators& known,
                        HttpWriteFunction write, void* target, TransferAbort* abort,
                        HttpValidators* received, bool* notModified,
                        const TransferLimits& limits = DefaultTransferLimits());
