/*
 * Builds the tray menu as nested entries, with the interval submenu on top and separators between
 * commands, and maps each interval command id back to its number of seconds.
 */
#include "TrayMenu.h"

namespace {

TrayMenuEntry Command(int id, std::u16string text) {
    return {TrayMenuEntry::Kind::Command, id, std::move(text), {}};
}

// A default entry is a separator: its kind defaults to Separator, with id 0 and no text.
TrayMenuEntry Separator() { return {}; }

}  // namespace

std::vector<TrayMenuEntry> TrayMenuModel() {
    TrayMenuEntry interval{TrayMenuEntry::Kind::Submenu, 0, u"设置提示间隔", {}};
    interval.entries = {
        Command(ID_TRAY_NOPROMPT, u"不再提示"), Separator(),
        Command(ID_TRAY_INTERVAL15, u"15秒"),   Separator(),
        Command(ID_TRAY_INTERVAL30, u"30秒"),   Separator(),
        Command(ID_TRAY_INTERVAL45, u"45秒"),   Separator(),
        Command(ID_TRAY_INTERVAL60, u"60秒"),
    };
    return {
        interval,
        Separator(),
        Command(ID_TRAY_SHOW, u"显示主窗口"),
        Separator(),
        Command(ID_TRAY_ABOUT, u"关于Dealvane"),
        Separator(),
        Command(ID_TRAY_EXIT, u"退出"),
    };
}

int IntervalOfCommand(int id) {
    switch (id) {
        case ID_TRAY_INTERVAL15:
            return 15;
        case ID_TRAY_INTERVAL30:
            return 30;
        case ID_TRAY_INTERVAL45:
            return 45;
        case ID_TRAY_INTERVAL60:
            return 60;
        // Any other id, ID_TRAY_NOPROMPT and ID_TRAY_EXIT included, gives 0.
        default:
            return 0;
    }
}
