#include "UpdateApp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "NarrowText.h"
#include "PackageSignature.h"
#include "ProcessStart.h"
#include "Settings.h"
#include "UpdateDecisions.h"
#include "XmlDocument.h"
#include "ZipExtractor.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUpdateLockName[] = "PavixUpdateMutex";
// A minisign signature is a few hundred bytes; anything far larger is not one.
constexpr size_t kMaxSignatureBytes = 64 * 1024;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

size_t AppendSignature(char* data, size_t size, size_t count, void* target) {
    auto* text = static_cast<std::string*>(target);
    const size_t bytes = size * count;
    if (text->size() + bytes > kMaxSignatureBytes) return 0;
    text->append(data, bytes);
    return bytes;
}

// The text of the child `name` of config.xml's root, or empty when there is none.
std::u16string ReadChild(XmlDocument& document, std::u16string_view name) {
    document.ResetChild();
    return document.FindChild(name) ? document.ChildText() : std::u16string();
}

// Sets the text of the child `name` when it exists; a missing child is not created.
void WriteChild(XmlDocument& document, std::u16string_view name, std::u16string_view text) {
    document.ResetChild();
    if (document.FindChild(name)) document.SetChildText(text);
}

// Writes out what is cached for the file system that holds `folder`.
void SyncFileSystemOf(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

}  // namespace

std::u16string ProgramFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path()) return {};
    std::string folder = program.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder.push_back('/');
    return NarrowToWide(folder);
}

CUpDateApp::CUpDateApp(UpdateOptions options) : m_options(std::move(options)) {}

size_t CUpDateApp::AppendToBuffer(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

size_t CUpDateApp::WriteToFile(char* data, size_t size, size_t count, void* target) {
    // A short write (a full disk) ends the transfer as failed instead of leaving a cut package.
    return std::fwrite(data, size, count, static_cast<FILE*>(target)) * size;
}

bool CUpDateApp::InitInstance() {
    m_strAppDir = ProgramFolder();
    XmlDocument config;
    XmlDocument record;
    std::u16string installedVersion;
    std::u16string newestVersion;

    const fs::path configPath = WideToNarrow(m_strAppDir + u"config.xml");
    if (m_strAppDir.empty() || !config.LoadFile(configPath)) {
        if (m_options.showMessage) m_options.showMessage(kConfigDamagedMessage);
        m_nExitCode = 1;
        return false;
    }

    config.ResetChild();
    if (config.FindChild(u"Version")) installedVersion = config.ChildText();
    config.ResetChild();
    std::optional<std::u16string> exeName;
    if (config.FindChild(u"Exe")) {
        exeName = config.ChildText();
        // No arguments, the updater's working directory and environment; not waited for.
        StartProcess(WideToNarrow(m_strAppDir + installedVersion + u"/" + *exeName), {});
    }

    auto lock = std::make_unique<SingleInstanceLock>();
    if (!lock->Acquire(kUpdateLockName)) return false;  // another updater is at work
    m_hMutex = std::move(lock);

    // The folder of the version that the last update replaced. Only a plain version name other
    // than the installed one is deleted, so a damaged config.xml cannot remove the installation
    // (or anything outside it); and only a folder, never a file or what a link points to.
    const std::u16string lastVersion = ReadChild(config, u"LastVersion");
    if (!lastVersion.empty() && MayDeleteVersionFolder(lastVersion, installedVersion)) {
        const fs::path folder = WideToNarrow(m_strAppDir + lastVersion);
        std::error_code error;
        const fs::file_status status = fs::symlink_status(folder, error);
        const bool gone = status.type() == fs::file_type::not_found;
        if (gone || status.type() == fs::file_type::directory) {
            if (!gone) fs::remove_all(folder, error);
            if (gone || !error) {
                WriteChild(config, u"LastVersion", u"");
                config.SaveFile(configPath);
            }
        }
    }

    // The server's newest version. A failed transfer (including an error status) counts as no
    // answer; the body is read up to its first zero byte in the narrow charset.
    std::string body;
    if (!HttpGet(UpdateBaseUrl() + "record.xml", &CUpDateApp::AppendToBuffer, &body, nullptr,
                 m_options.limits)) {
        body.clear();
    }
    body.resize(std::string_view(body.c_str()).size());
    record.SetDocumentText(NarrowToWide(body));
    if (record.FindChild(u"Version")) newestVersion = record.ChildText();
    // A version text that would not be a plain folder name is not used at all.
    if (!IsUsableVersionText(newestVersion)) newestVersion.clear();

    const VersionNumber installed = ParseVersion(installedVersion);
    const VersionNumber newest = ParseVersion(newestVersion);
    if (IsNewerVersion(installed, newest) && DownloadAndInstall(newestVersion) &&
        KeepIfStartable(newestVersion, installedVersion, exeName)) {
        WriteChild(config, u"LastVersion", installedVersion);
        WriteChild(config, u"Version", newestVersion);
        config.SaveFile(configPath);
    }
    return false;
}

int CUpDateApp::ExitInstance() {
    if (m_hMutex) {
        m_hMutex->Release();
        m_hMutex.reset();
    }
    return m_nExitCode;
}

bool CUpDateApp::DownloadAndInstall(const std::u16string& newestVersion) {
    if (!IsUsableVersionText(newestVersion) || m_strAppDir.empty()) return false;
    const std::string packageName = WideToNarrow(newestVersion) + ".zip";
    const std::string packagePath = WideToNarrow(m_strAppDir) + packageName;
    const std::string packageAddress = UpdateBaseUrl() + packageName;

    {
        std::unique_ptr<FILE, FileCloser> file(std::fopen(packagePath.c_str(), "wb"));
        if (!file) return false;
        const bool received = HttpGet(packageAddress, &CUpDateApp::WriteToFile, file.get(), nullptr,
                                      m_options.limits);
        // A failed close may be a late write error: the package is then incomplete.
        if (std::fclose(file.release()) != 0 || !received) return false;
    }

    std::string signature;
    if (!HttpGet(packageAddress + ".minisig", &AppendSignature, &signature, nullptr,
                 m_options.limits)) {
        signature.clear();
    }
    if (!VerifyPackage(packagePath, signature, packageName, m_options.strPublicKey)) return false;

    CZipExtractor extractor;
    const bool opened = extractor.OpenArchive(packagePath.c_str());
    const bool targetSet = extractor.SetTargetFolder(WideToNarrow(m_strAppDir).c_str());
    const bool extracted = opened && extractor.ExtractAll(extractor.TargetFolder());
    const bool closed = extractor.CloseArchive();

    std::error_code ignored;
    fs::remove(packagePath, ignored);
    const bool installed = opened && targetSet && extracted && closed;
    // On the disk before config.xml names them: a power cut must not leave config.xml naming a
    // version whose files were never written.
    if (installed) SyncFileSystemOf(WideToNarrow(m_strAppDir));
    return installed;
}

bool CUpDateApp::KeepIfStartable(const std::u16string& version,
                                 const std::u16string& installedVersion,
                                 const std::optional<std::u16string>& exeName) {
    if (!exeName) return true;  // no client is named, so none can be missing
    const std::string folder = WideToNarrow(m_strAppDir + version);
    const std::string client = folder + "/" + WideToNarrow(*exeName);
    struct stat status {};
    if (::stat(client.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        ::access(client.c_str(), X_OK) == 0) {
        return true;
    }
    // A signed package without a runnable client would leave the next pass nothing to start
    // once the working version is deleted: it is not installed, and its folder goes.
    if (version != installedVersion) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    return false;
}
