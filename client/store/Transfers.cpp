/*
 * libcurl write callbacks and the text and file downloads built on HttpGet.
 */
#include "Transfers.h"

#include <cstdio>
#include <memory>

#include "HttpTransfer.h"

size_t AppendToBuffer(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    // A count below size*count would make libcurl end the transfer.
    return size * count;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* target) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(target)) * size;
}

std::string HttpGetText(const std::string& address, TransferAbort* abort) {
    std::string body;
    if (!HttpGet(address, AppendToBuffer, &body, abort)) body.clear();
    return body;
}

bool HttpGetFile(const std::string& address, const std::string& path, TransferAbort* abort) {
    // The body goes to path.part and is renamed only after a full download and clean close, so a
    // cut transfer never takes the final name.
    const std::string partial = path + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) return false;
    const bool received = HttpGet(address, WriteToFile, file, abort);
    const bool written = std::fclose(file) == 0;
    if (received && written && std::rename(partial.c_str(), path.c_str()) == 0) return true;
    std::remove(partial.c_str());
    return false;
}
