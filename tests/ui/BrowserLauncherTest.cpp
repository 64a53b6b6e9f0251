// The browser launcher: which links may be opened, and how the command receives them.
#include <gtest/gtest.h>

#include "BrowserLauncher.h"
#include "BrowserScript.h"

namespace {

TEST(BrowserLauncher, OnlyWebLinksAreOpened) {
    const struct {
        const char* link;
        bool browsable;
    } cases[] = {
        {"http://www.dealvane.example/", true},
        {"https://x.example/a b?c=1&d='e'", true},
        {"HTTPS://X.EXAMPLE/", true},
        {"", false},
        {"www.dealvane.example", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-http://x.example", false},
        {" http://x.example", false},
        {"http:/x.example", false},
        {"http://x.example/\nsecond line", false},
        {"http://x.example/\x7f", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsBrowsableLink(c.link), c.browsable) << c.link;
        if (!c.browsable) {
            EXPECT_FALSE(OpenInBrowser(std::string(c.link))) << c.link;
        }
    }
}

TEST(BrowserLauncher, LinkArrivesWholeAsTheOnlyArgument) {
    BrowserScript browser;
    // Narrow bytes as the store keeps them (UTF-8 here), spaces and shell characters included.
    const std::string link = "https://x.example/优惠 券?a=1&b=$(id);`x` \"q\"";
    ASSERT_TRUE(OpenInBrowser(link));
    EXPECT_EQ(browser.Wait(), (std::vector<std::string>{"1", link}));
}

TEST(BrowserLauncher, MissingCommandFails) {
    BrowserScript browser;
    setenv("PAVIX_BROWSER", "/nonexistent/dealvane-browser", 1);
    EXPECT_FALSE(OpenInBrowser(std::u16string_view(u"http://x.example/")));
}

}  // namespace
