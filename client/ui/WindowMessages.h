// The client's window messages: custom events, always delivered by posting
// (QCoreApplication::postEvent), never sent. User-interface thread only.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

// The tray's notifications to the main window.
inline constexpr QEvent::Type WM_TRAY_CALLBACK = static_cast<QEvent::Type>(QEvent::User + 1000);
// To the deal list: the store changed, read it again now.
inline constexpr QEvent::Type WM_RELOAD_LIST = static_cast<QEvent::Type>(QEvent::User + 1001);
// From the deal list to its parent: the unread and total counts after a rebuild.
inline constexpr QEvent::Type WM_LIST_UPDATED = static_cast<QEvent::Type>(QEvent::User + 1002);

class ListUpdatedEvent : public QEvent {
public:
    ListUpdatedEvent(int unread, int total)
        : QEvent(WM_LIST_UPDATED), m_nUnread(unread), m_nTotal(total) {}
    int Unread() const { return m_nUnread; }
    int Total() const { return m_nTotal; }

private:
    int m_nUnread;
    int m_nTotal;
};

// The deal list window, set when it is created; the link handlers of the list and of the popup
// post WM_RELOAD_LIST to it. Null before the list exists and after it is gone.
inline QPointer<QWidget> g_hListWnd;

// Posts WM_RELOAD_LIST to the deal list, when there is one.
inline void PostReloadList() {
    if (g_hListWnd) QCoreApplication::postEvent(g_hListWnd, new QEvent(WM_RELOAD_LIST));
}
