// The tray menu's model and the command ids the main window acts on.
#include "TrayMenu.h"

#include <gtest/gtest.h>

namespace {

using Kind = TrayMenuEntry::Kind;

// Cmd builds a command entry with an id, a text and no children. Sep returns a default-constructed
// entry, and the model's separators must compare equal to it.
TrayMenuEntry Cmd(int id, std::u16string text) { return {Kind::Command, id, std::move(text), {}}; }
TrayMenuEntry Sep() { return {}; }

// The model is compared as one whole vector, so the order of entries, every separator and every
// child of the submenu all count. The submenu itself has id 0.
TEST(TrayMenuTest, ModelIsExactlyTheMenuWithItsIdsSeparatorsAndSubmenu) {
    const TrayMenuEntry interval{Kind::Submenu,
                                 0,
                                 u"设置提示间隔",
                                 {Cmd(8, u"不再提示"), Sep(), Cmd(4, u"15秒"), Sep(),
                                  Cmd(5, u"30秒"), Sep(), Cmd(6, u"45秒"), Sep(), Cmd(7, u"60秒")}};
    const std::vector<TrayMenuEntry> expected = {
        interval, Sep(),          Cmd(2, u"显示主窗口"), Sep(), Cmd(9, u"关于Dealvane"),
        Sep(),    Cmd(1, u"退出")};
    EXPECT_EQ(TrayMenuModel(), expected);
}

// Only the four interval commands give a number of seconds. Every other id gives 0, whether it has
// a name here or not (3 and 16 have none), and that includes the no-prompt command.
TEST(TrayMenuTest, IntervalOfEachCommand) {
    const struct {
        int id;
        int seconds;
    } cases[] = {{ID_TRAY_INTERVAL15, 15},
                 {ID_TRAY_INTERVAL30, 30},
                 {ID_TRAY_INTERVAL45, 45},
                 {ID_TRAY_INTERVAL60, 60},
                 {ID_TRAY_EXIT, 0},
                 {ID_TRAY_SHOW, 0},
                 {3, 0},
                 {ID_TRAY_NOPROMPT, 0},
                 {ID_TRAY_ABOUT, 0},
                 {16, 0}};
    for (const auto& c : cases) EXPECT_EQ(IntervalOfCommand(c.id), c.seconds) << "id " << c.id;
}

}  // namespace
