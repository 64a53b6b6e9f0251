/*
 * Tests XmlDocument as the updater uses it on config.xml and record.xml. Loading picks an encoding
 * from a byte order mark, a declaration, the first byte, a UTF-8 test or the locale's charset, and
 * saving writes that encoding back. A cursor over the root's direct children drives reading and
 * replacing: ResetChild starts over, FindChild moves forward by exact name, and ChildText and
 * SetChildText act on the child found. Edits must change only that child's content, keep the rest
 * of the text byte for byte and leave the index agreeing with a fresh parse.
 */
#include "XmlDocument.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "NarrowText.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string Utf16LeOfAscii(const std::string& ascii) {
    std::string out;
    // Puts a zero byte after each character, which is its UTF-16LE form only for ASCII: "<c"
    // becomes '<', 0, 'c', 0.
    for (char c : ascii) out += {c, '\0'};
    return out;
}

std::string Fixture(const std::string& name) { return ReadFileBytes(FixturePath("xml/" + name)); }

// What the updater does after an install: Version becomes the new version, LastVersion the old.
void RecordInstall(XmlDocument& doc) {
    // Reset before each search because FindChild only moves forward from the current child, and
    // Version may come before LastVersion in the file.
    doc.ResetChild();
    ASSERT_TRUE(doc.FindChild(u"LastVersion"));
    ASSERT_TRUE(doc.SetChildText(u"1.0.3"));
    doc.ResetChild();
    ASSERT_TRUE(doc.FindChild(u"Version"));
    ASSERT_TRUE(doc.SetChildText(u"1.0.4"));
}

std::u16string ChildTextOf(XmlDocument& doc, std::u16string_view name) {
    doc.ResetChild();
    // "(missing)" tells an absent child apart from one whose text is empty.
    return doc.FindChild(name) ? doc.ChildText() : u"(missing)";
}

// config.xml files in each encoding: loaded, edited as after an install, saved, and compared byte
// for byte with the file they must become.
TEST(XmlDocumentConfig, SavedInTheEncodingItWasReadWith) {
    const struct {
        const char* file;
        XmlDocument::ByteOrderMark bom;
    } cases[] = {
        {"config-utf8-bom", XmlDocument::ByteOrderMark::Utf8},
        {"config-utf16le-bom", XmlDocument::ByteOrderMark::Utf16LE},
        {"config-utf16be-bom", XmlDocument::ByteOrderMark::Utf16BE},
        {"config-gb2312", XmlDocument::ByteOrderMark::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const fs::path path = dir / "config.xml";
        // Each case works on a copy in its own folder, so saving never touches the fixture.
        WriteFileBytes(path, Fixture(std::string(c.file) + ".xml"));

        XmlDocument doc;
        ASSERT_TRUE(doc.LoadFile(path)) << doc.Diagnostic();
        EXPECT_EQ(doc.Bom(), c.bom);
        EXPECT_EQ(ChildTextOf(doc, u"Version"), u"1.0.3");
        EXPECT_EQ(ChildTextOf(doc, u"Exe"), u"pavix");
        EXPECT_EQ(ChildTextOf(doc, u"LastVersion"), u"");
        RecordInstall(doc);
        if (c.bom == XmlDocument::ByteOrderMark::None) {
            // Read through code page 936, written back in it; what GBK cannot hold becomes '?'.
            EXPECT_EQ(ChildTextOf(doc, u"\u8bf4\u660e"), u"\u81ea\u52a8\u66f4\u65b0");
            // ChildTextOf left that child current, so this replaces its text.
            ASSERT_TRUE(doc.SetChildText(u"\u65b0\u7248\u672c\U0001F600"));
        }
        ASSERT_TRUE(doc.SaveFile(path));
        // The .saved.xml fixture holds the exact bytes expected, mark and encoding included.
        EXPECT_EQ(ReadFileBytes(path), Fixture(std::string(c.file) + ".saved.xml"));

        XmlDocument again;
        ASSERT_TRUE(again.LoadFile(path)) << again.Diagnostic();
        EXPECT_EQ(ChildTextOf(again, u"Version"), u"1.0.4");
        EXPECT_EQ(ChildTextOf(again, u"LastVersion"), u"1.0.3");
        // Saving leaves no config.xml.saving file behind.
        EXPECT_FALSE(fs::exists(dir / "config.xml.saving"));
    }
}

// Documents loaded from files in other ways, read and (when they load) saved back unchanged.
TEST(XmlDocumentConfig, EncodingsWithoutAMark) {
    const std::string gbkBody =
        "<c><V>\xBC\xDB\xB8\xF1</V></c>";  // 价格 in GBK: not UTF-8, so the locale's charset
    const struct {
        const char* what;
        std::string bytes;
        const char* locale;
        std::u16string version;
    } cases[] = {
        {"UTF-8 declared, Chinese comment",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- \xE9\x85\x8D\xE7\xBD\xAE -->\n"
         "<c><V>\xE4\xB8\xAD</V></c>\n",
         "UTF-8", u"\u4e2d"},
        {"no declaration, starts with '<': UTF-8", "<c><V>\xE4\xB8\xAD</V></c>", "GBK", u"\u4e2d"},
        {"no declaration, passes the UTF-8 test", "\n<c><V>\xE4\xB8\xAD</V></c>", "GBK", u"\u4e2d"},
        {"unknown declared charset: locale",
         "<?xml version=\"1.0\" encoding=\"x-nosuch\"?>" + gbkBody, "GBK", u"\u4ef7\u683c"},
        {"big5 declared", "<?xml version=\"1.0\" encoding=\"big5\"?><c><V>\xA4\xA4</V></c>",
         "UTF-8", u"\u4e2d"},
        {"HTML meta charset",
         "<html><head><meta charset=\"gbk\"/></head><V>\xBC\xDB\xB8\xF1</V></html>", "UTF-8",
         u"\u4ef7\u683c"},
        {"UTF-16LE without a mark, declared",
         Utf16LeOfAscii("<?xml version='1.0' encoding='utf-16'?><c><V>1</V></c>"), "UTF-8", u"1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets its own locale charset, which matters only when nothing in the bytes
        // decides the encoding.
        ForceNarrowCharset(c.locale);
        TempDir dir;
        WriteFileBytes(dir / "a.xml", c.bytes);
        XmlDocument doc;
        ASSERT_TRUE(doc.LoadFile(dir / "a.xml")) << doc.Diagnostic();
        // None of these has a mark, not even the UTF-16LE case, which is read by its declaration.
        EXPECT_EQ(doc.Bom(), XmlDocument::ByteOrderMark::None);
        EXPECT_TRUE(doc.FindChild(u"V"));
        EXPECT_EQ(doc.ChildText(), c.version);
        ASSERT_TRUE(doc.SaveFile(dir / "b.xml"));
        // Saved back in the encoding it was read with, every case must come out identical to its
        // input.
        EXPECT_EQ(ReadFileBytes(dir / "b.xml"), c.bytes);
    }
    // Back to the default so the last case's charset does not reach later tests.
    ForceNarrowCharset("");
}

// Without a mark or a declaration, a file that starts with '<' is UTF-8 whatever its bytes; only
// one that does not is tested and may fall back to the locale's charset.
TEST(XmlDocumentConfig, FirstByteDecidesBeforeTheUtf8Test) {
    const struct {
        std::string bytes;
        std::u16string version;
    } cases[] = {
        {"<c><V>caf\xE9</V></c>", u"caf\uFFFD"},
        {"\n<c><V>caf\xE9</V></c>", u"caf\u00E9"},
    };
    ForceNarrowCharset("ISO-8859-1");
    for (const auto& c : cases) {
        TempDir dir;
        WriteFileBytes(dir / "a.xml", c.bytes);
        XmlDocument doc;
        ASSERT_TRUE(doc.LoadFile(dir / "a.xml")) << c.bytes;
        EXPECT_EQ(ChildTextOf(doc, u"V"), c.version) << c.bytes;
    }
    ForceNarrowCharset("");
}

// Not UTF-8 and nothing declared: read in the locale's charset, written back as UTF-8.
TEST(XmlDocumentConfig, WithoutDeclarationSavedAsUtf8) {
    TempDir dir;
    ForceNarrowCharset("GBK");
    WriteFileBytes(dir / "a.xml", "\r\n<c><V>\xBC\xDB</V></c>");
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(dir / "a.xml"));
    // The charset is reset before saving, so the UTF-8 output does not depend on the locale at
    // save time.
    ForceNarrowCharset("");
    ASSERT_TRUE(doc.SaveFile(dir / "a.xml"));
    EXPECT_EQ(ReadFileBytes(dir / "a.xml"), "\r\n<c><V>\xE4\xBB\xB7</V></c>");
}

TEST(XmlDocumentConfig, ZeroBytesAreDropped) {
    TempDir dir;
    // The length 22 is given because the string holds three zero bytes, and the first would
    // otherwise end it.
    WriteFileBytes(dir / "a.xml", std::string("<c>\0<V>1\0.0.3</V></c>\0", 22));
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(dir / "a.xml"));
    EXPECT_EQ(ChildTextOf(doc, u"V"), u"1.0.3");
    EXPECT_EQ(doc.DocumentText(), u"<c><V>1.0.3</V></c>");

    // 12 bytes: the UTF-16LE mark, then <, c, a zero code unit, / and >; the zero unit is dropped
    // as well.
    WriteFileBytes(dir / "b.xml", std::string("\xFF\xFE<\0c\0\0\0/\0>\0", 12));
    ASSERT_TRUE(doc.LoadFile(dir / "b.xml"));
    EXPECT_EQ(doc.DocumentText(), u"<c/>");
}

// The children the updater reads, written in the ways a hand-edited config.xml may hold them.
TEST(XmlDocumentChildren, TextAsWritten) {
    const struct {
        const char* what;
        std::u16string doc;
        std::u16string name;
        std::u16string text;
    } cases[] = {
        {"spaces kept", u"<c><Version> 1.0.3\t</Version></c>", u"Version", u" 1.0.3\t"},
        {"reference", u"<c><Version>&#49;.0.3</Version></c>", u"Version", u"1.0.3"},
        {"empty-element tag", u"<c><LastVersion/></c>", u"LastVersion", u""},
        {"empty element", u"<c><LastVersion></LastVersion></c>", u"LastVersion", u""},
        {"first of two", u"<c><V>1</V><V>2</V></c>", u"V", u"1"},
        {"capitals matter", u"<c><version>9</version><Version>1</Version></c>", u"Version", u"1"},
        {"whole name", u"<c><VersionX>9</VersionX><Version>1</Version></c>", u"Version", u"1"},
        {"grandchildren are not children", u"<c><x><V>9</V></x><V>1</V></c>", u"V", u"1"},
        {"CDATA, comment, PI", u"<c><V>1<!-- c -->.<![CDATA[0<&>]]>.&#51;<?pi x?></V></c>", u"V",
         u"1.0<&>.3"},
        {"has child elements", u"<c><V>1<b>2</b></V></c>", u"V", u""},
        {"attributes with '>'", u"<c a='>'><V b=\"<>\">1</V></c>", u"V", u"1"},
        {"root name is free; doctype, comment",
         u"<!DOCTYPE x [<!ENTITY e '>'><!-- ] > -->]><x><V>1</V></x>", u"V", u"1"},
        {"no such child", u"<c><V>1</V></c>", u"Exe", u"(missing)"},
        {"the root is not its own child", u"<V><a/></V>", u"V", u"(missing)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XmlDocument doc;
        EXPECT_TRUE(doc.SetDocumentText(c.doc)) << doc.Diagnostic();
        // Text is the child's direct content with references decoded and CDATA kept, comments and
        // processing instructions skipped; a child holding elements gives empty text.
        EXPECT_EQ(ChildTextOf(doc, c.name), c.text);
    }
}

TEST(XmlDocumentChildren, FindChildGoesOnAfterTheCurrentChild) {
    XmlDocument doc;
    ASSERT_TRUE(doc.SetDocumentText(u"<c><V>1</V><Exe>e</Exe><V>2</V></c>"));
    EXPECT_FALSE(doc.SetChildText(u"x"));  // no current child yet
    EXPECT_EQ(doc.ChildText(), u"");
    ASSERT_TRUE(doc.FindChild(u"V"));
    EXPECT_EQ(doc.ChildText(), u"1");
    // The second search for V starts after the first V and passes over Exe.
    ASSERT_TRUE(doc.FindChild(u"V"));
    EXPECT_EQ(doc.ChildText(), u"2");
    EXPECT_FALSE(doc.FindChild(u"Exe"));  // behind the current child: positions stay
    EXPECT_EQ(doc.ChildText(), u"2");
    // Only ResetChild brings the cursor back to the start, so Exe can be found again.
    doc.ResetChild();
    ASSERT_TRUE(doc.FindChild(u"Exe"));
    EXPECT_EQ(doc.ChildText(), u"e");

    // A new document starts without positions.
    ASSERT_TRUE(doc.SetDocumentText(u"<c/>"));
    EXPECT_EQ(doc.ChildText(), u"");
    EXPECT_FALSE(doc.SetChildText(u"x"));
    // The failed SetChildText left the document untouched.
    EXPECT_EQ(doc.DocumentText(), u"<c/>");
}

// Replacing texts: only the content of the current child changes, and the index follows.
TEST(XmlDocumentChildren, SetChildTextChangesOnlyThatText) {
    const struct {
        const char* what;
        std::u16string doc;
        std::u16string name;
        std::u16string text;
        bool ok;
        std::u16string after;
    } cases[] = {
        {"first of two", u"<c><V>1</V><V>2</V></c>", u"V", u"3", true, u"<c><V>3</V><V>2</V></c>"},
        {"empty-element tag", u"<c>\n <L/>\n</c>", u"L", u"1.0.3", true,
         u"<c>\n <L>1.0.3</L>\n</c>"},
        {"empty-element tag with attributes", u"<c><L a='1' /></c>", u"L", u"x", true,
         u"<c><L a='1' >x</L></c>"},
        {"empty-element tag, empty text", u"<c><L/></c>", u"L", u"", true, u"<c><L></L></c>"},
        {"empty-element tag of two slashes", u"<c><L//></c>", u"L", u"x", true, u"<c><L>x</L></c>"},
        {"emptied", u"<c><L>1.0.3</L><V>2</V></c>", u"L", u"", true, u"<c><L></L><V>2</V></c>"},
        {"escaped", u"<c><E>x</E></c>", u"E", u"a<b>&c\"'", true,
         u"<c><E>a&lt;b&gt;&amp;c\"'</E></c>"},
        {"comments and CDATA in it go", u"<c><V><!--x-->1<![CDATA[2]]></V></c>", u"V", u"3", true,
         u"<c><V>3</V></c>"},
        {"has child elements", u"<c><V>1<b/></V></c>", u"V", u"3", false, u"<c><V>1<b/></V></c>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XmlDocument doc;
        ASSERT_TRUE(doc.SetDocumentText(c.doc));
        ASSERT_TRUE(doc.FindChild(c.name));
        // An empty-element tag becomes a start and end tag, keeping its attributes and the space
        // before the slash; <, > and & are escaped but quotes are not; a child holding elements is
        // refused and left as it was.
        EXPECT_EQ(doc.SetChildText(c.text), c.ok);
        EXPECT_EQ(doc.DocumentText(), c.after);
        if (c.ok) {
            // ChildText gives back the text as set, unescaped.
            EXPECT_EQ(doc.ChildText(), c.text);
        }
    }
}

// After any number of replacements the index must answer as a fresh reading of the edited text.
TEST(XmlDocumentChildren, IndexFollowsEveryReplacement) {
    const std::u16string names[] = {u"A", u"B", u"C", u"D"};
    const std::u16string texts[] = {u"", u"1.0.10", u"<&>", u"x", u"\u4e2d\u6587\U0001F600"};
    XmlDocument doc;
    ASSERT_TRUE(doc.SetDocumentText(
        u"<!-- c --><r>\n<A>a</A><B/><n><A>deep</A></n>\n<C>&amp;</C><D x='1'/><A>2</A></r>\n"));
    // Forty rounds pick names by round % 4 and texts by round % 5, so they meet in changing pairs:
    // round 0 sets the second A to empty, round 3 sets D to x.
    for (int round = 0; round < 40; ++round) {
        const std::u16string& name = names[round % 4];
        doc.ResetChild();
        ASSERT_TRUE(doc.FindChild(name));
        // Only A has two direct children; for B, C and D the second search fails and, as shown
        // above, the first stays current, so its text is replaced.
        if (round % 3 == 0) doc.FindChild(name);  // sometimes the second of that name
        ASSERT_TRUE(doc.SetChildText(texts[round % 5]));

        XmlDocument fresh;
        // The edited text is parsed anew, and each name must give the same children with the same
        // texts in the same order in both documents.
        ASSERT_TRUE(fresh.SetDocumentText(doc.DocumentText())) << fresh.Diagnostic();
        for (const std::u16string& n : names) {
            doc.ResetChild();
            fresh.ResetChild();
            while (fresh.FindChild(n)) {
                ASSERT_TRUE(doc.FindChild(n));
                EXPECT_EQ(doc.ChildText(), fresh.ChildText()) << "round " << round;
            }
            // doc must not hold more children of that name than the fresh parse.
            EXPECT_FALSE(doc.FindChild(n));
        }
    }
}

TEST(XmlDocumentWellFormed, FaultsAreRefused) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"no element", "<?xml version=\"1.0\"?><!-- nothing -->"},
        {"second top-level element", "<config><Version>1</Version></config>\n<config/>"},
        {"unmatched start tag", "<config><Version>1</config>"},
        {"lone end tag", "<config><Version>1</Version></Exe></config>"},
        {"misnested", "<config><a><b></a></b></config>"},
        {"end tag of other capitals", "<config><Version>1</version></config>"},
        {"root not closed", "<config><Version>1</Version>"},
        {"'<' opens nothing", "<config>1 < 2</config>"},
        {"'<' at the end", "<config/><"},
        {"tag cut off", "<config><Version 1</Version></config>"},
        {"comment cut off", "<config/><!-- x"},
        {"CDATA cut off", "<config><![CDATA[x</config>"},
        {"PI cut off", "<config/><?pi"},
        {"quote never closed", "<config a=\"x></config>"},
        {"end tag with junk", "<config></config x>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFileBytes(dir / "config.xml", c.bytes);
        XmlDocument doc;
        EXPECT_FALSE(doc.LoadFile(dir / "config.xml"));
        // A refused load leaves the document marked as not well formed, with a diagnostic.
        EXPECT_FALSE(doc.IsWellFormed());
        EXPECT_FALSE(doc.Diagnostic().empty());
    }
    XmlDocument doc;
    // A file that does not exist fails to load as well.
    EXPECT_FALSE(doc.LoadFile(FixturePath("xml/no-such-file.xml")));
}

// A record.xml body as the updater hands it over: cut at the first zero byte, converted from the
// narrow charset. Whether it is well formed does not matter.
TEST(XmlDocumentRecord, VersionFromTheServersBody) {
    const struct {
        const char* what;
        std::string body;
        std::u16string version;
    } cases[] = {
        {"declaration and one root", Fixture("record.xml"), u"1.0.4"},
        {"UTF-16 mark: cut at its first zero byte", Fixture("record-utf16le-bom.xml"),
         u"(missing)"},
        {"not well formed", "<record><Version>1.0.5</Version><x>", u"1.0.5"},
        {"error page", "<html><body>404 Not Found</body></html>", u"(missing)"},
        {"nothing", "", u"(missing)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XmlDocument doc;
        // SetDocumentText's result is ignored: the case that is not well formed still yields
        // 1.0.5, so children are found even in a refused document.
        doc.SetDocumentText(NarrowToWide(c.body.substr(0, c.body.find('\0'))));
        EXPECT_EQ(ChildTextOf(doc, u"Version"), c.version);
    }
}

TEST(XmlDocumentSave, FailuresAreReported) {
    TempDir dir;
    XmlDocument doc;
    ASSERT_TRUE(doc.SetDocumentText(u"<c/>"));
    // Fails when the parent folder does not exist.
    EXPECT_FALSE(doc.SaveFile(dir / "missing" / "config.xml"));
    fs::create_directory(dir / "folder");
    // A path naming a folder is refused and the folder stays.
    EXPECT_FALSE(doc.SaveFile(dir / "folder"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(doc.SaveFile("/dev/full"));  // every write fails
    }
}

TEST(XmlDocumentSave, ReplacesTheFileAndKeepsItsModeAndLinks) {
    TempDir dir;
    WriteFileBytes(dir / "real.xml", "<c><V>1</V></c>");
    // Mode 0640, which a save that made a new file with default permissions would not reproduce.
    fs::permissions(dir / "real.xml",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.xml", dir / "config.xml");
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(dir / "config.xml"));
    ASSERT_TRUE(doc.FindChild(u"V"));
    ASSERT_TRUE(doc.SetChildText(u"2"));
    // Saving through the link rewrites real.xml, keeps the link a link and keeps the mode.
    ASSERT_TRUE(doc.SaveFile(dir / "config.xml"));
    EXPECT_TRUE(fs::is_symlink(dir / "config.xml"));
    EXPECT_EQ(ReadFileBytes(dir / "real.xml"), "<c><V>2</V></c>");
    EXPECT_EQ(fs::status(dir / "real.xml").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Exactly real.xml and config.xml remain, so the save left nothing beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

}  // namespace
