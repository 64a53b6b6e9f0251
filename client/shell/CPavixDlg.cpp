#include "CPavixDlg.h"

CPavixDlg::CPavixDlg(ItemStore& store, PollWorker& worker, QWidget* parent)
    : QDialog(parent), m_store(store), m_list(store, worker, this) {
    setWindowTitle(QStringLiteral("Dealvane"));
    setFixedSize(kWidth, kHeight);
}
