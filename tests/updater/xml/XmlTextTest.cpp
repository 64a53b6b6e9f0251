/*
 * Table-driven tests for the XML text helpers. They cover charset names mapped to code pages and
 * back to converter names, the encoding a document declares for itself, a loose UTF-8 test on raw
 * bytes, reference decoding and text escaping. Each test loops over its cases with EXPECT_EQ
 * rather than ASSERT, so every case still runs after one fails. Each failure message prints the
 * input that failed.
 */
#include "XmlText.h"

#include <gtest/gtest.h>

#include <string>

#include "NarrowText.h"

namespace {

// Matching ignores letter case for the common spellings, but nothing is trimmed. A trailing space,
// an empty name, an unknown name or an over-long name all give 0. The long names are 99 and 100
// characters, and one of them begins with a valid name padded with spaces.
TEST(CharsetNames, GiveTheirCodePages) {
    const struct {
        std::string name;
        int codePage;
    } cases[] = {
        {"utf-8", 65001},
        {"UTF-8", 65001},
        {"utf8", 65001},
        {"cp65001", 65001},
        {"gbk", 936},
        {"GB2312", 936},
        {"cp936", 936},
        {"Chinese", 936},
        {"gb18030", 54936},
        {"Big5", 950},
        {"Shift_JIS", 932},
        {"windows-1252", 1252},
        {"iso-8859-1", 28591},
        {"Latin1", 28591},
        {"utf-16", 1200},
        {"UTF-16LE", 1200},
        {"utf-16be", 1201},
        {"us-ascii", 20127},
        {"euc-kr", 51949},
        {"koi8-r", 20866},
        {"iso-8859-15", 28605},
        {"UTF-32", 65005},
        {"UTF-32BE", 65005},
        {"utf-32", 12000},
        {"", 0},
        {"klingon", 0},
        {"utf-8 ", 0},
        {std::string(99, 'a'), 0},
        {"utf-8" + std::string(95, ' '), 0},
        {std::string(100, 'U'), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodePageFromCharsetName(c.name), c.codePage) << "name '" << c.name << "'";
    }
}

TEST(CharsetNames, CodePagesConvertThroughIconv) {
    const char* names[] = {"utf-8",  "gb2312",  "gb18030",      "big5",         "shift_jis",
                           "euc-jp", "euc-kr",  "windows-1250", "windows-1258", "iso-8859-2",
                           "koi8-u", "ibm866",  "utf-7",        "utf-16",       "utf-16be",
                           "UTF-32", "tis-620", "macintosh",    "iso-2022-jp",  "us-ascii"};
    // Round trip: name to code page to converter name. CharsetToWide runs on empty input, so the
    // only thing tested is that the converter for that name can be opened.
    for (const char* name : names) {
        const std::string iconvName = IconvNameForCodePage(CodePageFromCharsetName(name));
        std::u16string wide;
        EXPECT_TRUE(CharsetToWide("", iconvName.c_str(), wide)) << name << " -> " << iconvName;
    }
    // Besides the round trip, code page 936 must map to the converter spelled "GBK". The ANSI page
    // and a page with no converter fall back to NarrowCharset().
    EXPECT_EQ(IconvNameForCodePage(936), "GBK");
    EXPECT_EQ(IconvNameForCodePage(kCodePageAnsi), NarrowCharset());
    EXPECT_EQ(IconvNameForCodePage(52936), NarrowCharset());  // HZ: no converter here
}

// An XML declaration counts only at the very first character. Its pseudo-attribute must be named
// exactly "encoding", inside "<?xml" and not "<?xml-stylesheet". Single or double quotes and
// spaces or CRLF around '=' are allowed. An HTML meta counts only inside the head of an html root
// and only when there is no XML declaration. That meta may give the name either as a charset
// attribute or as charset= in its content.
TEST(DeclaredEncoding, FoundInXmlDeclarationOrHtmlMeta) {
    const struct {
        std::u16string text;
        bool found;
        std::string name;
    } cases[] = {
        {u"<?xml version=\"1.0\" encoding=\"GB2312\"?><a/>", true, "GB2312"},
        {u"<?xml version='1.0' encoding='utf-16'?>", true, "utf-16"},
        {u"<?xml version=\"1.0\"\r\n  encoding = \"big5\" ?>", true, "big5"},
        {u"<?xml encoding=\"\"?>", true, ""},
        {u"<?xml version=\"1.0\"?><a encoding=\"gbk\"/>", false, ""},
        {u"<?xml version=\"1.0\" myencoding=\"gbk\"?>", false, ""},
        {u" <?xml version=\"1.0\" encoding=\"gbk\"?>", false, ""},
        {u"<?xml-stylesheet encoding=\"gbk\"?>", false, ""},
        {u"<a>encoding=\"gbk\"</a>", false, ""},
        {u"<html><head><meta charset=\"gbk\"/></head></html>", true, "gbk"},
        {u"<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=big5\">",
         true, "big5"},
        {u"<html><head><meta name=\"x\"></head><body><meta charset=\"gbk\"></body></html>", false,
         ""},
        {u"<config><meta charset=\"gbk\"/></config>", false, ""},
        {u"<?xml version=\"1.0\"?><html><head><meta charset=\"gbk\"/></head></html>", false, ""},
        {u"<?xml version=\"1.0\" encoding=\"\u4e2d\"?>", true, "\x7f"},
    };
    for (const auto& c : cases) {
        // The name starts as "stale", so the expected empty name in the not-found cases proves
        // that the output is cleared, not left alone.
        std::string name = "stale";
        EXPECT_EQ(FindDeclaredEncoding(c.text, name), c.found) << WideToUtf8(c.text);
        EXPECT_EQ(name, c.name) << WideToUtf8(c.text);
    }
}

// Only the lead byte's high bits decide the sequence length. A follow byte merely has to be 0x80
// or above, which is why the GBK pairs pass and a lone 0x80 is accepted.
TEST(Utf8Test, FollowsTheLeadByteBits) {
    const struct {
        std::string bytes;
        bool passes;
    } cases[] = {
        {"", true},
        {"<a>plain ASCII</a>", true},
        {"\xE4\xB8\xAD\xE6\x96\x87", true},  // 中文 in UTF-8
        {"\xF0\x9F\x98\x80", true},          // four bytes
        {"\xD6\xD0\xCE\xC4", true},          // GBK pairs whose bits read as two-byte sequences
        {"\xBC\xDB\xB8\xF1", false},         // GBK 价格: 0xBC has the three bits set
        {"\xD6\x41", false},                 // follow byte below 0x80
        {"abc\xE4\xB8", false},              // cut off by the end
        {"\xF8\x80\x80\x80\x80", false},     // five-byte lead
        {"\x80\x80", true},                  // loose: a lone follow byte opens a pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PassesUtf8Test(c.bytes), c.passes) << testing::PrintToString(c.bytes);
    }
}

// Numeric references accept x or X and hex digits in either case. Values above 0xFFFF come out as
// surrogate pairs. Zero, a surrogate, anything past 0x10FFFF, empty or non-digit bodies, unknown
// names, a space after '&' and a missing ';' are all kept as written. A numeric body of nine
// characters decodes, but one of ten does not. The five XML entities match in any case, while the
// other named entities want their exact case, with the all-caps SIGMA giving the small letter.
TEST(References, DecodedOrKeptAsWritten) {
    const struct {
        std::u16string text;
        std::u16string decoded;
    } cases[] = {
        {u"&#49;.0.3", u"1.0.3"},
        {u"&#x31;&#X32;&#x4e2D;", u"12\u4e2d"},
        {u"&amp;&lt;&gt;&quot;&apos;", u"&<>\"'"},
        {u"&AMP;&Lt;", u"&<"},
        {u"&Sigma;&sigma;&Dagger;&dagger;&SIGMA;", u"\u03a3\u03c3\u2021\u2020\u03c3"},
        {u"&copy;&nbsp;&euro;&hearts;&thetasym;", u"\u00a9\u00a0\u20ac\u2665\u03d1"},
        {u"&#128512;&#x1F600;", u"\U0001F600\U0001F600"},
        {u"&#1114111;", u"\U0010FFFF"},
        {u"&#0;&#x0;&#xD800;&#x110000;&#;&#x;&#12a;", u"&#0;&#x0;&#xD800;&#x110000;&#;&#x;&#12a;"},
        {u"&nosuch;& amp;&amp &;", u"&nosuch;& amp;&amp &;"},
        {u"&#00000049;&#000000049;", u"1&#000000049;"},  // nine characters, then ten
        {u"&\u4e2d;a & b&&amp;", u"&\u4e2d;a & b&&"},
        {u"\u4e2d\u6587 text", u"\u4e2d\u6587 text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeReferences(c.text), c.decoded) << WideToUtf8(c.text);
    }
}

TEST(References, EscapingKeepsQuotes) {
    // Only &, < and > are escaped; both quote marks stay as they are. Decoding the escaped text
    // gives back the original exactly, even text that already looks like a reference.
    EXPECT_EQ(EscapeText(u"a&b<c>d\"e'f\u4e2d"), u"a&amp;b&lt;c&gt;d\"e'f\u4e2d");
    EXPECT_EQ(DecodeReferences(EscapeText(u"&amp;<]]>")), u"&amp;<]]>");
}

}  // namespace
