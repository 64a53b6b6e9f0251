// The client's two kinds of transfer: the feed into memory and a picture into a file. Both run
// on the polling worker's thread and block it until they end (bounded by the transfer limits,
// or at once when `abort` is requested).
#pragma once

#include <cstddef>
#include <string>

class TransferAbort;

// libcurl write callbacks: append to the std::string / write to the FILE* that `target` is.
size_t AppendToBuffer(char* data, size_t size, size_t count, void* target);
size_t WriteToFile(char* data, size_t size, size_t count, void* target);

// The body received; empty when the transfer failed or the server answered with an error status.
std::string HttpGetText(const std::string& address, TransferAbort* abort = nullptr);

// Downloads into `path`. True only when the whole body arrived with a status below 400; then the
// file holds exactly the body (written beside it and renamed into place). On failure no file of
// that name is created or changed.
bool HttpGetFile(const std::string& address, const std::string& path,
                 TransferAbort* abort = nullptr);
