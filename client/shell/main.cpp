// pavix, the deals client.
#include "CPavixApp.h"
#include "ItemStore.h"
#include "PollWorker.h"
#include "Settings.h"

int main(int argc, char** argv) {
    // The program-wide objects, in this order; they go in the reverse order.
    CPavixApp theApp(argc, argv);
    ItemStore theStore;
    theStore.Open(theApp.ExecutablePath());
    PollWorker theWorker(theStore, FeedAddress());  // started by the deal list

    theApp.InitInstance(theStore, theWorker);
    theWorker.Stop();  // already stopped by InitInstance unless start-up ended early
    const int exitCode = theApp.ExitInstance();
    theStore.Close();
    return exitCode;
}
