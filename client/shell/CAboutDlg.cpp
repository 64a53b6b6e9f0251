/*
 * Builds the about box with fixed child geometry taken from the header's constants, and places it
 * on screen when opened. The constructor creates the icon label, the two plain-text labels and the
 * default button, and wires the button to accept(). Open() then picks a screen and an owner
 * rectangle, passes them to AboutPlace, and shows the box. Because the box deletes itself on
 * close, it has to be created with new.
 */
#include "CAboutDlg.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "BuildSettings.h"
#include "ShellLayout.h"
#include "SkinResources.h"

CAboutDlg::CAboutDlg(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    InitSkinResources();
    // Closing deletes the object, so a caller that keeps a pointer to it must hold it in a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // WindowModal blocks only the owner's window hierarchy; other top-level windows keep taking
    // input.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("关于 Dealvane"));
    const QIcon icon(QStringLiteral(":/icon/128"));
    setWindowIcon(icon);
    setFixedSize(kSize);

    QFont font = this->font();
    font.setPixelSize(12);
    setFont(font);

    m_pIcon = new QLabel(this);
    m_pIcon->setGeometry(kIconRect);
    m_pIcon->setPixmap(icon.pixmap(kIconRect.size()));

    m_pVersion = new QLabel(VersionLine(), this);
    m_pVersion->setGeometry(kVersionRect);
    m_pNotice = new QLabel(NoticeLine(), this);
    m_pNotice->setGeometry(kNoticeRect);
    for (QLabel* label : {m_pVersion, m_pNotice}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
    }

    m_pOk = new QPushButton(QStringLiteral("确定"), this);
    m_pOk->setGeometry(kOkRect);
    m_pOk->setDefault(true);
    m_pOk->setAutoDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
}

QString CAboutDlg::VersionLine() {
    return QStringLiteral("Dealvane ") + QString::fromUtf8(build_settings::kVersion) +
           QStringLiteral(" 版");
}

QString CAboutDlg::NoticeLine() { return QStringLiteral("版权所有 (C) 2026 Dealvane"); }

void CAboutDlg::Open() {
    const QWidget* owner = parentWidget();
    // A hidden owner's screen is not used, so the primary screen is taken. With no screen at all,
    // the work area becomes a rectangle of the box's own size at the origin.
    const QScreen* screen = owner && owner->isVisible() ? owner->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect workArea = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), kSize);
    const bool overOwner = owner && owner->isVisible() && !owner->isMinimized();
    const QRect ownerArea = overOwner ? owner->frameGeometry() : QRect();
    move(AboutPlace(workArea, overOwner ? &ownerArea : nullptr, kSize));
    show();
    raise();
    activateWindow();
}
