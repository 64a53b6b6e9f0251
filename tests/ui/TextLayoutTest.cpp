// Measured sizes and wrapping of laid-out texts.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QString>

#include "UiLibrary.h"

namespace {

// Texts and pictures made through the root and destroyed with the fixture.
class TextLayoutTest : public ::testing::Test {
protected:
    ~TextLayoutTest() override {
        for (UiObject* o : m_objects) GetUiRoot()->DestroyObject(o);
    }
    UiText* Text(std::u16string_view markup) {
        UiText* t = GetUiRoot()->CreateText();
        t->SetMarkup(std::u16string(markup));
        m_objects.push_back(t);
        return t;
    }
    UiPicture* Picture(int number) {
        UiPicture* p = GetUiRoot()->CreatePicture();
        EXPECT_TRUE(p->Load(number)) << number;
        m_objects.push_back(p);
        return p;
    }
    static std::vector<std::u16string> Lines(const UiText* t) {
        std::vector<std::u16string> lines(t->Layout().lineCount);
        for (const LaidOutRun& run : t->Layout().runs) lines[run.line] += run.text;
        return lines;
    }
    std::vector<UiObject*> m_objects;
};

TEST_F(TextLayoutTest, SizesMoveWithWrapping) {
    const std::u16string title =
        u"小米手环 8 NFC 版 限时直降 50 元，叠加店铺券到手价 199 元，全国包邮";
    UiText* wide = Text(u"/font, font_height=14, font_bold=1/" + title);
    UiText* wrapped = Text(u"/font, font_height=14, font_bold=1, line_width=190/" + title);
    UiText* spaced =
        Text(u"/font, font_height=14, font_bold=1, line_width=190, line_space=4/" + title);

    EXPECT_EQ(wide->Layout().lineCount, 1);
    EXPECT_GT(wide->GetWidth(), 190);
    EXPECT_GE(wrapped->Layout().lineCount, 2);
    EXPECT_LE(wrapped->GetWidth(), 190);
    // Each extra line adds its own height, and line_space adds between lines only.
    const int lineHeight = wide->GetHeight();
    EXPECT_EQ(wrapped->GetHeight(), lineHeight * wrapped->Layout().lineCount);
    EXPECT_EQ(spaced->GetHeight(), wrapped->GetHeight() + 4 * (wrapped->Layout().lineCount - 1));
    // A narrower width gives more lines, a wider one fewer.
    UiText* narrow = Text(u"/font, font_height=14, font_bold=1, line_width=100/" + title);
    EXPECT_GT(narrow->Layout().lineCount, wrapped->Layout().lineCount);
    EXPECT_GT(narrow->GetHeight(), wrapped->GetHeight());
    // Resetting the markup measures again at once.
    narrow->SetMarkup(u"/font, font_height=14/short");
    EXPECT_EQ(narrow->Layout().lineCount, 1);
    EXPECT_EQ(narrow->GetHeight(), Text(u"/font, font_height=14/x")->GetHeight());
}

TEST_F(TextLayoutTest, ChineseWrapsAnywhereLatinBetweenWords) {
    const std::u16string chinese = u"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
    UiText* cn = Text(u"/font, font_height=13, line_width=100/" + chinese);
    const std::vector<std::u16string> cnLines = Lines(cn);
    ASSERT_GE(cnLines.size(), 3u);
    std::u16string joined;
    for (const std::u16string& l : cnLines) joined += l;
    EXPECT_EQ(joined, chinese);
    // Lines are filled up to the width: the next character would not have fitted.
    const int charWidth = Text(u"/font, font_height=13/一")->GetWidth();
    for (size_t i = 0; i + 1 < cnLines.size(); ++i) {
        const int used = Text(u"/font, font_height=13/" + cnLines[i])->GetWidth();
        EXPECT_LE(used, 100) << i;
        EXPECT_GT(used + charWidth, 100) << i;
    }

    const std::u16string latin = u"Latin text wraps between words and never inside them at all";
    UiText* en = Text(u"/font, font_height=13, line_width=120/" + latin);
    const std::vector<std::u16string> enLines = Lines(en);
    ASSERT_GE(enLines.size(), 2u);
    std::u16string rebuilt;
    for (const std::u16string& l : enLines) {
        EXPECT_FALSE(l.empty());
        EXPECT_NE(l.front(), u' ');
        EXPECT_NE(l.back(), u' ');
        rebuilt += (rebuilt.empty() ? u"" : u" ") + l;
    }
    EXPECT_EQ(rebuilt, latin);  // every break fell on a space

    // A word longer than the line still wraps, between its letters.
    UiText* longWord = Text(u"/font, font_height=13, line_width=40/abcdefghijklmnopqrstuvwxyz");
    EXPECT_GE(longWord->Layout().lineCount, 2);
    EXPECT_LE(longWord->GetWidth(), 40);
    // A line break in the text starts a new line.
    EXPECT_EQ(Text(u"one\ntwo")->Layout().lineCount, 2);
}

TEST_F(TextLayoutTest, PicturesAndButtons) {
    UiPicture* details = Picture(134);
    UiPicture* badge = Picture(135);
    UiPicture* loading = Picture(143);
    const auto id = [](const UiPicture* p) { return QString::number(p->GetId()).toStdU16String(); };

    // A four-face button measures one face.
    UiText* button = Text(u"/a, p4=" + id(details) + u"/");
    EXPECT_EQ(button->GetWidth(), 78);
    EXPECT_EQ(button->GetHeight(), 22);
    // The loading mark.
    UiText* mark = Text(u"/p=" + id(loading) + u"/");
    EXPECT_EQ(mark->GetWidth(), 16);
    EXPECT_EQ(mark->GetHeight(), 16);
    // The badge sits before the title on its first line.
    UiText* title =
        Text(u"/a,p=" + id(badge) + u"/ /font, font_height=14, font_bold=1, line_width=325/标题");
    ASSERT_FALSE(title->Layout().runs.empty());
    EXPECT_EQ(title->Layout().runs.front().pictureId, badge->GetId());
    EXPECT_EQ(title->Layout().lineCount, 1);
    EXPECT_GT(title->GetWidth(), 29 + Text(u"/font, font_height=14, font_bold=1/标题")->GetWidth());
    // An unknown picture shows nothing; empty markup measures 0 x 0.
    EXPECT_EQ(Text(u"/p=987654/")->GetWidth(), 0);
    EXPECT_EQ(Text(u"")->GetWidth(), 0);
    EXPECT_EQ(Text(u"")->GetHeight(), 0);
    // A picture taller than the text makes the line as tall as the picture.
    UiText* mixed = Text(u"/a, p4=" + id(details) + u"/small");
    EXPECT_EQ(mixed->GetHeight(), 22);
    EXPECT_GT(mixed->GetWidth(), 78);
}

TEST_F(TextLayoutTest, LaidOutRunsFromTable) {
    UiPicture* badge = Picture(135);
    UiPicture* close = Picture(131);
    const auto id = [](const UiPicture* p) { return QString::number(p->GetId()).toStdU16String(); };
    // One expected piece: text (empty for a picture), pixel height, bold, colour, link index,
    // picture id and whether it shows one face of four.
    struct Run {
        std::u16string text;
        int height = 0;
        bool bold = false;
        uint32_t color = 0;
        int link = -1;
        int picture = 0;
        bool faces = false;
    };
    const struct {
        const char* name;
        std::u16string markup;
        std::vector<Run> runs;
    } cases[] = {
        {"name",
         u"/font, font_height=16, font_bold=1/Dealvane",
         {{u"Dealvane", 16, true, 0x222222}}},
        {"colours carry the font",
         u"/font, font_height=18/A/c=0xCC3333/B",
         {{u"A", 18, false, 0x222222}, {u"B", 18, false, 0xCC3333}}},
        {"count label with an escaped slash",
         u"/font,font_height=14,c=0x555555/所有提醒 (3//12)",
         {{u"所有提醒 (3/12)", 14, false, 0x555555}}},
        {"unread title: badge and space are a link, the title is not",
         u"/a,p=" + id(badge) +
             u"/ /font, font_height=14, font_bold=1, c=0x333333, line_width=325/标题",
         {{u"", 0, false, 0, 0, badge->GetId()},
          {u" ", 12, false, 0x222222, 0},
          {u"标题", 14, true, 0x333333}}},
        {"close button",
         u"/a, linkc=0, p4=" + id(close) + u"/",
         {{u"", 0, false, 0, 0, close->GetId(), true}}},
        {"prepared deal text",
         u"/font, font_height=13/" + GetUiRoot()->EscapeMarkup(u"A/B // C", 1, 0),
         {{u"A/B // C", 13, false, 0x222222}}},
        {"unknown attribute", u"/bogus=1, c=0x123456/x", {{u"x", 12, false, 0x123456}}},
        {"unterminated section", u"shown/font, font_height=14", {{u"shown", 12, false, 0x222222}}},
    };
    for (const auto& c : cases) {
        const TextLayout& layout = Text(c.markup)->Layout();
        ASSERT_EQ(layout.runs.size(), c.runs.size()) << c.name;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            const LaidOutRun& got = layout.runs[i];
            const Run& want = c.runs[i];
            EXPECT_EQ(got.text, want.text) << c.name << " run " << i;
            EXPECT_EQ(got.link, want.link) << c.name << " run " << i;
            EXPECT_EQ(got.pictureId, want.picture) << c.name << " run " << i;
            EXPECT_EQ(got.fourFaces, want.faces) << c.name << " run " << i;
            if (want.picture) continue;
            EXPECT_EQ(got.font.pixelSize(), want.height) << c.name << " run " << i;
            EXPECT_EQ(got.font.bold(), want.bold) << c.name << " run " << i;
            EXPECT_EQ(got.color, want.color) << c.name << " run " << i;
        }
    }
    // Link colours: linkc, else the block's own c, else the default; hover from linkh.
    const TextLayout& home =
        Text(u"/a=www.dealvane.example, linkl=1, linkh=0x805500, c=0xCC8800/网站首页")->Layout();
    ASSERT_EQ(home.links.size(), 1u);
    EXPECT_EQ(home.links[0].address, u"www.dealvane.example");
    EXPECT_EQ(home.links[0].color, 0xCC8800u);
    EXPECT_EQ(home.links[0].hoverColor, 0x805500u);
    EXPECT_EQ(home.links[0].underline, 1);
    const TextLayout& bare = Text(u"/a/go")->Layout();
    ASSERT_EQ(bare.links.size(), 1u);
    EXPECT_FALSE(bare.links[0].hasAddress);
    EXPECT_EQ(bare.links[0].color, kDefaultLinkColor);
    EXPECT_EQ(bare.links[0].underline, -1);
}

// Word advances are remembered per font: a text laid out with every word already measured breaks
// its lines where measuring each word afresh breaks them, and its size is the fonts' own.
TEST_F(TextLayoutTest, RememberedAdvancesWrapAsFreshMeasuring) {
    const std::u16string texts[] = {
        u"小米手环 8 NFC 版 限时直降 50 元，叠加店铺券到手价 199 元，全国包邮",
        u"Tue, 15 12 2026 16:30:00 ",
        u"a verylongwordthatcannotfitonasinglelineatallandbreaksbetweencharacters end",
        u"混合 mixed 文字 text，标点。And more words to wrap around",
    };
    for (const std::u16string& text : texts) {
        for (int width : {0, 120, 325}) {
            const std::u16string markup = u"/font, font_height=14, font_bold=1, line_width=" +
                                          QString::number(width).toStdU16String() + u"/" + text;
            UiText* first = Text(markup);   // may measure words for the first time
            UiText* second = Text(markup);  // finds them all remembered
            const TextLayout& a = first->Layout();
            const TextLayout& b = second->Layout();
            ASSERT_EQ(a.runs.size(), b.runs.size()) << width;
            for (size_t i = 0; i < a.runs.size(); ++i) {
                EXPECT_EQ(a.runs[i].rect, b.runs[i].rect) << width;
                EXPECT_EQ(a.runs[i].text, b.runs[i].text) << width;
                // Each run is as wide as its font says its text is.
                const QFontMetrics fm(a.runs[i].font);
                EXPECT_EQ(a.runs[i].rect.width(),
                          fm.horizontalAdvance(QString::fromStdU16String(a.runs[i].text)))
                    << width;
                if (width > 0) {
                    EXPECT_LE(a.runs[i].rect.right() + 1, width) << width;
                }
            }
            EXPECT_EQ(a.width, b.width);
            EXPECT_EQ(a.height, b.height);
        }
    }
}

}  // namespace
