// Unpacking an update package: a zip archive read through minizip, whose entries are written
// under a target folder in archive order, with folders created and each file's recorded date and
// time restored. Paths are narrow text (the locale's charset) with '/' separators.
//
// Safety: an entry whose name is absolute, names a drive, has a ".." component or does not fit
// the path limit fails, and nothing is written outside the target folder for it. Extraction never
// removes what it has already written.
//
// One thread uses an object at a time; the free functions may be called from any thread.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

// Room for a path including its terminator: the platform's path limit.
inline constexpr size_t kMaxPathBytes = PATH_MAX;

// The current entry's header, as the archive records it.
struct ZipEntryInfo {
    char name[kMaxPathBytes];  // every '\' turned into '/'
    char comment[256];
    uint32_t versionMadeBy;
    uint32_t versionNeeded;
    uint32_t flags;
    uint32_t method;
    uint32_t dosDateTime;  // date in the high 16 bits, time in the low 16 bits, local time
    uint32_t crc;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint32_t internalAttributes;
    uint32_t externalAttributes;
    bool isFolder;  // bit 0x10 (the directory attribute) of the external attributes
};

class CZipExtractor {
public:
    // Closed, with an empty target folder.
    CZipExtractor();
    // Closes an open archive as CloseArchive does.
    virtual ~CZipExtractor();
    CZipExtractor(const CZipExtractor&) = delete;
    CZipExtractor& operator=(const CZipExtractor&) = delete;

    // Closes whatever was open and empties the target folder, then opens the archive at `path`
    // (made absolute). On success the target folder becomes that path without its extension.
    // False for a null or empty path, or a file that is not a readable zip archive.
    bool OpenArchive(const char* path);
    // Closes the archive; true when minizip closed it cleanly. The target folder is emptied.
    bool CloseArchive();
    // Makes `path` the target folder and creates it (and missing parents). False, storing
    // nothing, when the path exists as something other than a folder or is too long.
    bool SetTargetFolder(const char* path);
    const char* TargetFolder() const { return m_szTargetFolder; }
    bool IsOpen() const { return m_hArchive != nullptr; }

    // Extracts every entry under `folder`, stopping at the first entry that fails. False when no
    // archive is open, the folder cannot be made, the archive has no entries, or an entry fails.
    bool ExtractAll(const char* folder);
    // Extracts the current entry under `folder` (the target folder when null). A file is
    // replaced; an existing read-only file fails. A file gets the entry's time and, when the
    // archive was made on Unix, its permission bits (without setuid, setgid or sticky), else 0644.
    // False on any failure, including a checksum mismatch found when the entry is closed.
    bool ExtractCurrent(const char* folder);
    // Fills `info` for the current entry. False when no archive is open, the header cannot be
    // read, or the name does not fit.
    bool ReadCurrentInfo(ZipEntryInfo& info);

private:
    struct ArchiveCloser {
        void operator()(void* archive) const;
    };

    std::unique_ptr<void, ArchiveCloser> m_hArchive;  // the open archive, or null
    char m_szTargetFolder[kMaxPathBytes];
};

// Makes sure `path` is a folder, creating missing folders from the top down (mode 0755). False
// for an empty path, a path that exists as something else, or a folder that cannot be created.
bool EnsureFolder(const char* path);
// Makes sure the folder holding the file `path` exists. False when the path has no '/'.
bool EnsureParentFolder(const char* path);
// Sets the last-write time of the file `path` to a DOS date (high 16 bits) and time (low 16 bits)
// taken as local time; the last-access time stays. False, changing nothing, when the date is
// invalid or the time cannot be set.
bool ApplyEntryTime(const char* path, uint32_t dosDateTime);
