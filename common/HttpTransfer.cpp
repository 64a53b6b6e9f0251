#include "HttpTransfer.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "BuildSettings.h"

namespace {

struct CurlCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int OnProgress(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const TransferAbort*>(clientp);
    return abort->Requested() ? 1 : 0;
}

curl_socket_t OnOpenSocket(void* clientp, curlsocktype, curl_sockaddr* address) {
    const int fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd >= 0) static_cast<TransferAbort*>(clientp)->AddSocket(fd);
    return fd >= 0 ? fd : CURL_SOCKET_BAD;
}

int OnCloseSocket(void* clientp, curl_socket_t fd) {
    static_cast<TransferAbort*>(clientp)->RemoveSocket(fd);
    return close(fd);
}

}  // namespace

void TransferAbort::Request() {
    m_bRequested.store(true);
    std::scoped_lock lock(m_socketLock);
    // Wakes a transfer blocked on its socket; curl then sees the request in its progress check.
    for (int fd : m_sockets) shutdown(fd, SHUT_RDWR);
}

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
    return {build_settings::kConnectTimeoutS, build_settings::kLowSpeedTimeoutS};
}

bool HttpGet(const std::string& address, HttpWriteFunction write, void* target,
             TransferAbort* abort, const TransferLimits& limits) {
    if (abort && abort->Requested()) return false;
    GlobalInitOnce();
    CurlHandle curl(curl_easy_init());
    if (!curl) return false;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEDATA, target);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutS);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedTimeoutS);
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
    return result == CURLE_OK;
}
