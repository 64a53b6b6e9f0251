// The tray menu as plain data: its command ids, texts, separators and the interval submenu, and
// what the interval commands mean. No window: the tray icon turns the model into a QMenu.
#pragma once

#include <string>
#include <vector>

// Command ids of the tray menu. 1 and 2 are also the main window's OK and Cancel: Enter ends the
// program like "退出", Escape and the window manager's close only show the window.
inline constexpr int ID_TRAY_EXIT = 1;
inline constexpr int ID_TRAY_SHOW = 2;
inline constexpr int ID_TRAY_INTERVAL15 = 4;
inline constexpr int ID_TRAY_INTERVAL30 = 5;
inline constexpr int ID_TRAY_INTERVAL45 = 6;
inline constexpr int ID_TRAY_INTERVAL60 = 7;
inline constexpr int ID_TRAY_NOPROMPT = 8;
inline constexpr int ID_TRAY_ABOUT = 9;

// One line of a menu: a command (id, text), a separator, or a submenu (text, entries).
struct TrayMenuEntry {
    enum class Kind { Command, Separator, Submenu };
    Kind kind = Kind::Separator;
    int id = 0;                          // commands only
    std::u16string text;                 // commands and submenus
    std::vector<TrayMenuEntry> entries;  // submenus only

    bool operator==(const TrayMenuEntry&) const = default;
};

// The tray menu, top to bottom: "设置提示间隔" (the interval submenu), "显示主窗口",
// "关于Dealvane", "退出", with separators between them. Nothing is checked or greyed.
std::vector<TrayMenuEntry> TrayMenuModel();

// The popup interval in seconds that command `id` chooses (15, 30, 45, 60); 0 for other ids.
int IntervalOfCommand(int id);
