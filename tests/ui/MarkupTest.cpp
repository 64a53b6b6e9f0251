// Reading markup into blocks: every attribute, carry-over, escapes and broken markup.
#include <gtest/gtest.h>

#include "Markup.h"
#include "UiLibrary.h"

namespace {

// Builds an expected block with only text and style set; every other field keeps its MarkupBlock
// default, so a plain-text case also checks that no link or picture field was filled in.
MarkupBlock Text(std::u16string text, MarkupStyle style = {}) {
    MarkupBlock b;
    b.text = std::move(text);
    b.style = style;
    return b;
}

// Positional in MarkupStyle's field order: height, bold, colour, then line width and line spacing,
// which default to 0.
MarkupStyle Style(int height, bool bold, uint32_t color, int lineWidth = 0, int lineSpace = 0) {
    return MarkupStyle{height, bold, color, lineWidth, lineSpace};
}

// One table row; `name` is printed when the row fails, because the table runs in a single test.
struct Case {
    const char* name;
    std::u16string markup;
    std::vector<MarkupBlock> expected;
};

// Expected blocks use height 12 and kDefaultTextColor wherever the markup names no font, so a
// change to the default style changes many rows here.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    cases.push_back({"empty", u"", {}});
    cases.push_back({"plain text", u"hello 你好", {Text(u"hello 你好")}});
    cases.push_back({"font attributes",
                     u"/font, font_height=16, font_bold=1/Dealvane",
                     {Text(u"Dealvane", Style(16, true, kDefaultTextColor))}});
    {
        // colorGiven is true only for blocks whose own attributes name `c`; a colour that is only
        // carried over leaves it false.
        MarkupBlock b = Text(u"grey", Style(12, false, 0x666666));
        b.colorGiven = true;
        cases.push_back({"c alone", u"/c=0x666666/grey", {b}});
    }
    {
        // Font, colour and widths carry over; "font" starts afresh.
        MarkupBlock big = Text(u"big", Style(18, true, kDefaultTextColor, 300, 4));
        // Keeps height 18, bold and widths 300 and 4 from the block before; only the colour
        // changes.
        MarkupBlock red = Text(u"still big", Style(18, true, 0xFF0000, 300, 4));
        red.colorGiven = true;
        // `font` drops bold, the widths and the carried colour, so only the new height 13
        // survives.
        MarkupBlock fresh = Text(u"fresh", Style(13, false, kDefaultTextColor));
        cases.push_back({"carry over and font reset",
                         u"/font, font_height=18, font_bold=1, line_width=300, line_space=4/big"
                         u"/c=0xff0000/still big/font, font_height=13/fresh",
                         {big, red, fresh}});
    }
    {
        // `c` comes before `font` yet is kept, so the reset clears carried values rather than
        // attributes that appear earlier in the same block.
        MarkupBlock withColor = Text(u"x", Style(14, false, 0x333333));
        withColor.colorGiven = true;
        cases.push_back({"font resets wherever it stands",
                         u"/c=0x333333, font, font_height=14/x",
                         {withColor}});
    }
    {
        // The picture block's text is the single space between the two attribute groups, and it
        // has no style set. The title's "A//B" reads as "A/B".
        MarkupBlock pic;
        pic.pictureId = 7;
        pic.link = true;
        pic.text = u" ";
        MarkupBlock title = Text(u"A/B", Style(14, true, 0x333333, 325, 5));
        title.colorGiven = true;
        cases.push_back({"unread title",
                         u"/a,p=7/ /font, font_height=14, font_bold=1, c=0x333333, line_space=5, "
                         u"line_width=325/A//B",
                         {pic, title}});
    }
    {
        // Attributes with no text still give a block here because of p4, unlike the last row of
        // the table. linkc=0 is stored as an explicit 0.
        MarkupBlock button;
        button.link = true;
        button.facePictureId = 3;
        button.linkColor = 0;
        cases.push_back({"four-face link", u"/a, p4=3, linkc=0/", {button}});
    }
    {
        // The address is kept as written, with "//" read as one slash and no scheme added;
        // LinkTarget adds the scheme later. linkl and linkh fill in underline and hoverColor.
        MarkupBlock home = Text(u"网站首页", Style(12, false, 0xCC8800));
        home.colorGiven = true;
        home.link = true;
        home.address = u"www.dealvane.example/deals";
        home.underline = 1;
        home.hoverColor = 0x805500;
        cases.push_back(
            {"address link with escaped slash",
             u"/a=www.dealvane.example//deals, linkl=1, linkh=0x805500, c=0xCC8800/网站首页",
             {home}});
    }
    {
        // Link and picture attributes stay in their block.
        MarkupBlock link = Text(u"go");
        // The link fields stay on "go"; "plain" gets only its own `c` on top of the default style.
        link.link = true;
        link.linkColor = 0x112233;
        cases.push_back({"link ends with its block",
                         u"/a, linkc=0x112233/go/c=0x445566/plain",
                         {link, [] {
                              MarkupBlock b = Text(u"plain", Style(12, false, 0x445566));
                              b.colorGiven = true;
                              return b;
                          }()}});
    }
    {
        MarkupBlock count = Text(u"所有提醒 (3/12)", Style(14, false, 0x555555));
        count.colorGiven = true;
        cases.push_back({"escaped slash in text",
                         u"/font,font_height=14,c=0x555555/所有提醒 (3//12)",
                         {count}});
    }
    // Each bad attribute is skipped on its own, including the out-of-range linkl=7, and the text
    // keeps the default style.
    cases.push_back({"unknown attributes and bad values ignored",
                     u"/bogus=1, c=zz, font_height=-3, p=x, linkl=7/text",
                     {Text(u"text")}});
    cases.push_back(
        {"unterminated attributes dropped", u"shown/font, font_height=14", {Text(u"shown")}});
    cases.push_back({"lone slash", u"/", {}});
    // Four slashes are two escaped slashes, so the text is "//" and there are no attributes.
    cases.push_back({"empty blocks", u"////", {Text(u"//")}});
    cases.push_back({"attributes without text", u"/c=0x111111/", {}});
    return cases;
}

TEST(Markup, BlocksFromTable) {
    for (const Case& c : Cases()) {
        EXPECT_EQ(ParseMarkup(c.markup), c.expected) << c.name;
    }
}

// Inputs include number overflow, an over-long hex colour, format specifiers and 1000 slashes,
// which read as 500 escaped ones.
TEST(Markup, BrokenMarkupNeverFails) {
    const std::u16string broken[] = {
        u"/",
        u"//",
        u"///",
        u"/a",
        u"/a=",
        u"/p4=/",
        u"/p=99999999999999999999/x",
        u"/,,,/x",
        u"/=/x",
        u"/font_height=0x/x",
        u"%s%d%%/",
        u"/c=0xFFFFFFFFFF/x",
        u"\n/\n/\n",
        u"/line_width=1/长长长长长",
        u"/a, p4=1, p=1, a=1/",
        std::u16string(1000, u'/'),
    };
    UiRoot* root = GetUiRoot();
    UiText* text = root->CreateText();
    for (const std::u16string& markup : broken) {
        // The result is discarded; the parser only has to return.
        ParseMarkup(markup);
        text->SetMarkup(markup);  // lays out: must not crash, sizes stay sane
        EXPECT_GE(text->GetWidth(), 0);
        EXPECT_GE(text->GetHeight(), 0);
    }
    root->DestroyObject(text);
}

// EscapeMarkup with 1 as its second argument lets the deal text pass through Format and
// ParseMarkup unchanged as one block. With 0, "a/b" comes back untouched and would still be read
// as markup.
TEST(Markup, PreparedDealTextShowsUnchanged) {
    const std::u16string deal = u"50% off / 满199减100 // A,B /c=0xff0000/ %s %d";
    UiRoot* root = GetUiRoot();
    UiText* text = root->CreateText();
    text->Format(u"/font, font_height=14, line_width=%d/%s", 325, root->EscapeMarkup(deal, 1, 0));
    const std::vector<MarkupBlock> blocks = ParseMarkup(text->GetMarkup());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].text, deal);
    EXPECT_EQ(blocks[0].style.lineWidth, 325);
    // Without preparation the same text would turn into markup.
    EXPECT_EQ(root->EscapeMarkup(u"a/b", 0, 0), u"a/b");
    root->DestroyObject(text);
}

// Inserted %s text is not scanned again, so "/x/y%d" stays as it is. "%%" gives "%", and an
// unknown "%q" or a trailing "%" is kept literally.
TEST(Markup, FormatAndCopy) {
    struct FormatCase {
        std::u16string format;
        std::vector<UiFormatArg> args;
        std::u16string expected;
    } cases[] = {
        {u"/a, p4=%d/", {7LL}, u"/a, p4=7/"},
        {u"(%d//%d)", {0LL, 0LL}, u"(0//0)"},
        {u"%s", {std::u16string(u"/x/y%d")}, u"/x/y%d"},
        {u"100%% %d", {-5LL}, u"100% -5"},
        {u"%d %s", {}, u" "},  // missing arguments insert nothing
        {u"%s", {12LL}, u""},  // mismatched type inserts nothing
        {u"%q%", {}, u"%q%"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatMarkup(c.format, c.args), c.expected)
            << std::string(c.format.begin(), c.format.end());
    }
    // Copying an entry's text: "%s" with the source markup gives the same markup.
    UiText* a = GetUiRoot()->CreateText();
    a->Format(u"/font, font_height=14, line_width=%d/%s", 325, std::u16string(u"A//B 50%"));
    UiText* b = GetUiRoot()->CreateText();
    // Because "%s" inserts the markup verbatim, the copy has the same markup and the same laid-out
    // size.
    b->Format(u"%s", a->GetMarkup());
    EXPECT_EQ(a->GetMarkup(), b->GetMarkup());
    EXPECT_EQ(a->GetWidth(), b->GetWidth());
    EXPECT_EQ(a->GetHeight(), b->GetHeight());
    GetUiRoot()->DestroyObject(a);
    GetUiRoot()->DestroyObject(b);
}

TEST(Markup, LinkTargets) {
    EXPECT_EQ(LinkTarget(u"www.dealvane.example"), u"http://www.dealvane.example");
    EXPECT_EQ(LinkTarget(u"https://x.example/a"), u"https://x.example/a");
    EXPECT_EQ(LinkTarget(u""), u"");
}

}  // namespace
