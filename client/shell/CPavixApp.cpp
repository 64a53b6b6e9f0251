#include "CPavixApp.h"

#include <QSocketNotifier>
#include <optional>

#include "CPavixDlg.h"
#include "NarrowText.h"
#include "PollWorker.h"

CPavixApp::CPavixApp(int& argc, char** argv) : m_app(argc, argv) {
    // The main window may hide to the tray; only its OK command ends the program.
    m_app.setQuitOnLastWindowClosed(false);
}

CPavixApp::~CPavixApp() = default;

std::string CPavixApp::ExecutablePath() const {
    const QString path = QCoreApplication::applicationFilePath();
    return WideToNarrow(
        std::u16string_view(reinterpret_cast<const char16_t*>(path.utf16()), path.size()));
}

bool CPavixApp::InitInstance(ItemStore& store, PollWorker& worker) {
    if (!m_hMutex.Acquire(kMutexName)) return false;  // another client runs: end silently

    {
        CPavixDlg dialog(store, worker);
        // A termination signal ends the modal run like the OK command. A signal that came before
        // the run started is already in the pipe and ends it at once.
        std::optional<QSocketNotifier> notifier;
        if (m_signals.IsActive()) {
            notifier.emplace(m_signals.ReadFd(), QSocketNotifier::Read);
            QObject::connect(&*notifier, &QSocketNotifier::activated, &dialog, [this, &dialog] {
                if (m_signals.TakePending()) dialog.done(QDialog::Accepted);
            });
        }
        dialog.exec();
    }  // the main window and its child windows end here

    worker.Stop();  // before the store can be closed
    return false;
}

int CPavixApp::ExitInstance() {
    m_hMutex.Release();
    return 0;
}
