// The client's icon in the notification area and its menu: icon 128 with the tip "Dealvane". Its
// mouse events reach the main window as posted WM_TRAY_CALLBACK events (TrayNotifyEvent); the
// window decides what they do (TrayActionFor) and asks for the menu (PopupMenu).
// Threads: user-interface thread only.
#pragma once

#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <vector>

#include "TrayMenu.h"
#include "WindowMessages.h"

#include <QMenu>
class QWidget;

// WM_TRAY_CALLBACK: one mouse event on the tray icon.
class TrayNotifyEvent : public QEvent {
public:
    explicit TrayNotifyEvent(QSystemTrayIcon::ActivationReason reason)
        : QEvent(WM_TRAY_CALLBACK), m_reason(reason) {}
    QSystemTrayIcon::ActivationReason Reason() const { return m_reason; }

private:
    QSystemTrayIcon::ActivationReason m_reason;
};

// What a tray mouse event does: a double click shows the main window, the right button opens
// the menu, everything else (a single click too) nothing.
enum class TrayAction { None, ShowWindow, OpenMenu };
TrayAction TrayActionFor(QSystemTrayIcon::ActivationReason reason);

// Fills `menu` with `model`: commands become actions that call `onCommand` with their id when
// triggered, submenus become child menus owned by `menu`. Nothing checkable, nothing greyed.
void BuildMenu(QMenu& menu, const std::vector<TrayMenuEntry>& model,
               const std::function<void(int id)>& onCommand);

class CTrayIcon {
public:
    // Adds the icon; its mouse events are posted to `window` (which outlives the icon). Without a
    // tray host nothing shows and nothing fails.
    explicit CTrayIcon(QWidget* window);
    // Removes the icon and closes an open menu.
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Builds the tray menu anew and opens it with its top-left corner at `pos` (global), without
    // waiting for a choice: a chosen command calls `onCommand` later from the event loop. The
    // menu goes once it closes; a menu still open is closed first. Returns the open menu (owned
    // by this object until it closes).
    QMenu* PopupMenu(QPoint pos, std::function<void(int id)> onCommand);
    // The menu open now, or null.
    QMenu* OpenMenu() const { return m_menu; }

    const QSystemTrayIcon& Icon() const { return *m_icon; }

    // True when a tray host runs, so that the icon shows.
    static bool IsAvailable();

private:
    QPointer<QWidget> m_window;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QPointer<QMenu> m_menu;
};
