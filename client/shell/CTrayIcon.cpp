/*
 * Wraps the system tray icon for the main window and builds its popup menu from the menu model.
 * Activation signals are not acted on here: each one is posted as a TrayNotifyEvent to the window.
 * The window maps it through TrayActionFor and calls PopupMenu for a context click. PopupMenu
 * drops any earlier menu, builds a fresh one with BuildMenu, and lets it delete itself once
 * hidden. m_menu is a QPointer, so it reads null after that.
 */
#include "CTrayIcon.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QWidget>

#include "SkinResources.h"

namespace {

QString ToQString(const std::u16string& text) {
    // Passes the explicit length, so the copy does not depend on a terminating null.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

bool CTrayIcon::IsAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

TrayAction TrayActionFor(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::DoubleClick:
            return TrayAction::ShowWindow;
        case QSystemTrayIcon::Context:
            return TrayAction::OpenMenu;
        default:
            return TrayAction::None;
    }
}

void BuildMenu(QMenu& menu, const std::vector<TrayMenuEntry>& model,
               const std::function<void(int id)>& onCommand) {
    for (const TrayMenuEntry& entry : model) {
        switch (entry.kind) {
            case TrayMenuEntry::Kind::Separator:
                menu.addSeparator();
                break;
            case TrayMenuEntry::Kind::Submenu: {
                QMenu* submenu = menu.addMenu(ToQString(entry.text));
                // Recursion handles submenus nested to any depth.
                BuildMenu(*submenu, entry.entries, onCommand);
                break;
            }
            case TrayMenuEntry::Kind::Command: {
                QAction* action = menu.addAction(ToQString(entry.text));
                action->setData(entry.id);
                // The id and onCommand are captured by value, because the lambda runs long after
                // BuildMenu and the model it read have returned.
                const int id = entry.id;
                // With the menu as context, the connection ends when the menu is destroyed.
                QObject::connect(action, &QAction::triggered, &menu,
                                 [onCommand, id] { onCommand(id); });
                break;
            }
        }
    }
}

CTrayIcon::CTrayIcon(QWidget* window) : m_window(window) {
    InitSkinResources();
    m_icon = std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/icon/128")));
    m_icon->setToolTip(QStringLiteral("Dealvane"));
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // A window that is already gone gets no event.
                         if (m_window)
                             QCoreApplication::postEvent(m_window, new TrayNotifyEvent(reason));
                     });
    m_icon->show();  // also when no tray host runs yet: Qt adds it once one appears
}

CTrayIcon::~CTrayIcon() {
    delete m_menu;  // QPointer: null once the menu went
    m_icon->hide();
}

QMenu* CTrayIcon::PopupMenu(QPoint pos, std::function<void(int id)> onCommand) {
    // Deleting a menu that is still open closes it before the new one is built.
    delete m_menu;
    auto* menu = new QMenu;
    BuildMenu(*menu, TrayMenuModel(), onCommand);
    // The menu goes once it closed; a chosen action's signal comes before that.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    m_menu = menu;
    menu->popup(pos);
    return menu;
}
