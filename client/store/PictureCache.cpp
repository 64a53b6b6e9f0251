/*
 * Prepares the picture folder and downloads a deal's picture into it under the deal's ID.
 */
#include "PictureCache.h"

#include <sys/stat.h>

#include "Transfers.h"

std::string PrepareImageFolder(const std::string& dataDir) {
    const std::string folder = dataDir + "Image";
    struct stat info {};
    // An existing path counts only as a folder; a plain file named Image gives "", sending
    // pictures to the data folder.
    if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? "Image" : "";
    return mkdir(folder.c_str(), 0755) == 0 ? "Image" : "";
}

std::string PictureFolder(const std::string& dataDir, const std::string& name) {
    return name.empty() ? dataDir : dataDir + name + "/";
}

std::string CachePicture(const std::string& address, const std::string& dir, const std::string& id,
                         TransferAbort* abort) {
    const size_t dot = address.rfind('.');
    // Case matters: "a.JPG" or "a.jpg?x=1" is not fetched.
    if (dot == std::string::npos || address.compare(dot, std::string::npos, ".jpg") != 0) return "";
    const std::string path = dir + id + ".jpg";
    return HttpGetFile(address, path, abort) ? path : "";
}
