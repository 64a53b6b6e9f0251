// The real pavix program on a real X display (Xvfb) with a window manager (openbox) and a tray
// host (trayer), fed by a loopback feed server: deals reach the list and the count label, the
// popup announces the new deals, a click on its button runs the browser command and marks the
// deal read, and the tray menu's "退出" ends the program. Skipped when the X tools are missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

#include "CPavixDlg.h"
#include "ChildProcess.h"
#include "DatabaseQuery.h"
#include "FeedBuilder.h"
#include "LoopbackServer.h"
#include "ShellLayout.h"
#include "SkinResources.h"
#include "TempDir.h"
#include "UiLibrary.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kPatience = 60s;  // for what takes a moment; reached only when a test fails
constexpr auto kLook = 100ms;    // between looks at the screen: each runs xdotool or import

// The X programs and the client: their output is not wanted, and they are asked to end with
// SIGTERM before a SIGKILL.
const ChildOptions kQuiet{
    .output = "/dev/null", .errors = "/dev/null", .stopGrace = std::chrono::seconds(3)};

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The X session: Xvfb on a display of its own choice, openbox, and trayer along the bottom.
class XSession {
public:
    XSession() {
        ChildOptions withDisplayPipe = kQuiet;
        withDisplayPipe.displayPipe = true;
        m_xvfb.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                                "1280x800x24", "-nolisten", "tcp"},
                       ChildProcess::Environment{}, withDisplayPipe);
        const std::string number = m_xvfb->ReadDisplayPipe();
        if (number.empty()) return;
        m_display = ":" + number;
        m_openbox.emplace(std::vector<std::string>{"openbox"}, Env(), kQuiet);
        m_trayer.emplace(
            std::vector<std::string>{"trayer", "--edge", "bottom", "--align", "right",
                                     "--widthtype", "request", "--height", "24", "--SetDockType",
                                     "true", "--SetPartialStrut", "true"},
            Env(), kQuiet);
    }
    ~XSession() {
        m_trayer.reset();  // the programs before their display
        m_openbox.reset();
        m_xvfb.reset();
    }
    const std::string& Display() const { return m_display; }
    ChildProcess::Environment Env() const { return {{"DISPLAY", m_display}}; }

    // Runs an X tool on this display; its standard output.
    std::string Run(const std::string& command) const {
        std::string output;
        if (FILE* pipe =
                popen(("DISPLAY=" + m_display + " " + command + " 2>/dev/null").c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
            pclose(pipe);
        }
        return output;
    }
    std::vector<std::string> Windows(const std::string& searchArgs) const {
        std::vector<std::string> ids;
        std::stringstream lines(Run("xdotool search " + searchArgs));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) ids.push_back(line);
        }
        return ids;
    }
    // The first visible window whose title is exactly `title`, or "" when none shows.
    std::string VisibleWindow(const std::string& title) const {
        const std::vector<std::string> found = Windows("--onlyvisible --name '^" + title + "$'");
        return found.empty() ? std::string() : found.front();
    }
    Geometry GeometryOf(const std::string& window) const {
        Geometry g;
        std::stringstream lines(Run("xdotool getwindowgeometry --shell " + window));
        for (std::string line; std::getline(lines, line);) {
            const size_t equals = line.find('=');
            if (equals == std::string::npos) continue;
            const int value = std::atoi(line.c_str() + equals + 1);
            const std::string name = line.substr(0, equals);
            if (name == "X") g.x = value;
            if (name == "Y") g.y = value;
            if (name == "WIDTH") g.width = value;
            if (name == "HEIGHT") g.height = value;
        }
        return g;
    }
    void Click(int x, int y, int button) const {
        Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " +
            std::to_string(button));
    }
    QImage Capture(const std::string& window, const fs::path& file) const {
        Run("import -window " + window + " " + file.string());
        return QImage(QString::fromStdString(file.string()));
    }

private:
    std::optional<ChildProcess> m_xvfb;
    std::optional<ChildProcess> m_openbox;
    std::optional<ChildProcess> m_trayer;
    std::string m_display;
};

// The count label as the main window draws it with these counts: the background picture and
// the label's markup at its place.
QImage ExpectedLabel(int unread, int total, QRect* area) {
    InitSkinResources();
    UiRoot* root = GetUiRoot();
    UiPicture* background = root->CreatePicture();
    background->Load(130);
    UiText* label = root->CreateText();
    label->Format(CPavixDlg::kCountMarkup, unread, total);
    QImage image(background->GetWidth(), background->GetHeight(), QImage::Format_RGB32);
    {
        QPainter dc(&image);
        background->Draw(dc, 0, 0);
        label->TextOut(dc, kCountPos.x(), kCountPos.y(), nullptr);
    }
    *area = QRect(kCountPos, QSize(label->GetWidth(), label->GetHeight()));
    root->DestroyObject(label);
    root->DestroyObject(background);
    return image;
}

// How far `a` and `b` differ inside `area`: the sum of the channel differences.
long long Difference(const QImage& a, const QImage& b, const QRect& area) {
    long long sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!a.valid(x, y) || !b.valid(x, y)) return -1;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum;
}

class TrayClientTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "openbox", "trayer", "xdotool", "import"}) {
            if (!OnPath(tool))
                GTEST_SKIP() << tool << " is not installed: the X session test needs Xvfb, "
                             << "openbox, trayer, xdotool and ImageMagick's import";
        }
        fs::create_directories(m_install / "1.0.3");
        fs::copy_file(PAVIX_CLIENT_BINARY, m_install / "1.0.3" / "pavix");
        fs::permissions(m_install / "1.0.3" / "pavix", fs::perms::owner_all);
        fs::create_directories(m_work / "run");
        chmod((m_work / "run").c_str(), 0700);
        // The browser: records its arguments, one call per line.
        WriteFileBytes(m_work / "browser", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" +
                                               (m_work / "opened").string() + "'\n");
        fs::permissions(m_work / "browser", fs::perms::owner_all);
    }

    // The window showing the count label right now matches `unread`/`total` better than
    // `other`/`total`.
    bool LabelShows(const XSession& x, const std::string& window, int unread, int total,
                    int other) {
        QRect area, otherArea;
        const QImage expected = ExpectedLabel(unread, total, &area);
        const QImage wrong = ExpectedLabel(other, total, &otherArea);
        const QImage shown = x.Capture(window, m_work / "main.png");
        const QRect both = area.united(otherArea);
        const long long right = Difference(shown, expected, both);
        const long long off = Difference(shown, wrong, both);
        return right >= 0 && off >= 0 && right * 4 < off;
    }

    fs::path Database() const { return m_install / "rcd"; }

    TempDir m_install;
    TempDir m_work;
    LoopbackServer m_server;
};

TEST_F(TrayClientTest, DealsCountsPopupClickHidingAndExitThroughTheTray) {
    XSession x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";

    std::vector<FeedItem> deals;
    for (int n = 1; n <= 3; ++n) {
        const std::string name = std::to_string(n);
        m_server.Serve("/p/" + name + ".jpg", "not a picture", "image/jpeg");
        deals.push_back({"优惠 " + name, RssDate(9, n), "http://d.example/" + name,
                         DealContent(m_server.Url("/p/" + name + ".jpg"),
                                     "http://b.example/" + name, "描述 " + name)});
    }
    m_server.Serve("/", BuildFeed(deals), "application/rss+xml");

    ChildProcess::Environment env = x.Env();
    env["QT_QPA_PLATFORM"] = "xcb";
    env["XDG_RUNTIME_DIR"] = (m_work / "run").string();
    env["PAVIX_FEED_ADDRESS"] = m_server.Url("/");
    env["PAVIX_BROWSER"] = (m_work / "browser").string();
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    ChildProcess client({(m_install / "1.0.3" / "pavix").string()}, env, kQuiet);
    ASSERT_TRUE(client.Started());

    // The deals are stored, the window shows, the tray holds the icon.
    ASSERT_TRUE(
        WaitUntil([&] { return QueryText(Database(), "select count(*) from items") == "3\n"; },
                  kPatience, kLook))
        << "the client did not store the feed's deals";
    std::string mainWindow;
    ASSERT_TRUE(WaitUntil([&] { return !(mainWindow = x.VisibleWindow("Dealvane")).empty(); },
                          kPatience, kLook))
        << "no main window";
    const Geometry main = x.GeometryOf(mainWindow);
    EXPECT_EQ(main.width, 515);
    EXPECT_EQ(main.height, 580);
    std::optional<Geometry> tray;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const std::string& w : x.Windows("--classname '^pavix$'")) {
                const Geometry g = x.GeometryOf(w);
                if (g.width > 1 && g.width <= 64 && g.y > 700) tray = g;
            }
            return tray.has_value();
        },
        kPatience, kLook))
        << "no tray icon";

    // The label counts three unread deals of three.
    EXPECT_TRUE(WaitUntil([&] { return LabelShows(x, mainWindow, 3, 3, 2); }, kPatience, kLook))
        << "the label does not show 所有提醒 (3/3)";

    // The popup announces the oldest new deal; its 直达链接 opens the deal's buy link.
    std::string popup;
    ASSERT_TRUE(WaitUntil([&] { return !(popup = x.VisibleWindow("TipWindow")).empty(); },
                          kPatience, kLook))
        << "the popup never showed";
    const Geometry tip = x.GeometryOf(popup);
    x.Click(tip.x + 6 + 46, tip.y + 155 + 11, 1);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(m_work / "opened"); }, kPatience, kLook))
        << "the browser command did not run";
    EXPECT_EQ(ReadFileBytes(m_work / "opened"), "http://b.example/1\n");
    EXPECT_TRUE(WaitUntil(
        [&] {
            return QueryText(Database(), "select count(*) from items where msg_top='1'") == "1\n";
        },
        kPatience, kLook))
        << "the deal was not marked read";
    EXPECT_EQ(
        QueryText(Database(), "select msg_top from items where msg_buyurl='http://b.example/1'"),
        "1\n");
    EXPECT_TRUE(WaitUntil([&] { return LabelShows(x, mainWindow, 2, 3, 3); }, kPatience, kLook))
        << "the label does not show 所有提醒 (2/3)";

    // With a tray, the close link hides the window; a double click on the icon shows it again.
    const auto mainVisible = [&] {
        return !x.VisibleWindow("Dealvane").empty();
    };
    x.Click(main.x + kClosePos.x() + 5, main.y + kClosePos.y() + 5, 1);
    EXPECT_TRUE(WaitUntil([&] { return !mainVisible(); }, kPatience, kLook))
        << "the close link did not hide";
    x.Run("xdotool mousemove " + std::to_string(tray->x + tray->width / 2) + " " +
          std::to_string(tray->y + tray->height / 2) + " click --repeat 2 --delay 80 1");
    EXPECT_TRUE(WaitUntil(mainVisible, kPatience, kLook))
        << "a double click on the tray icon did not show it";

    // "退出", the last of the tray menu's four items, ends the program.
    const auto before = x.Windows("--onlyvisible --name '.*'");
    x.Click(tray->x + tray->width / 2, tray->y + tray->height / 2, 3);
    std::optional<Geometry> menu;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const std::string& w : x.Windows("--onlyvisible --name '.*'")) {
                if (std::find(before.begin(), before.end(), w) == before.end())
                    menu = x.GeometryOf(w);
            }
            return menu.has_value();
        },
        kPatience, kLook))
        << "the right button opened no menu";
    x.Click(menu->x + menu->width / 2, menu->y + menu->height * 7 / 8, 1);
    ASSERT_TRUE(client.WaitForExit(10s)) << "退出 did not end the program";
    EXPECT_EQ(client.ExitCode(), 0);
    EXPECT_EQ(QueryText(Database(), "PRAGMA integrity_check"), "ok\n");
}

}  // namespace
