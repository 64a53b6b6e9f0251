/*
 * Runs an httplib server on a background thread and answers every GET from a path-to-Route table
 * that the Serve methods fill under m_lock. Each request is counted and its headers kept before
 * its route is looked up, and the route is copied so the answer follows what was set when it
 * arrived even if a test changes it meanwhile. Hanging and slow answers block on m_released, woken
 * by ReleaseHanging or by the destructor setting m_bStopping.
 */
#include "LoopbackServer.h"

#include <httplib.h>

LoopbackServer::LoopbackServer() : m_server(std::make_unique<httplib::Server>()) {
    // Each connection carries a single request, so a test's requests never share a kept-alive
    // connection.
    m_server->set_keep_alive_max_count(1);
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Route route;
        bool found = false;
        {
            std::scoped_lock lock(m_lock);
            // Counted before the route lookup, so requests for unknown paths are counted too.
            ++m_requestCounts[request.path];
            auto& headers = m_lastHeaders[request.path];
            headers.clear();
            // Only the latest request's headers are kept, and with a repeated header name the
            // later value wins.
            for (const auto& [name, value] : request.headers) headers[name] = value;
            auto it = m_routes.find(request.path);
            if (it != m_routes.end()) {
                route = it->second;
                found = true;
            }
        }
        if (!found) {
            response.status = 404;
            response.set_content("not found", "text/plain");
            return;
        }
        response.status = route.status;
        switch (route.kind) {
            case Kind::Body: {
                if (!route.etag.empty()) response.set_header("ETag", route.etag);
                if (!route.lastModified.empty()) {
                    response.set_header("Last-Modified", route.lastModified);
                }
                // If-None-Match decides alone when present: a request with a wrong tag gets the
                // full body even if its If-Modified-Since matches.
                const bool askedByTag = request.has_header("If-None-Match");
                const bool sameTag = askedByTag && !route.etag.empty() &&
                                     request.get_header_value("If-None-Match") == route.etag;
                const bool sameTime =
                    !askedByTag && !route.lastModified.empty() &&
                    request.get_header_value("If-Modified-Since") == route.lastModified;
                if (sameTag || sameTime) {
                    response.status = 304;
                    std::scoped_lock lock(m_lock);
                    ++m_notModifiedCounts[request.path];
                    break;
                }
                response.set_content(route.body, route.contentType);
                break;
            }
            case Kind::Slow:
                // The provider runs after the handler returns, so route is captured by copy. Each
                // call waits route.pause, gives up the connection once the server stops, and
                // writes up to amount bytes: a 10-byte body with chunk 4 goes out as 4, 4 and 2.
                response.set_chunked_content_provider(
                    route.contentType, [this, route](size_t offset, httplib::DataSink& sink) {
                        if (offset >= route.body.size()) {
                            sink.done();
                            return true;
                        }
                        {
                            std::unique_lock lock(m_lock);
                            if (m_released.wait_for(lock, route.pause,
                                                    [this] { return m_bStopping; }))
                                return false;
                        }
                        const size_t n = std::min(route.amount, route.body.size() - offset);
                        return sink.write(route.body.data() + offset, n);
                    });
                break;
            case Kind::Hang:
                // With no prefix the handler blocks before any reply is sent, and the 503 is only
                // set once it is freed.
                if (route.body.empty()) {
                    WaitWhileHanging();
                    response.status = 503;
                    return;
                }
                // Announcing twice the prefix length keeps the body unfinished after the prefix,
                // and returning false after the wait drops the connection.
                response.set_content_provider(
                    route.body.size() * 2, route.contentType,
                    [this, route](size_t offset, size_t, httplib::DataSink& sink) {
                        if (offset == 0) return sink.write(route.body.data(), route.body.size());
                        WaitWhileHanging();
                        return false;
                    });
                break;
            case Kind::CutOff:
                response.set_content_provider(
                    route.body.size(), route.contentType,
                    [route](size_t offset, size_t, httplib::DataSink& sink) {
                        // After the first amount bytes, or at once when amount is 0, returning
                        // false drops the connection short of the announced length.
                        if (offset == 0 && route.amount > 0)
                            return sink.write(route.body.data(),
                                              std::min(route.amount, route.body.size()));
                        return false;
                    });
                break;
        }
    });
    // Binds before the thread starts so Port() is known at once, then spins until the server
    // accepts so a test can send a request right after construction.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
    {
        std::scoped_lock lock(m_lock);
        // Set under the lock so a waiter cannot miss it between checking its predicate and
        // waiting.
        m_bStopping = true;
    }
    // Wakes handlers held by a hang or a slow pause before the server stops, so none stays blocked
    // while the listening thread is joined.
    m_released.notify_all();
    m_server->stop();
    m_thread.join();
}

std::string LoopbackServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackServer::Serve(const std::string& path, const std::string& body,
                           const std::string& contentType, int status) {
    std::scoped_lock lock(m_lock);
    m_routes[path] = Route{Kind::Body, status, body, contentType};
}

void LoopbackServer::ServeWithValidators(const std::string& path, const std::string& body,
                                         const std::string& etag, const std::string& lastModified) {
    std::scoped_lock lock(m_lock);
    Route route{Kind::Body, 200, body, "application/rss+xml"};
    route.etag = etag;
    route.lastModified = lastModified;
    m_routes[path] = route;
}

int LoopbackServer::NotModifiedCount(const std::string& path) const {
    std::scoped_lock lock(m_lock);
    const auto found = m_notModifiedCounts.find(path);
    return found == m_notModifiedCounts.end() ? 0 : found->second;
}

void LoopbackServer::ServeStatus(const std::string& path, int status, const std::string& body) {
    Serve(path, body, "text/html", status);
}

void LoopbackServer::ServeSlow(const std::string& path, const std::string& body, size_t chunk,
                               std::chrono::milliseconds pause) {
    std::scoped_lock lock(m_lock);
    m_routes[path] = Route{Kind::Slow, 200, body, "application/octet-stream", chunk, pause};
}

void LoopbackServer::ServeHanging(const std::string& path, const std::string& prefix) {
    std::scoped_lock lock(m_lock);
    m_routes[path] = Route{Kind::Hang, 200, prefix, "application/octet-stream"};
}

void LoopbackServer::ServeCutOff(const std::string& path, const std::string& body, size_t sent) {
    std::scoped_lock lock(m_lock);
    m_routes[path] = Route{Kind::CutOff, 200, body, "application/octet-stream", sent};
}

void LoopbackServer::Remove(const std::string& path) {
    std::scoped_lock lock(m_lock);
    m_routes.erase(path);
}

void LoopbackServer::ReleaseHanging() {
    {
        std::scoped_lock lock(m_lock);
        ++m_releaseGeneration;
    }
    m_released.notify_all();
}

void LoopbackServer::WaitWhileHanging() {
    std::unique_lock lock(m_lock);
    // Recording the generation at entry means only a ReleaseHanging after this point frees the
    // handler: one that saw 2 wakes when it becomes 3, and hangs that begin later wait for the
    // next release.
    const unsigned generation = m_releaseGeneration;
    m_released.wait(lock, [&] { return m_bStopping || m_releaseGeneration != generation; });
}

int LoopbackServer::RequestCount(const std::string& path) const {
    std::scoped_lock lock(m_lock);
    auto it = m_requestCounts.find(path);
    return it == m_requestCounts.end() ? 0 : it->second;
}

std::string LoopbackServer::LastRequestHeader(const std::string& path,
                                              const std::string& name) const {
    std::scoped_lock lock(m_lock);
    auto it = m_lastHeaders.find(path);
    if (it == m_lastHeaders.end()) return "";
    auto header = it->second.find(name);
    return header == it->second.end() ? "" : header->second;
}
