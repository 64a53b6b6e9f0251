#include "ZipExtractor.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

constexpr size_t kCopyBufferBytes = 2048;
constexpr uint32_t kDirectoryAttribute = 0x10;
constexpr uint32_t kMadeOnUnix = 3;  // high byte of "version made by"

// Closes a file descriptor on every path out of a scope unless released.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    // Closes now; false when the system reports an error (a late write failure, for example).
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool CopyText(char* target, size_t capacity, std::string_view text) {
    if (text.size() >= capacity) return false;
    std::memcpy(target, text.data(), text.size());
    target[text.size()] = '\0';
    return true;
}

// A name that could land outside the target folder: absolute, naming a drive, or with a ".."
// component. Separators are already '/'.
bool LeadsOutside(std::string_view name) {
    if (name.empty() || name.front() == '/') return true;
    if (name.size() >= 2 && name[1] == ':') return true;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// folder + '/' (unless it ends in one) + name, in `out`; false when it does not fit.
bool JoinPath(std::string& out, std::string_view folder, std::string_view name) {
    out.assign(folder);
    if (out.empty() || out.back() != '/') out.push_back('/');
    out.append(name);
    return out.size() < kMaxPathBytes;
}

// The permission bits a file gets: the recorded Unix mode when the archive was made on Unix and
// recorded a regular file, always writable by its owner and by nobody else, without setuid,
// setgid and sticky bits; else 0644. (A link stored as such is written as a plain file holding its
// target, with 0644.) A read-only file would make every later extraction of the same version
// fail on it; a file others may write would let them change the client.
mode_t FileModeFor(const ZipEntryInfo& info) {
    const uint32_t unixMode = info.externalAttributes >> 16;
    if ((info.versionMadeBy >> 8) == kMadeOnUnix && S_ISREG(unixMode)) {
        return static_cast<mode_t>((unixMode & 0755) | S_IWUSR);
    }
    return 0644;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

void CZipExtractor::ArchiveCloser::operator()(void* archive) const {
    unzCloseCurrentFile(archive);
    unzClose(archive);
}

CZipExtractor::CZipExtractor() : m_szTargetFolder{} { OpenArchive(nullptr); }

CZipExtractor::~CZipExtractor() = default;

bool CZipExtractor::OpenArchive(const char* path) {
    m_hArchive.reset();
    m_szTargetFolder[0] = '\0';
    if (path == nullptr || *path == '\0') return false;

    std::error_code error;
    const std::filesystem::path fullPath = std::filesystem::absolute(path, error);
    if (error) return false;
    const std::string full = fullPath.string();
    if (full.size() >= kMaxPathBytes) return false;

    m_hArchive.reset(unzOpen(full.c_str()));
    if (!m_hArchive) return false;
    CopyText(m_szTargetFolder, sizeof m_szTargetFolder,
             std::filesystem::path(fullPath).replace_extension().string());
    return true;
}

bool CZipExtractor::CloseArchive() {
    void* archive = m_hArchive.release();
    m_szTargetFolder[0] = '\0';
    if (archive == nullptr) return false;
    unzCloseCurrentFile(archive);
    return unzClose(archive) == UNZ_OK;
}

bool CZipExtractor::SetTargetFolder(const char* path) {
    if (path == nullptr) return false;
    struct stat st {};
    if (::stat(path, &st) == 0 && !S_ISDIR(st.st_mode)) return false;
    if (!CopyText(m_szTargetFolder, sizeof m_szTargetFolder, path)) return false;
    return EnsureFolder(m_szTargetFolder);
}

bool CZipExtractor::ExtractAll(const char* folder) {
    if (!m_hArchive || folder == nullptr || !EnsureFolder(folder)) return false;
    unz_global_info global{};
    if (unzGetGlobalInfo(m_hArchive.get(), &global) != UNZ_OK || global.number_entry == 0) {
        return false;
    }
    if (unzGoToFirstFile(m_hArchive.get()) != UNZ_OK) return false;
    for (;;) {
        if (!ExtractCurrent(folder)) return false;
        const int next = unzGoToNextFile(m_hArchive.get());
        if (next == UNZ_END_OF_LIST_OF_FILE) return true;
        // A damaged central directory is not the end of the archive.
        if (next != UNZ_OK) return false;
    }
}

bool CZipExtractor::ExtractCurrent(const char* folder) {
    if (!m_hArchive) return false;
    if (folder == nullptr) folder = m_szTargetFolder;
    if (!EnsureFolder(folder)) return false;

    ZipEntryInfo info;
    if (!ReadCurrentInfo(info)) return false;
    if (LeadsOutside(info.name)) return false;

    std::string path;
    if (!JoinPath(path, folder, info.name)) return false;
    if (info.isFolder) {
        if (!path.empty() && path.back() == '/') path.pop_back();
        return EnsureFolder(path.c_str());
    }
    if (!EnsureParentFolder(path.c_str())) return false;

    // An existing read-only file is not replaced, whoever runs this (root ignores the mode).
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        (existing.st_mode & S_IWUSR) == 0) {
        return false;
    }
    // O_NOFOLLOW: a link planted at the entry's place is not followed out of the target.
    FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.Get() < 0) return false;

    if (unzOpenCurrentFile(m_hArchive.get()) != UNZ_OK) return false;
    char buffer[kCopyBufferBytes];
    int got = 0;
    bool written = true;
    while ((got = unzReadCurrentFile(m_hArchive.get(), buffer, sizeof buffer)) > 0) {
        if (!WriteAll(file.Get(), buffer, static_cast<size_t>(got))) {
            written = false;
            break;
        }
    }
    const bool modeSet = ::fchmod(file.Get(), FileModeFor(info)) == 0;
    const bool closed = file.Close();
    // The checksum is known only once all data was read; a mismatch fails the entry.
    const int entryClosed = unzCloseCurrentFile(m_hArchive.get());
    if (!written || got < 0 || !modeSet || !closed || entryClosed != UNZ_OK) return false;
    ApplyEntryTime(path.c_str(), info.dosDateTime);
    return true;
}

bool CZipExtractor::ReadCurrentInfo(ZipEntryInfo& info) {
    if (!m_hArchive) return false;
    std::memset(&info, 0, sizeof info);
    unz_file_info header{};
    if (unzGetCurrentFileInfo(m_hArchive.get(), &header, info.name, sizeof info.name, nullptr, 0,
                              info.comment, sizeof info.comment - 1) != UNZ_OK) {
        return false;
    }
    // A cut-off name would name another path.
    if (header.size_filename >= sizeof info.name) return false;
    info.name[header.size_filename] = '\0';
    info.versionMadeBy = static_cast<uint32_t>(header.version);
    info.versionNeeded = static_cast<uint32_t>(header.version_needed);
    info.flags = static_cast<uint32_t>(header.flag);
    info.method = static_cast<uint32_t>(header.compression_method);
    info.dosDateTime = static_cast<uint32_t>(header.dosDate);
    info.crc = static_cast<uint32_t>(header.crc);
    info.compressedSize = static_cast<uint32_t>(header.compressed_size);
    info.uncompressedSize = static_cast<uint32_t>(header.uncompressed_size);
    info.internalAttributes = static_cast<uint32_t>(header.internal_fa);
    info.externalAttributes = static_cast<uint32_t>(header.external_fa);
    for (char* c = info.name; *c != '\0'; ++c) {
        if (*c == '\\') *c = '/';
    }
    info.isFolder = (info.externalAttributes & kDirectoryAttribute) != 0;
    return true;
}

bool EnsureFolder(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    std::string folder(path);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.size() >= kMaxPathBytes) return false;

    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);

    const size_t slash = folder.rfind('/');
    // Without a '/', the parent is the current folder; "/x" has the root as parent.
    if (slash != std::string::npos) {
        const std::string parent = slash == 0 ? std::string("/") : folder.substr(0, slash);
        if (!EnsureFolder(parent.c_str())) return false;
    }
    if (::mkdir(folder.c_str(), 0755) == 0) return true;
    return errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EnsureParentFolder(const char* path) {
    if (path == nullptr) return false;
    const std::string_view file(path);
    const size_t slash = file.rfind('/');
    if (slash == std::string_view::npos) return false;
    if (slash == 0) return true;  // the root
    return EnsureFolder(std::string(file.substr(0, slash)).c_str());
}

bool ApplyEntryTime(const char* path, uint32_t dosDateTime) {
    if (path == nullptr) return false;
    const uint32_t date = dosDateTime >> 16;
    const uint32_t time = dosDateTime & 0xFFFF;
    std::tm local{};
    local.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(time & 0x1F) * 2;
    local.tm_isdst = -1;
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 ||
        local.tm_min > 59 || local.tm_sec > 59) {
        return false;
    }
    const std::time_t stamp = std::mktime(&local);
    if (stamp == static_cast<std::time_t>(-1)) return false;

    struct timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT;  // last access stays
    times[1].tv_sec = stamp;
    return ::utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW) == 0;
}
