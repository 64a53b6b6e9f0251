// The update pass of the UpDate program: read config.xml beside the program, start the installed
// client, become the only updater running, delete the folder of the version that an earlier
// update replaced, ask the update server for the newest version and, when it is newer, download
// its package and signature, verify them, unpack the package into the installation folder and
// record the new version. The client started in a pass is the version installed when the pass
// began. No GUI: the one message goes through a function the program supplies.
//
// Installation folder (m_strAppDir): UpDate, config.xml, one folder per client version named
// exactly as its version text, and, during an install, the package "<version>.zip".
//
// Runs on the program's one thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "HttpTransfer.h"
#include "SingleInstance.h"

// What the program fixes for a pass.
struct UpdateOptions {
    // The publisher's minisign public key (base64 line) that every package must be signed with.
    std::string strPublicKey;
    // Limits of the two transfers (record.xml, and the package with its signature).
    TransferLimits limits;
    // Shows the message for a missing or damaged config.xml. Called at most once per pass.
    std::function<void(const std::u16string& text)> showMessage;
};

// The message for a missing or damaged config.xml.
inline constexpr char16_t kConfigDamagedMessage[] = u"配置文件丢失或者损坏，请重新安装本程序。";

class CUpDateApp {
public:
    explicit CUpDateApp(UpdateOptions options);
    CUpDateApp(const CUpDateApp&) = delete;
    CUpDateApp& operator=(const CUpDateApp&) = delete;

    // Runs the whole pass. Always false (there is no event loop to enter); failures other than a
    // missing or damaged config.xml are silent.
    bool InitInstance();
    // Releases the single-updater lock when this instance holds it. Returns the exit status:
    // 0, or 1 after the config.xml message.
    int ExitInstance();

    // Downloads "<version>.zip" and "<version>.zip.minisig" from the update server into the
    // installation folder, verifies the signature, unpacks the package into the installation
    // folder and deletes it. True only when the package was downloaded, verified, opened,
    // unpacked completely and closed cleanly. A package that fails verification is deleted
    // unopened; one whose transfer failed stays until the next attempt replaces it. False at once
    // for a version text that may not become a file name.
    bool DownloadAndInstall(const std::u16string& newestVersion);
    // True when the unpacked `version` holds its client `exeName` as an executable regular file,
    // or when config.xml names no client. Otherwise removes the version's folder (unless it is
    // the installed one) and gives false, so the version is not recorded as installed.
    bool KeepIfStartable(const std::u16string& version, const std::u16string& installedVersion,
                         const std::optional<std::u16string>& exeName);

    // libcurl write callbacks: append to the std::string / write to the FILE* that `target` is.
    // Both take the whole piece; WriteToFile reports a failed write so that the transfer fails.
    static size_t AppendToBuffer(char* data, size_t size, size_t count, void* target);
    static size_t WriteToFile(char* data, size_t size, size_t count, void* target);

private:
    // The installation folder: the folder of the program file, ending in '/'. Set by InitInstance.
    std::u16string m_strAppDir;
    // The lock "PavixUpdateMutex" while this instance holds it, else null.
    std::unique_ptr<SingleInstanceLock> m_hMutex;
    UpdateOptions m_options;
    int m_nExitCode = 0;
};

// The folder of the running program file, ending in '/'; empty when it cannot be found.
std::u16string ProgramFolder();
