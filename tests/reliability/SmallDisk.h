// A small tmpfs mounted over a fresh folder, for tests of full and read-only disks. Mounting
// needs root: a test checks Mounted() and skips itself with REQUIRE_MOUNTED otherwise.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "TempDir.h"

// A tmpfs of `options` mounted over a fresh folder for the life of the object.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& options) : SmallDisk(options, {}) {}
    // Mounted over `folder` (kept) instead of a fresh one.
    SmallDisk(const std::string& options, const std::filesystem::path& folder)
        : m_path(folder.empty() ? m_folder.Path() : folder) {
        m_bMounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (m_bMounted) ::umount2(m_path.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_bMounted; }
    const std::filesystem::path& Path() const { return m_path; }
    bool Remount(unsigned long flags, const std::string& options) {
        return ::mount("tmpfs", Path().c_str(), "tmpfs", MS_REMOUNT | flags, options.c_str()) == 0;
    }
    // Writes a filler file until the disk is full, then makes files until no inode is left.
    void Fill() {
        if (std::FILE* filler = std::fopen((Path() / "filler").c_str(), "wb")) {
            const std::string block(4096, 'f');
            while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
                   std::fflush(filler) == 0) {
            }
            std::fclose(filler);
        }
        for (int n = 0; n < 100000; ++n) {
            std::FILE* file = std::fopen((Path() / ("inode" + std::to_string(n))).c_str(), "wx");
            if (!file) break;
            std::fclose(file);
        }
    }
    void Free() {
        for (const auto& entry : std::filesystem::directory_iterator(Path())) {
            const std::string name = entry.path().filename().string();
            if (name == "filler" || name.rfind("inode", 0) == 0)
                std::filesystem::remove(entry.path());
        }
    }

private:
    TempDir m_folder;
    std::filesystem::path m_path;
    bool m_bMounted = false;
};

#define REQUIRE_MOUNTED(disk)                                                         \
    if (!(disk).Mounted()) {                                                          \
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")"; \
    }
