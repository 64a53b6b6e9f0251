/*
 * Tests the feed parser, from its date and content helpers up to whole documents, including
 * documents that are cut off or hostile. ParseFeed reads only the items of a channel under an rss
 * root. It normalises each pubDate with NormalizePubDate and drops any item whose date is present
 * but not recognised. It splits content:encoded with CutContent into a picture, a buy link and a
 * StripMarkup description. It converts the title and description with Utf8ToAnsi into the narrow
 * charset that is forced at the time.
 */
#include "FeedParser.h"

#include <gtest/gtest.h>

#include "FeedBuilder.h"
#include "NarrowText.h"
#include "TempDir.h"

namespace {

std::string Feed(const std::string& name) { return ReadFileBytes(FixturePath("feeds/" + name)); }

// Every test starts and ends with the locale's charset (UTF-8 here), whatever it forced.
class FeedParserTest : public testing::Test {
protected:
    void SetUp() override { ForceNarrowCharset("UTF-8"); }
    void TearDown() override { ForceNarrowCharset(""); }
};

// NormalizePubDate replaces the month word after the day with its two-digit number. It drops a
// +0800 zone and everything after it, keeping the blank before it, and it keeps any other zone.
// For example, "Tue, 11 Sep 2012 10:20:30 +0800" becomes "Tue, 11 09 2012 10:20:30 ". The month
// word must be one of the twelve capitalised three-letter forms, followed by a blank or the end of
// the text. With two blanks before the month word the call still succeeds, but the text stays as
// it was.
TEST_F(FeedParserTest, NormalizePubDate) {
    const struct {
        const char* input;
        bool recognised;
        const char* output;  // the text afterwards
    } cases[] = {
        {"Tue, 11 Sep 2012 10:20:30 +0800", true, "Tue, 11 09 2012 10:20:30 "},
        {"Mon, 01 Oct 2012 08:00:00", true, "Mon, 01 10 2012 08:00:00"},
        {"Tue, 11 Sep 2012 10:20:30 GMT", true, "Tue, 11 09 2012 10:20:30 GMT"},
        {"Tue, 11 Sep 2012 10:20:30 -0500", true, "Tue, 11 09 2012 10:20:30 -0500"},
        {"Tue, 11 Sep 2012 10:20:30 +0800 +0100", true, "Tue, 11 09 2012 10:20:30 "},
        {"Tue, 11  Sep 2012 10:20:30", true, "Tue, 11  Sep 2012 10:20:30"},  // two blanks
        {"Tue, 11 Dec", true, "Tue, 11 12"},  // month word runs to the end
        {"Tue, 11 sep 2012 10:20:30 +0800", false, nullptr},
        {"Tue, 11 Sept 2012 10:20:30", false, nullptr},
        {"Tue, 11 9 2012 10:20:30", false, nullptr},
        {"Tue, 11 ", false, nullptr},  // empty month word at the end
        {"Tue, 11 Sep2012", false, nullptr},
        {"+0800", false, nullptr},
        {"", false, nullptr},
    };
    // For a date that is not recognised, only the result is checked. What the call leaves in the
    // text is not pinned down.
    for (const auto& c : cases) {
        std::string text = c.input;
        EXPECT_EQ(NormalizePubDate(text), c.recognised) << '"' << c.input << '"';
        if (c.output) {
            EXPECT_EQ(text, c.output) << '"' << c.input << '"';
        }
    }
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Every month word maps to its number, and the normalised text reads back through ReadDealDate
    // with that month. This ties the form NormalizePubDate writes to the form the store reads.
    for (int m = 0; m < 12; ++m) {
        std::string text = std::string("Sat, 01 ") + months[m] + " 2012 00:00:00";
        char expected[40];
        std::snprintf(expected, sizeof expected, "Sat, 01 %02d 2012 00:00:00", m + 1);
        EXPECT_TRUE(NormalizePubDate(text)) << months[m];
        EXPECT_EQ(text, expected);
        EXPECT_EQ(ReadDealDate(text).month, m + 1) << months[m];
    }
}

TEST_F(FeedParserTest, CutContent) {
    const struct {
        const char* name;
        const char* content;
        const char* picture;
        const char* buy;
        const char* desc;
    } cases[] = {
        {"no picture marker", "<p>纯文字 <a href=\"http://b.example/1\">买</a></p>", "", "", ""},
        {"picture without href", "<img src=\"http://p.example/1.jpg\"/>说明",
         "http://p.example/1.jpg", "", ""},
        {"href after picture",
         "<img src=\"http://p.example/1.jpg\"/><p>好价 <a href=\"http://b.example/1\">买</a></p>",
         "http://p.example/1.jpg", "http://b.example/1", "好价 买"},
        {"href before picture (first href wins)",
         "<a href=\"http://b.example/0\">直达</a><img src=\"http://p.example/1.jpg\"/>"
         "<a href=\"http://b.example/1\">买</a>",
         "http://p.example/1.jpg", "http://b.example/0", "直达买"},
        {"https addresses",
         "<img src=\"https://p.example/1.jpg\"><a href=\"https://b.example/1\">x</a>",
         "https://p.example/1.jpg", "https://b.example/1", "x"},
        {"http and https mixed",
         "<img src=\"https://p.example/1.jpg\"><a href=\"http://b.example/1\">x</a>",
         "https://p.example/1.jpg", "http://b.example/1", "x"},
        {"first address inside the quotes wins", "<img src=\"https://a.example/http://b.jpg\"/>",
         "https://a.example/http://b.jpg", "", ""},
        {"text in the quotes before the address",
         "<img src=\" cdn http://p.example/1.jpg\"/><a href=\"x http://b.example/1\">y</a>",
         "http://p.example/1.jpg", "http://b.example/1", "y"},
        {"relative picture: the next address lies beyond the quotes",
         "<img src=\"/1.jpg\"/><a href=\"http://b.example/1\">x</a>", "", "", ""},
        {"ftp picture", "<img src=\"ftp://p.example/1.jpg\"/>", "", "", ""},
        {"picture quote not closed", "<img src=\"http://p.example/1.jpg", "", "", ""},
        {"relative buy link",
         "<img src=\"http://p.example/1.jpg\"/><a href=\"/go/1\">x</a> http://z",
         "http://p.example/1.jpg", "", ""},
        {"'>' before the first '<' keeps the markup",
         "a > b <img src=\"http://p.example/1.jpg\"><a href=\"http://b.example/1\">x</a>",
         "http://p.example/1.jpg", "http://b.example/1",
         "a > b <img src=\"http://p.example/1.jpg\"><a href=\"http://b.example/1\">x</a>"},
        {"'<' without '>' drops the rest",
         "好价 <img src=\"http://p.example/1.jpg\" href=\"http://b.example/1\" ",
         "http://p.example/1.jpg", "http://b.example/1", "好价 "},
        {"entities and blanks stay",
         "<img src=\"http://p.example/1.jpg\">  A&amp;B  <a href=\"http://b.example/1\">x</a>\n",
         "http://p.example/1.jpg", "http://b.example/1", "  A&amp;B  x\n"},
    };
    // Each case gets a fresh item, so no field carries over from the case before.
    for (const auto& c : cases) {
        DealItem item;
        CutContent(c.content, item);
        EXPECT_EQ(item.msg_picurl, c.picture) << c.name;
        EXPECT_EQ(item.msg_buyurl, c.buy) << c.name;
        EXPECT_EQ(item.msg_desc, c.desc) << c.name;
    }
}

// StripMarkup removes each span from a '<' to the next '>'. A '>' met before the next '<' stops
// the stripping and keeps the rest as it is, and a '<' with no '>' after it drops the rest. For
// example, in "<<b>>" the first '<' runs to the first '>', removing "<<b>" and leaving ">".
TEST_F(FeedParserTest, StripMarkup) {
    const struct {
        const char* input;
        const char* output;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"<p><b>粗</b>体</p>", "粗体"},
        {"a<br/>b<br/>c", "abc"},
        {"x > y <b>z</b>", "x > y <b>z</b>"},
        {"<b>z</b> x > y", "z x > y"},  // the '>' comes first only after the tags went
        {"a <b>b</b> c < d", "a b c "},
        {"<<b>>", ">"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripMarkup(c.input), c.output) << c.input;
}

// The fixture's three items come back in document order. Descriptions keep entities such as &amp;
// exactly as written.
TEST_F(FeedParserTest, ParsesTheSitesFeed) {
    const std::vector<DealItem> items = ParseFeed(Feed("deals.xml"));
    ASSERT_EQ(items.size(), 3u);

    EXPECT_EQ(items[0].msg_title, "九阳 豆浆机 特价 299元");
    EXPECT_EQ(items[0].msg_url, "http://www.dealvane.example/deal/1001");
    EXPECT_EQ(items[0].msg_date, "Tue, 11 09 2012 10:20:30 ");
    EXPECT_EQ(items[0].msg_picurl, "http://img.dealvane.example/1001.jpg");
    EXPECT_EQ(items[0].msg_buyurl, "http://buy.dealvane.example/go/1001");
    EXPECT_EQ(items[0].msg_desc, "京东 九阳豆浆机 299元 包邮 &amp; 送杯子 去购买");

    EXPECT_EQ(items[1].msg_picurl, "https://img.dealvane.example/1002.jpg");
    EXPECT_EQ(items[1].msg_buyurl, "https://buy.dealvane.example/go/1002");
    EXPECT_EQ(items[1].msg_desc, "直达链接  天猫 69元");

    // No picture: no addresses and no description, but the deal is there.
    EXPECT_EQ(items[2].msg_title, "满100减50 全场图书");
    EXPECT_EQ(items[2].msg_date, "Mon, 10 09 2012 23:59:59 ");
    EXPECT_EQ(items[2].msg_picurl, "");
    EXPECT_EQ(items[2].msg_buyurl, "");
    EXPECT_EQ(items[2].msg_desc, "");

    // Joining the four fields lets one check prove that the feed filled none of them.
    for (const DealItem& item : items) {
        EXPECT_EQ(item.msg_type + item.msg_id + item.msg_categories + item.msg_top, "");
    }
}

// The structure fixture exercises the walk over the document. A title's blanks are condensed
// unless they come from CDATA. An item without a pubDate is kept with an empty date. A date that
// NormalizePubDate accepts without changing stays as written. An item whose date is not recognised
// is dropped.
TEST_F(FeedParserTest, WalksTheDocumentStructure) {
    const std::vector<DealItem> items = ParseFeed(Feed("structure.xml"));
    const struct {
        const char* title;
        const char* url;
        const char* date;
    } expected[] = {
        {"多个 空白 的 标题", "http://d.example/1", "Mon, 01 10 2012 08:00:00"},  // condensed
        {"", "http://d.example/2", "Tue, 02 10 2012 08:00:00 "},                  // no title
        // the item with "oct" is left out
        {"no date", "http://d.example/4", ""},
        {"", "", "Thu, 04  Oct 2012 08:00:00"},  // comment / element first: no text
        {"  CDATA  keeps   blanks ", "http://d.example/6", "Fri, 05 10 2012 08:00:00 GMT"},
        // the second channel and the second rss are not read
    };
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].msg_title, expected[i].title) << "item " << i;
        EXPECT_EQ(items[i].msg_url, expected[i].url) << "item " << i;
        EXPECT_EQ(items[i].msg_date, expected[i].date) << "item " << i;
    }
}

// Element names are case-sensitive. A document lacking either the rss root or its channel gives an
// empty list, not an error.
TEST_F(FeedParserTest, UnusableDocumentsGiveNothing) {
    const char* documents[] = {
        "",
        "not xml at all",
        "<?xml version=\"1.0\"?><feed><entry><title>atom</title></entry></feed>",
        "<rss version=\"2.0\"><item><title>no channel</title></item></rss>",
        "<channel><item><title>no rss</title></item></channel>",
        "<RSS><channel><item><title>upper case</title></item></channel></RSS>",
    };
    for (const char* document : documents) EXPECT_TRUE(ParseFeed(document).empty()) << document;
}

TEST_F(FeedParserTest, ADocumentCutOffKeepsTheItemsBeforeTheCut) {
    const std::string whole = Feed("deals.xml");
    const std::vector<DealItem> complete = ParseFeed(whole);
    ASSERT_EQ(complete.size(), 3u);
    // thirdItem is the start of the item after deal/1002. ASSERT_GE lets the cut item be returned
    // or left out; either way, the two items before it must be whole.
    const size_t thirdItem = whole.find("<item>", whole.find("deal/1002"));
    ASSERT_NE(thirdItem, std::string::npos);

    // Cut just before the third item, and in the middle of its title.
    for (size_t cut : {thirdItem, whole.find("图书", thirdItem)}) {
        const std::vector<DealItem> items = ParseFeed(whole.substr(0, cut));
        ASSERT_GE(items.size(), 2u) << "cut at " << cut;
        EXPECT_EQ(items[0], complete[0]);
        EXPECT_EQ(items[1], complete[1]);
    }
}

// TinyXML steps over a whole UTF-8 sequence on its lead byte: a text ending on one once sent it
// past the terminator, into whatever lay after the text in memory. Here that is a planted item.
TEST_F(FeedParserTest, ADocumentEndingInsideACharacterIsReadOnlyUpToItsEnd) {
    const std::string whole = Feed("deals.xml");
    const std::vector<DealItem> complete = ParseFeed(whole);
    const std::string head = whole.substr(0, whole.find("<item>", whole.find("deal/1002")));
    // The text's end, and what closes it in the planted bytes where the parser lands (the
    // sequence's length past the lead byte).
    const struct {
        const char* tail;
        const char* closing;
    } cases[] = {
        {"<item><title>\xe6", "..</title></item>"},
        {"<item><title>a\xf0", "...</title></item>"},
        {"<item><link>http://x\xe6", "..</link></item>"},
        {"<item><title>\xe4\xb8\xad\xe6", "..</title></item>"},
    };
    for (const auto& [tail, closing] : cases) {
        std::string text = head + tail;
        // size marks where the document ends. Everything appended after it is there only to be
        // found if the parser reads too far.
        const size_t size = text.size();
        text += std::string(closing) + "<item><title>beyond</title></item></channel></rss>";
        text.resize(size);  // the planted bytes stay in the buffer, after the terminator
        const std::vector<DealItem> items = ParseFeed(text);
        ASSERT_GE(items.size(), 2u) << tail;
        EXPECT_EQ(items[0], complete[0]) << tail;
        EXPECT_EQ(items[1], complete[1]) << tail;
        // "beyond" exists only in the bytes past the end, so finding it in any field means the
        // parser read past the end.
        for (const DealItem& item : items) {
            EXPECT_EQ(item.msg_title.find("beyond"), std::string::npos) << tail;
            EXPECT_EQ(item.msg_url.find("beyond"), std::string::npos) << tail;
        }
    }
}

TEST_F(FeedParserTest, NestingTooDeepOrTooManyAttributesAreReadUpToTheLimit) {
    const std::string whole = Feed("deals.xml");
    const std::vector<DealItem> complete = ParseFeed(whole);
    const size_t thirdItem = whole.find("<item>", whole.find("deal/1002"));
    // Each level adds a '>' inside a quoted attribute, an empty element, a comment and a CDATA
    // section with tag-like text. The depth limit must count only real nesting, not these
    // brackets.
    auto nested = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += "<div class=\"a>b\"><br/><!-- <x> --><![CDATA[<y>]]>";
            close += "</div>";
        }
        return open + close;
    };

    // Nesting a feed may carry is read whole.
    std::string moderate = whole;
    // At depth 200 the result must be identical to that of the plain feed.
    moderate.insert(thirdItem, nested(200));
    EXPECT_EQ(ParseFeed(moderate), complete);

    // Nesting that would overflow the stack ends the document where it passes the limit, also
    // after a processing instruction that TinyXML ends at its first '>'; so does a tag with
    // enough attributes to keep TinyXML busy for minutes.
    std::string manyAttributes = "<div";
    for (int i = 0; i < 20000; ++i) manyAttributes += " a" + std::to_string(i) + "=\"\"";
    manyAttributes += "/>";
    for (const std::string& hostile :
         {nested(200000), "<?x>" + nested(200000), "<?x ?" + nested(200000), manyAttributes}) {
        std::string cut = whole;
        cut.insert(thirdItem, hostile);
        const std::vector<DealItem> items = ParseFeed(cut);
        // Exactly two items come back: the hostile part ends the document, so the third item that
        // follows it is never read.
        ASSERT_EQ(items.size(), 2u) << hostile.substr(0, 40);
        EXPECT_EQ(items[0], complete[0]);
        EXPECT_EQ(items[1], complete[1]);
    }

    // A tag with the attributes a feed may carry is read.
    std::string attributes = whole;
    attributes.insert(thirdItem, "<div a=\"1\" b='2' c=\"x=y\"/>");
    EXPECT_EQ(ParseFeed(attributes), complete);
}

// Only the title and description are converted. The picture, buy link and item link keep the
// feed's bytes under either charset.
TEST_F(FeedParserTest, TitleAndContentAreConvertedToTheNarrowCharset) {
    const std::string feed =
        BuildFeed({{"特价好😀", RssDate(8, 0), "http://d.example/特",
                    DealContent("http://p.example/1.jpg", "https://b.example/go?q=1", "特价")}});
    ForceNarrowCharset("GBK");
    const std::vector<DealItem> gbk = ParseFeed(feed);
    ASSERT_EQ(gbk.size(), 1u);
    EXPECT_EQ(gbk[0].msg_title, "\xcc\xd8\xbc\xdb\xba\xc3?");  // the emoji has no GBK form
    EXPECT_EQ(gbk[0].msg_desc, "\xcc\xd8\xbc\xdb \xb9\xba\xc2\xf2");
    EXPECT_EQ(gbk[0].msg_picurl, "http://p.example/1.jpg");
    EXPECT_EQ(gbk[0].msg_buyurl, "https://b.example/go?q=1");
    EXPECT_EQ(gbk[0].msg_url, "http://d.example/特");  // the link keeps the feed's bytes

    // Under UTF-8 the same feed comes through unchanged, emoji included.
    ForceNarrowCharset("UTF-8");
    const std::vector<DealItem> utf8 = ParseFeed(feed);
    ASSERT_EQ(utf8.size(), 1u);
    EXPECT_EQ(utf8[0].msg_title, "特价好😀");
    EXPECT_EQ(utf8[0].msg_desc, "特价 购买");
}

// Utf8ToAnsi converts into the charset forced at the moment of the call. Under UTF-8 an invalid
// byte becomes U+FFFD. Under GBK, both an invalid byte and a character with no GBK form become a
// single '?'. An empty input stays empty.
TEST_F(FeedParserTest, Utf8ToAnsi) {
    const struct {
        const char* charset;
        const char* input;
        const char* output;
    } cases[] = {
        {"UTF-8", "特价 A", "特价 A"},
        {"UTF-8",
         "a\xff"
         "b",
         "a\xef\xbf\xbd"
         "b"},  // invalid UTF-8 becomes U+FFFD
        {"GBK", "特价 A", "\xcc\xd8\xbc\xdb A"},
        {"GBK", "😀x", "?x"},
        {"GBK",
         "a\xff"
         "b",
         "a?b"},
        {"GBK", "", ""},
    };
    for (const auto& c : cases) {
        ForceNarrowCharset(c.charset);
        EXPECT_EQ(Utf8ToAnsi(c.input), c.output) << c.charset << ' ' << c.input;
    }
}

}  // namespace
