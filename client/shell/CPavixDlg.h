// The client's main window, run modally by CPavixApp for the whole life of the program. For now a
// plain 515 x 580 dialog that holds the deal list; its OK command (accept) ends the program.
#pragma once

#include <QDialog>

#include "CFreeList.h"

class ItemStore;
class PollWorker;

class CPavixDlg : public QDialog {
public:
    // `store` and `worker` are the program's and outlive the window. User-interface thread.
    CPavixDlg(ItemStore& store, PollWorker& worker, QWidget* parent = nullptr);
    CPavixDlg(const CPavixDlg&) = delete;
    CPavixDlg& operator=(const CPavixDlg&) = delete;

    static constexpr int kWidth = 515;
    static constexpr int kHeight = 580;

private:
    ItemStore& m_store;
    CFreeList m_list;  // child window; ends with the dialog
};
