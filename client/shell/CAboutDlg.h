// The about box: the program icon, "Dealvane <version> 版", a notice line and the OK button
// "确定". It is modal to the main window only (the tray and the popup keep working), lives for one
// run and deletes itself when closed.
// Threads: user-interface thread only.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog {
public:
    // `owner` is the main window (may be hidden); the box is modal to it. Not shown yet.
    explicit CAboutDlg(QWidget* owner);
    CAboutDlg(const CAboutDlg&) = delete;
    CAboutDlg& operator=(const CAboutDlg&) = delete;

    // Places the box (over the owner when it shows, else in the middle of the work area, always
    // inside the work area) and shows it without waiting; 确定, Enter, Escape and the window's
    // close button end it.
    void Open();

    // The texts, for tests and screenshots.
    static QString VersionLine();
    static QString NoticeLine();
    const QLabel* VersionLabel() const { return m_pVersion; }
    const QLabel* NoticeLabel() const { return m_pNotice; }
    const QLabel* IconLabel() const { return m_pIcon; }
    QPushButton* OkButton() const { return m_pOk; }

    // The box's client size and its parts' places, in pixels (the dialog template's units at
    // 1.5 pixels per unit).
    static constexpr QSize kSize{353, 83};
    static constexpr QRect kIconRect{16, 16, 32, 32};
    static constexpr QRect kVersionRect{60, 15, 179, 13};
    static constexpr QRect kNoticeRect{60, 37, 179, 13};
    static constexpr QRect kOkRect{267, 10, 75, 24};

private:
    QLabel* m_pIcon;  // child widgets, owned through Qt's parent
    QLabel* m_pVersion;
    QLabel* m_pNotice;
    QPushButton* m_pOk;
};
