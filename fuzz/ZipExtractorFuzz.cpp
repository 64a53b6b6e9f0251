// Fuzzes package extraction: the input is written as an archive and CZipExtractor extracts it into
// a scratch folder. Whatever the bytes, nothing may appear outside that folder, and nothing inside
// it may be a link or a special file.
//
// Run as root, the target first moves into a mount namespace of its own and changes its root to a
// scratch folder, so that a path escaping the target folder lands where the check sees it and
// never in the machine's own files. Its working folder stays where it was started, so relative
// corpus and artifact paths keep working.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "ZipExtractor.h"

namespace fs = std::filesystem;

namespace {

fs::path g_root;     // everything the target writes lies below this
fs::path g_archive;  // g_root / "pkg.zip"
fs::path g_target;   // g_root / "out/deep/box"

void Fail(const char* what, const fs::path& path) {
    std::fprintf(stderr, "broken: %s: %s\n", what, path.c_str());
    std::abort();
}

bool Inside(const fs::path& path, const fs::path& folder) {
    const std::string p = path.lexically_normal().string();
    const std::string f = folder.lexically_normal().string() + "/";
    return p.rfind(f, 0) == 0;
}

// Everything under g_root must be the archive, the target's parents, or inside the target.
void CheckNothingOutside() {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(g_root, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) Fail("cannot walk the scratch folder", g_root);
        const fs::path& path = it->path();
        const fs::file_status status = it->symlink_status();
        if (path == g_archive || path == g_target || path == g_root / "out" ||
            path == g_root / "out/deep" || path == g_root / "proc") {
            if (path == g_root / "proc") it.disable_recursion_pending();
            continue;
        }
        if (!Inside(path, g_target)) Fail("written outside the target folder", path);
        if (fs::is_symlink(status)) Fail("a link was made", path);
        if (!fs::is_regular_file(status) && !fs::is_directory(status)) {
            Fail("a special file was made", path);
        }
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && (st.st_mode & (S_ISUID | S_ISGID | S_ISVTX))) {
            Fail("setuid, setgid or sticky bit given", path);
        }
    }
}

// Moves the process into a private mount namespace rooted at a fresh folder. False (and the
// process unchanged) when that is not possible; the check then covers only the scratch folder.
bool EnterPrivateRoot(const fs::path& folder) {
    if (::geteuid() != 0) return false;
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    // Sanitizer runtimes read /proc/self/maps: keep it visible inside the new root.
    fs::create_directories(folder / "proc");
    if (::mount("/proc", (folder / "proc").c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        return false;
    }
    return ::chroot(folder.c_str()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path scratch =
        fs::temp_directory_path() / ("pavix-zip-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    g_root = EnterPrivateRoot(scratch) ? fs::path("/") : scratch;
    g_archive = g_root / "pkg.zip";
    g_target = g_root / "out/deep/box";
    std::fprintf(stderr, "zip fuzz: scratch %s%s\n", scratch.c_str(),
                 g_root == "/" ? " as private root" : "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::error_code error;
    fs::remove_all(g_target, error);
    if (std::FILE* f = std::fopen(g_archive.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        std::abort();
    }

    CZipExtractor extractor;
    if (extractor.OpenArchive(g_archive.c_str())) {
        extractor.ExtractAll(g_target.c_str());
        extractor.CloseArchive();
    }
    CheckNothingOutside();
    return 0;
}
