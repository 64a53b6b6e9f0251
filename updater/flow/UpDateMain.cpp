// UpDate: one update pass, then the program ends. Its only message, for a missing or damaged
// config.xml, is a warning box when a display is there and a line on standard error otherwise.
#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "BuildSettings.h"
#include "NarrowText.h"
#include "UpdateApp.h"

// The key a package must be signed with. Only a test build overrides it (UPDATE_TRUSTED_KEY);
// there is no run-time override, on purpose.
#ifndef UPDATE_TRUSTED_KEY
#define UPDATE_TRUSTED_KEY build_settings::kUpdatePublicKey
#endif
#ifndef UPDATE_LOW_SPEED_TIMEOUT_S
#define UPDATE_LOW_SPEED_TIMEOUT_S build_settings::kLowSpeedTimeoutS
#endif

namespace {

int g_argc = 0;
char** g_argv = nullptr;

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// A display the user can see: an X or Wayland session, and no Qt platform that draws nowhere
// (a box there would wait for a click that never comes).
bool HasDisplay() {
    const std::string_view platform =
        IsSet("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    if (platform.starts_with("offscreen") || platform.starts_with("minimal")) return false;
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

void ShowMessage(const std::u16string& text) {
    if (HasDisplay()) {
        QApplication app(g_argc, g_argv);
        QMessageBox::warning(nullptr, QStringLiteral("UpDate"), QString::fromStdU16String(text));
        return;
    }
    std::fprintf(stderr, "%s\n", WideToNarrow(text).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    std::setlocale(LC_ALL, "");
    CUpDateApp app(UpdateOptions{UPDATE_TRUSTED_KEY,
                                 {build_settings::kConnectTimeoutS, UPDATE_LOW_SPEED_TIMEOUT_S,
                                  build_settings::kMaxTransferBytes,
                                  build_settings::kUpdateDeadlineS},
                                 &ShowMessage});
    app.InitInstance();
    return app.ExitInstance();
}
