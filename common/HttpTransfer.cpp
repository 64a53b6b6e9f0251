/*
 * Runs one libcurl easy transfer per call, with its options taken from TransferLimits. The body
 * passes through a size-counting callback on its way to the caller's write function, and header
 * lines are parsed into validators. When a TransferAbort is given, the progress check polls its
 * flag and the open and close socket callbacks keep its socket set current, so Request() can shut
 * down the sockets of running transfers. HttpGet is HttpGetConditional with no validators and no
 * outputs.
 */
#include "HttpTransfer.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <memory>
#include <string_view>

#include "BuildSettings.h"

namespace {

struct CurlCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

// curl_global_init is not thread-safe, so the first transfer on any thread runs it once for the
// whole process, and concurrent first calls wait on the flag until it is done.
void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A non-zero return makes curl end the transfer with an aborted-by-callback error, which
// HttpGetConditional reports as false.
int OnProgress(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const TransferAbort*>(clientp);
    return abort->Requested() ? 1 : 0;
}

// Each socket is registered before curl uses it, so an abort can reach a transfer blocked in
// connect or read; SOCK_CLOEXEC keeps the descriptor out of programs this process later starts.
curl_socket_t OnOpenSocket(void* clientp, curlsocktype, curl_sockaddr* address) {
    const int fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd >= 0) static_cast<TransferAbort*>(clientp)->AddSocket(fd);
    return fd >= 0 ? fd : CURL_SOCKET_BAD;
}

// The descriptor leaves the set before it is closed, so Request() never shuts down a number the
// system has already reused for another open.
int OnCloseSocket(void* clientp, curl_socket_t fd) {
    static_cast<TransferAbort*>(clientp)->RemoveSocket(fd);
    return close(fd);
}

// Extra request headers, freed with the transfer.
struct HeaderList {
    curl_slist* list = nullptr;
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() { curl_slist_free_all(list); }
    void Add(const std::string& line) {
        // curl_slist_append returns null on failure and leaves the old list intact; that header is
        // then simply not sent.
        if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
    }
};

// Keeps the ETag and Last-Modified of the answer. A status line starts a new answer (after an
// interim 100 Continue), so what an earlier one said is dropped.
// Hands the body on to the caller's write function and fails the transfer once it grows beyond
// the limit (an answer without a length, or one longer than it said).
struct LimitedWrite {
    HttpWriteFunction write;
    void* target;
    long long maxBytes;
    long long received = 0;
};

// The count grows before the check, so the chunk that crosses the limit is never passed on: with a
// limit of 10, chunks of 6 and 6 give 12, and the second returns 0, which curl takes as a write
// error. A short return from the caller's function fails the transfer the same way.
size_t OnBody(char* data, size_t size, size_t count, void* target) {
    auto* body = static_cast<LimitedWrite*>(target);
    const size_t bytes = size * count;
    body->received += static_cast<long long>(bytes);
    if (body->received > body->maxBytes) return 0;
    return body->write(data, 1, bytes, body->target);
}

// curl calls this once per header line, including status lines and the blank line that ends the
// headers; returning anything other than length would fail the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* target) {
    auto* answer = static_cast<HttpValidators*>(target);
    const size_t length = size * count;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        *answer = HttpValidators{};
        return length;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    // Header names are case-insensitive, so the name is lowercased before the comparisons;
    // surrounding blanks are trimmed from the value, but any quotes of an ETag are kept.
    std::string name(line.substr(0, colon));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (name == "etag") answer->etag = value;
    if (name == "last-modified") answer->lastModified = value;
    return length;
}

}  // namespace

// The flag is stored before the lock is taken, and AddSocket reads it under the lock, so a socket
// opened at the same moment is either found in the set here or shut down by AddSocket itself.
void TransferAbort::Request() {
    m_bRequested.store(true);
    std::scoped_lock lock(m_socketLock);
    // Wakes a transfer blocked on its socket; curl then sees the request in its progress check.
    for (int fd : m_sockets) shutdown(fd, SHUT_RDWR);
}

// Only the flag is cleared; sockets still registered stay in the set until their transfers close
// them.
void TransferAbort::Reset() { m_bRequested.store(false); }

void TransferAbort::AddSocket(int fd) {
    std::scoped_lock lock(m_socketLock);
    m_sockets.insert(fd);
    if (m_bRequested.load()) shutdown(fd, SHUT_RDWR);
}

void TransferAbort::RemoveSocket(int fd) {
    std::scoped_lock lock(m_socketLock);
    m_sockets.erase(fd);
}

TransferLimits DefaultTransferLimits() {
    return {build_settings::kConnectTimeoutS, build_settings::kLowSpeedTimeoutS,
            build_settings::kMaxTransferBytes, build_settings::kTransferDeadlineS};
}

bool HttpGet(const std::string& address, HttpWriteFunction write, void* target,
             TransferAbort* abort, const TransferLimits& limits) {
    return HttpGetConditional(address, HttpValidators{}, write, target, abort, nullptr, nullptr,
                              limits);
}

bool HttpGetConditional(const std::string& address, const HttpValidators& known,
                        HttpWriteFunction write, void* target, TransferAbort* abort,
                        HttpValidators* received, bool* notModified, const TransferLimits& limits) {
    // The outputs are cleared first, so a failed or aborted transfer leaves them false and empty.
    if (notModified) *notModified = false;
    if (received) *received = HttpValidators{};
    if (abort && abort->Requested()) return false;
    GlobalInitOnce();
    CurlHandle curl(curl_easy_init());
    if (!curl) return false;
    CURL* h = curl.get();
    HeaderList headers;
    if (!known.etag.empty()) headers.Add("If-None-Match: " + known.etag);
    if (!known.lastModified.empty()) headers.Add("If-Modified-Since: " + known.lastModified);
    if (headers.list) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
    HttpValidators answer;
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    LimitedWrite body{write, target, limits.maxBytes};
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    // This option rejects an answer whose stated length is over the limit before its body starts;
    // LimitedWrite catches answers without a length or longer than they stated.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Time-outs then work without signals, which a transfer on a worker thread needs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Statuses of 400 or above fail the perform; a 304 passes as success with no body.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutS);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedTimeoutS);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, limits.deadlineS);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A name lookup that hangs (no socket yet for an abort to shut down) is left behind at the
    // end instead of waited for, so stopping stays quick.
    curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
#endif
    if (abort) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, abort);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, abort);
        curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, OnCloseSocket);
        curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, abort);
    }
    const CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK) return false;
    long status = 0;
    // This is the status of the last answer, after any interim 100 Continue.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (notModified) *notModified = status == 304;
    // Validators are handed out only for a completed transfer; OnHeader reset answer at each
    // status line, so only the final answer's headers remain.
    if (received) *received = std::move(answer);
    return true;
}
