// The client's application object: one running client per user session (the lock "PavixMutex"),
// the main window run modally for the whole life of the program, and one clean way out, taken by
// the window's OK command and by SIGTERM/SIGINT alike.
//
// The program-wide objects are made in this order (see main.cpp): this object, then the item
// store, opened, then the polling worker, which the deal list starts. They are taken down in the
// reverse order: the worker is stopped and joined, the store closed, then this object goes.
#pragma once

#include <QApplication>
#include <string>

#include "SingleInstance.h"
#include "TerminationSignals.h"

class ItemStore;
class PollWorker;

class CPavixApp {
public:
    // Makes the QApplication and starts catching SIGTERM and SIGINT. Main thread only.
    CPavixApp(int& argc, char** argv);
    ~CPavixApp();
    CPavixApp(const CPavixApp&) = delete;
    CPavixApp& operator=(const CPavixApp&) = delete;

    // The client's own executable file as a narrow path with '/' separators (the store's data
    // folder is the parent of its folder).
    std::string ExecutablePath() const;

    // Takes the lock "PavixMutex"; when another client holds it, returns at once, silently. Else
    // runs the main window until its OK command or a termination signal, destroys it and stops
    // and joins `worker`, so that nothing uses `store` any more. Always false: the program ends
    // when it returns.
    bool InitInstance(ItemStore& store, PollWorker& worker);
    // Releases the lock; gives the process exit code (0).
    int ExitInstance();

    // The name of the single-instance lock.
    static constexpr char kMutexName[] = "PavixMutex";

private:
    QApplication m_app;
    TerminationSignals m_signals;
    SingleInstanceLock m_hMutex;  // held from InitInstance to ExitInstance
};
