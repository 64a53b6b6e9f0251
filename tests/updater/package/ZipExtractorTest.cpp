// Unpacking real zip archives made by Info-ZIP's zip and by Python's zipfile.
#include "ZipExtractor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "ChildProcess.h"
#include "RunTool.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// Extracts `zip` into `target` the way the updater does.
bool Unpack(const fs::path& zip, const fs::path& target) {
    CZipExtractor extractor;
    if (!extractor.OpenArchive(zip.c_str())) return false;
    if (!extractor.SetTargetFolder(target.c_str())) return false;
    const bool extracted = extractor.ExtractAll(extractor.TargetFolder());
    // CloseArchive runs even after a failed extraction, so the archive is closed either way; the
    // result is true only when both steps succeed.
    return extractor.CloseArchive() && extracted;
}

// Every path under `root`, for checking that nothing else was written.
std::set<std::string> Listing(const fs::path& root) {
    std::set<std::string> paths;
    // Directories are listed too, so a stray empty folder also shows up as a difference.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        paths.insert(fs::relative(entry.path(), root).string());
    }
    return paths;
}

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Keeps the permission bits together with setuid, setgid and sticky (07777) and drops the file
    // type bits, so a leftover 06755 would show in a comparison.
    return st.st_mode & 07777;
}

class ZipExtractorTest : public ::testing::Test {
protected:
    // A version folder 1.0.4 with a nested file and an executable, zipped by Info-ZIP.
    fs::path MakeVersionFolder() {
        const fs::path version = m_source / "1.0.4";
        fs::create_directories(version / "data" / "deep");
        WriteFileBytes(version / "pavix", "#!/bin/sh\necho client\n");
        // Set explicitly so the archived entry records the execute bits whatever the umask.
        fs::permissions(version / "pavix", fs::perms(0755));
        WriteFileBytes(version / "data" / "deep" / "a.txt", std::string(5000, 'a'));
        return version;
    }

    TempDir m_temp;
    fs::path m_source = m_temp / "source";
    fs::path m_target = m_temp / "install";
    fs::path m_zip = m_temp / "1.0.4.zip";

    void SetUp() override { fs::create_directories(m_source); }
};

TEST_F(ZipExtractorTest, InfoZipArchivesUnpackWithAndWithoutFolderEntries) {
    MakeVersionFolder();
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    for (const Case& c :
         {Case{"with folder entries", {"-r", "-q"}}, Case{"files only (-D)", {"-r", "-q", "-D"}}}) {
        SCOPED_TRACE(c.name);
        // The archive and target are cleared so the second round neither adds to the first archive
        // nor finds files left by the first extraction.
        fs::remove(m_zip);
        fs::remove_all(m_target);
        std::vector<std::string> argv{"zip"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(m_zip.string());
        argv.push_back("1.0.4");
        // Run from m_source with the relative name 1.0.4, so every entry name starts with 1.0.4/.
        ASSERT_EQ(RunTool(argv, m_source), 0);

        ASSERT_TRUE(Unpack(m_zip, m_target));
        EXPECT_EQ(ReadFileBytes(m_target / "1.0.4" / "pavix"), "#!/bin/sh\necho client\n");
        EXPECT_EQ(ReadFileBytes(m_target / "1.0.4" / "data" / "deep" / "a.txt"),
                  std::string(5000, 'a'));
        // Made on Unix: the recorded permission bits, so the client stays executable.
        EXPECT_EQ(ModeOf(m_target / "1.0.4" / "pavix"), 0755u);
    }
}

TEST_F(ZipExtractorTest, TargetFolderDefaultsToArchivePathWithoutExtension) {
    ASSERT_TRUE(MakeZipWithPython(m_zip, "z.writestr('inner.txt', 'x')"));
    CZipExtractor extractor;
    ASSERT_TRUE(extractor.OpenArchive(m_zip.c_str()));
    // With no target set, the target is the archive path without .zip: m_temp/1.0.4.zip gives
    // m_temp/1.0.4.
    EXPECT_STREQ(extractor.TargetFolder(), (m_temp / "1.0.4").c_str());
    ASSERT_TRUE(extractor.ExtractAll(extractor.TargetFolder()));
    EXPECT_TRUE(extractor.CloseArchive());
    // Closing also clears the target folder to an empty string.
    EXPECT_STREQ(extractor.TargetFolder(), "");
    EXPECT_EQ(ReadFileBytes(m_temp / "1.0.4" / "inner.txt"), "x");
}

TEST_F(ZipExtractorTest, BothSeparatorsMakeNestedFolders) {
    ASSERT_TRUE(MakeZipWithPython(m_zip,
                                  "z.writestr('1.0.4/fwd/one.txt', 'forward')\n"
                                  "z.writestr('1.0.4\\\\back\\\\two.txt', 'backward')"));
    ASSERT_TRUE(Unpack(m_zip, m_target));
    EXPECT_EQ(ReadFileBytes(m_target / "1.0.4" / "fwd" / "one.txt"), "forward");
    EXPECT_EQ(ReadFileBytes(m_target / "1.0.4" / "back" / "two.txt"), "backward");
}

TEST_F(ZipExtractorTest, PermissionBitsFollowTheArchive) {
    const fs::path file = m_source / "tool";
    WriteFileBytes(file, "x");
    ::chmod(file.c_str(), 06755);  // setuid and setgid must not survive
    WriteFileBytes(m_source / "readonly", "r");
    ::chmod((m_source / "readonly").c_str(), 0444);  // still writable by its owner once unpacked
    WriteFileBytes(m_source / "shared", "s");
    ::chmod((m_source / "shared").c_str(), 0666);  // not writable by others once unpacked
    fs::create_symlink("tool", m_source / "link");
    // -y stores the link as a link: it is unpacked as a plain file holding the link's target.
    ASSERT_EQ(RunTool({"zip", "-q", "-y", m_zip.string(), "tool", "readonly", "shared", "link"},
                      m_source),
              0);
    ASSERT_TRUE(MakeZipWithPython(m_temp / "py.zip", "z.writestr('plain', 'y')"));

    ASSERT_TRUE(Unpack(m_zip, m_target));
    ASSERT_TRUE(Unpack(m_temp / "py.zip", m_target));
    // 06755 in the archive comes out as 0755: setuid and setgid are dropped.
    EXPECT_EQ(ModeOf(m_target / "tool"), 0755u);
    // 0444 and 0666 both come out as 0644: writable by the owner, not by group or others.
    EXPECT_EQ(ModeOf(m_target / "readonly"), 0644u);
    EXPECT_EQ(ModeOf(m_target / "shared"), 0644u);
    // The same package again (a pass whose install did not complete) unpacks over the first.
    EXPECT_TRUE(Unpack(m_zip, m_target));
    EXPECT_EQ(ModeOf(m_target / "plain"), 0644u) << "no Unix mode recorded";
    // symlink_status does not follow links, so this checks that the entry itself is a plain file
    // rather than a link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_target / "link")));
    EXPECT_EQ(ModeOf(m_target / "link"), 0644u);
    EXPECT_EQ(ReadFileBytes(m_target / "link"), "tool");
}

TEST_F(ZipExtractorTest, FolderEntryWithoutDirectoryBitFails) {
    // Python's ZipInfo("d/") records no directory attribute: the entry is a file named "d/".
    ASSERT_TRUE(MakeZipWithPython(m_zip,
                                  "z.writestr(zipfile.ZipInfo('1.0.4/d/'), '')\n"
                                  "z.writestr('1.0.4/d/after.txt', 'x')"));
    EXPECT_FALSE(Unpack(m_zip, m_target));
    EXPECT_FALSE(fs::exists(m_target / "1.0.4" / "d" / "after.txt"));
}

TEST_F(ZipExtractorTest, NamesLeadingOutsideFailAndWriteNothingOutside) {
    const char* names[] = {
        "../evil.txt",  "1.0.4/../../evil.txt", "..\\\\evil.txt", "/tmp/evil-abs.txt",
        "\\\\evil.txt", "C:evil.txt",           "C:/evil.txt",    "1.0.4/..",
    };
    fs::create_directories(m_target);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        fs::remove(m_zip);
        ASSERT_TRUE(MakeZipWithPython(m_zip, std::string("z.writestr('") + name + "', 'evil')"));
        // The listing covers all of m_temp, archive and target included, so a write beside the
        // target is caught too.
        const std::set<std::string> before = Listing(m_temp.Path());
        EXPECT_FALSE(Unpack(m_zip, m_target));
        EXPECT_EQ(Listing(m_temp.Path()), before);
        // The absolute name points outside m_temp, so it is checked directly.
        EXPECT_FALSE(fs::exists("/tmp/evil-abs.txt"));
    }
}

TEST_F(ZipExtractorTest, ExistingFileIsReplacedButReadOnlyFileFails) {
    ASSERT_TRUE(MakeZipWithPython(m_zip, "z.writestr('1.0.4/f.txt', 'new')"));
    fs::create_directories(m_target / "1.0.4");
    // The old text is longer than the new one, so the replacement must truncate the file rather
    // than write over its start.
    WriteFileBytes(m_target / "1.0.4" / "f.txt", "old and longer");
    ASSERT_TRUE(Unpack(m_zip, m_target));
    EXPECT_EQ(ReadFileBytes(m_target / "1.0.4" / "f.txt"), "new");

    WriteFileBytes(m_target / "1.0.4" / "f.txt", "read-only");
    fs::permissions(m_target / "1.0.4" / "f.txt", fs::perms(0444));
    // A file without write permission is not forced: extraction fails and the old contents stay.
    EXPECT_FALSE(Unpack(m_zip, m_target));
    EXPECT_EQ(ReadFileBytes(m_target / "1.0.4" / "f.txt"), "read-only");
}

TEST_F(ZipExtractorTest, RunningProgramIsNotReplaced) {
    fs::create_directories(m_target);
    const fs::path program = m_target / "running";
    // A copy of sleep, so the program running from the target folder is a file the test owns.
    fs::copy_file("/bin/sleep", program);
    ChildProcess running({program.string(), "60"});
    ASSERT_TRUE(running.Started());
    ASSERT_TRUE(MakeZipWithPython(m_zip, "z.writestr('running', 'replacement')"));

    const bool unpacked = Unpack(m_zip, m_target);
    // Killed only after Unpack returns, so the program runs for the whole extraction, then waited
    // for so it does not linger.
    running.Signal(SIGKILL);
    running.Wait();
    EXPECT_FALSE(unpacked);
    EXPECT_EQ(ReadFileBytes(program), ReadFileBytes("/bin/sleep"));
}

TEST_F(ZipExtractorTest, EmptyOrDamagedArchivesFail) {
    // A body of pass closes the archive with no entries, and an archive with nothing in it counts
    // as a failed extraction.
    ASSERT_TRUE(MakeZipWithPython(m_zip, "pass"));
    EXPECT_FALSE(Unpack(m_zip, m_target)) << "empty archive";

    WriteFileBytes(m_temp / "text.zip", "this is not a zip archive");
    CZipExtractor extractor;
    EXPECT_FALSE(extractor.OpenArchive((m_temp / "text.zip").c_str()));
    EXPECT_FALSE(extractor.OpenArchive(""));
    EXPECT_FALSE(extractor.OpenArchive(nullptr));
    EXPECT_FALSE(extractor.ExtractAll(m_target.c_str())) << "nothing open";
}

TEST_F(ZipExtractorTest, ChecksumMismatchFailsTheEntry) {
    // Stored, so the payload lies in the archive as written and can be changed in place.
    ASSERT_TRUE(MakeZipWithPython(
        m_zip, "z.writestr('f.txt', 'PAYLOAD-PAYLOAD', compress_type=zipfile.ZIP_STORED)"));
    std::string bytes = ReadFileBytes(m_zip);
    const size_t at = bytes.find("PAYLOAD-PAYLOAD");
    ASSERT_NE(at, std::string::npos);
    // Changing one byte of the stored payload leaves the headers intact but makes the recorded
    // CRC-32 disagree with the data.
    bytes[at] = 'X';
    WriteFileBytes(m_zip, bytes);
    EXPECT_FALSE(Unpack(m_zip, m_target));
}

TEST_F(ZipExtractorTest, TargetThatIsAFileIsRefused) {
    WriteFileBytes(m_temp / "plainfile", "x");
    CZipExtractor extractor;
    EXPECT_FALSE(extractor.SetTargetFolder((m_temp / "plainfile").c_str()));
    // A missing folder is created together with all its parents.
    EXPECT_TRUE(extractor.SetTargetFolder((m_temp / "a" / "b" / "c").c_str()));
    EXPECT_TRUE(fs::is_directory(m_temp / "a" / "b" / "c"));
}

TEST_F(ZipExtractorTest, EntryTimeBecomesLocalLastWriteTime) {
    // 2021-03-04 10:00:00 local time, in a zone that is not UTC: 02:00:00 UTC.
    const char* savedZone = std::getenv("TZ");
    // The old TZ is copied because the pointer getenv returned may not survive setenv.
    const std::string saved = savedZone ? savedZone : "";
    setenv("TZ", "Asia/Shanghai", 1);
    // tzset makes the C library's local time functions see the new zone.
    tzset();
    ASSERT_TRUE(MakeZipWithPython(
        m_zip,
        "z.writestr(zipfile.ZipInfo('1.0.4/t.txt', date_time=(2021, 3, 4, 10, 0, 0)), 't')"));
    const bool unpacked = Unpack(m_zip, m_target);
    // TZ is restored before the assertion below, so a failed extraction cannot leave the zone
    // changed for later tests.
    if (savedZone) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    ASSERT_TRUE(unpacked);

    struct stat st {};
    ASSERT_EQ(::stat((m_target / "1.0.4" / "t.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1614823200) << "2021-03-04T02:00:00Z";
    // Only the modification time comes from the entry; the access time stays that of the
    // extraction, which is later.
    EXPECT_GT(st.st_atim.tv_sec, 1614823200) << "last access stays that of the extraction";
}

TEST(ZipEntryTime, InvalidDosDatesChangeNothing) {
    TempDir temp;
    WriteFileBytes(temp / "f", "x");
    struct stat before {};
    ASSERT_EQ(::stat((temp / "f").c_str(), &before), 0);
    // In the DOS format the date is the high 16 bits: year since 1980 in bits 9 to 15, month in 5
    // to 8, day in 0 to 4; month 13 makes the date invalid.
    const uint32_t month13 = ((41u << 9) | (13u << 5) | 1u) << 16;
    EXPECT_FALSE(ApplyEntryTime((temp / "f").c_str(), month13));
    // The same year with month 1 and day 1 shifted straight into place is a valid date, so the
    // failure here comes from the missing file.
    EXPECT_FALSE(ApplyEntryTime((temp / "missing").c_str(), (41u << 25) | (1u << 21) | (1u << 16)));
    struct stat after {};
    ASSERT_EQ(::stat((temp / "f").c_str(), &after), 0);
    // The call with a bad month must leave the modification time as it was.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

}  // namespace
