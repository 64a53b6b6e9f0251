/*
 * Reads a file's bytes, picks their encoding (byte-order mark, declared encoding, leading '<' or
 * UTF-8 test, else the locale's charset), converts them to UTF-16 in m_strDoc and indexes the
 * elements as a vector linked by parent, child and sibling indexes. FindChild moves the m_nChild
 * cursor through the children of the first top-level element. ChildText and SetChildText read or
 * rewrite only that child's content, and SetChildText shifts stored offsets instead of indexing
 * again. SaveFile encodes the text back and replaces the file through a temporary sibling. Every
 * load ends in Index, which resets all positions.
 */
#include "XmlDocument.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <unordered_map>

#include "NarrowText.h"
#include "XmlText.h"

namespace {

namespace fs = std::filesystem;

// Deleter for FileHandle: closes the stream when the handle goes out of scope, so each early
// return below still closes its file.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The loader looks for a declared encoding in this many bytes at the start of a file.
constexpr size_t kHeadBytes = 1024;

// Reads in 64 KiB chunks until fread returns 0. True only when the file opened and no read error
// was flagged, so reaching end of file counts as success. `bytes` is cleared only after the open
// succeeds, so on a failed open the caller's string is untouched.
bool ReadWholeFile(const fs::path& path, std::string& bytes) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    bytes.clear();
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
    return !std::ferror(file.get());
}

// Writes all of `bytes` to an open file and closes it; false on any write error.
bool WriteAndClose(FileHandle file, const std::string& bytes, bool sync) {
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // Each step runs even after an earlier one failed: `&& ok` comes last so that a false `ok`
    // cannot skip the flush, the fsync or the close.
    ok = std::fflush(file.get()) == 0 && ok;
    if (sync) ok = ::fsync(::fileno(file.get())) == 0 && ok;
    // The handle is released first so the deleter does not close the stream a second time, and
    // fclose's own result can be checked.
    return std::fclose(file.release()) == 0 && ok;
}

// Replaces a regular file whole: writes a sibling temporary file and renames it over the target,
// so that a failed write leaves the old content. Returns false, with nothing changed, when the
// temporary file cannot be made; `failed` then tells whether it was made but could not be put in
// place.
bool ReplaceThroughTemporary(const fs::path& target, const std::string& bytes, bool& failed) {
    failed = false;
    fs::path temporary = target;
    // The temporary sits in the target's own folder, so the rename below only renames within that
    // folder; e.g. config.xml is saved through config.xml.saving.
    temporary += ".saving";
    std::error_code ec;
    fs::remove(temporary, ec);  // left by a save that was cut off
    // The 'x' mode creates exclusively: the open fails when the temporary still exists, for
    // example when the remove above could not delete it.
    FileHandle file(std::fopen(temporary.c_str(), "wbx"));
    if (!file) {
        // Only a folder we may not write sends the save in place; on a full disk writing in place
        // would cut the file short.
        failed = errno != EACCES && errno != EPERM;
        return false;
    }
    // From here on a false return means the temporary was made, so SaveFile reports the failure
    // instead of writing in place.
    failed = true;
    // Read before writing so the new file can take the old one's permission bits; for a missing
    // target exists() is false and the temporary keeps the mode fopen gave it.
    const fs::file_status old = fs::status(target, ec);
    // `sync` is true here so the data reaches the disk before the rename makes it the target; a
    // failed write removes the temporary and leaves the target untouched.
    if (!WriteAndClose(std::move(file), bytes, true)) {
        fs::remove(temporary, ec);
        return false;
    }
    // A failure to copy the permissions is not checked: `ec` is overwritten by the rename that
    // follows.
    if (fs::exists(old)) fs::permissions(temporary, old.permissions(), ec);
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    failed = false;
    return true;
}

// Two bytes per code unit and no mark; surrogate pairs pass through unit by unit. E.g. u'A'
// (0x0041) gives the bytes 41 00 little-endian and 00 41 big-endian.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string out(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        const char lo = static_cast<char>(text[i] & 0xFF);
        const char hi = static_cast<char>(text[i] >> 8);
        out[2 * i] = bigEndian ? hi : lo;
        out[2 * i + 1] = bigEndian ? lo : hi;
    }
    return out;
}

// Converts with the charset's iconv name, else with the locale's charset.
std::u16string BytesToText(std::string_view bytes, const std::string& charset) {
    std::u16string text;
    if (!CharsetToWide(bytes, charset.c_str(), text)) text = NarrowToWide(bytes);
    return text;
}

// The converse of BytesToText: when the named charset cannot convert the text, the locale's narrow
// charset is used for the whole text.
std::string TextToBytes(std::u16string_view text, const std::string& charset) {
    std::string bytes;
    if (!WideToCharset(text, charset.c_str(), bytes)) bytes = WideToNarrow(text);
    return bytes;
}

// Decides whether '<' followed by this unit opens a start tag. ASCII letters, ':' and '_', and
// every unit from 0x7B up qualify, so digits, '-' and '.' never start a name.
bool IsNameStart(char16_t c) {
    return c == u':' || c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           c >= 0x7B;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Where a name ends: at white space, '/', '>', '<', a quote or the end of the text.
size_t NameEnd(std::u16string_view s, size_t i) {
    while (i < s.size() && !IsSpace(s[i]) && s[i] != u'/' && s[i] != u'>' && s[i] != u'<' &&
           s[i] != u'"' && s[i] != u'\'') {
        ++i;
    }
    return i;
}

// Just past `close` from `from`, or npos when it does not follow before `end`.
size_t PastClose(std::u16string_view s, size_t from, size_t end, std::u16string_view close) {
    // Cutting the view at `end` keeps a closing text that begins before `end` but runs past it
    // from matching.
    const size_t at = s.substr(0, end).find(close, from);
    return at == std::u16string_view::npos ? at : at + close.size();
}

// Just past the '>' of a document type declaration that starts at `i`, or npos when it is cut
// off. Quoted texts, the internal subset and its comments may hold '>'.
size_t PastDoctype(std::u16string_view s, size_t i) {
    size_t depth = 0;
    // Starts after the "<!". Only '[' and ']' change the depth. E.g. in <!DOCTYPE a [<!ENTITY b
    // '>'>]> the quoted '>' is skipped by the find, the entity's '>' is at depth 1 and ignored,
    // and the last '>' at depth 0 ends the declaration.
    for (size_t j = i + 2; j < s.size(); ++j) {
        const char16_t c = s[j];
        if (c == u'"' || c == u'\'') {
            j = s.find(c, j + 1);
            if (j == std::u16string_view::npos) return j;
        } else if (depth > 0 && s.substr(j, 4) == u"<!--") {
            j = s.find(u"-->", j + 4);
            if (j == std::u16string_view::npos) return j;
            // `j` was at the first '-' of "-->"; after this and the loop's ++j the scan resumes
            // past the '>'.
            j += 2;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            if (depth > 0) --depth;
        } else if (c == u'>' && depth == 0) {
            return j + 1;
        }
    }
    return std::u16string_view::npos;
}

}  // namespace

// Appends one line. The mutable m_strDiagnostic lets const members such as SaveFile record
// failures too.
void XmlDocument::Note(const std::string& finding) const {
    m_strDiagnostic += finding;
    m_strDiagnostic += '\n';
}

bool XmlDocument::LoadFile(const std::filesystem::path& path) {
    m_strDoc.clear();
    m_strDiagnostic.clear();
    m_bom = ByteOrderMark::None;
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        Note("cannot read " + path.string());
        // Indexing the empty text still clears the element index and positions, and notes that no
        // top-level element was found.
        Index();
        return false;
    }
    const std::string_view all(bytes);
    // The UTF-8 mark is checked first because its three bytes do not overlap the two-byte UTF-16
    // marks.
    if (all.substr(0, 3) == "\xEF\xBB\xBF") {
        m_bom = ByteOrderMark::Utf8;
    } else if (all.substr(0, 2) == "\xFF\xFE") {
        m_bom = ByteOrderMark::Utf16LE;
    } else if (all.substr(0, 2) == "\xFE\xFF") {
        m_bom = ByteOrderMark::Utf16BE;
    }

    if (m_bom == ByteOrderMark::Utf16LE || m_bom == ByteOrderMark::Utf16BE) {
        const bool bigEndian = m_bom == ByteOrderMark::Utf16BE;
        if (bytes.size() % 2 != 0) Note("odd last byte of a UTF-16 file dropped");
        m_strDoc.reserve(bytes.size() / 2);
        // Starts at 2 to skip the mark and stops before a lone last byte. E.g. FF FE 41 00 gives
        // the single unit 0x0041 little-endian.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto first = static_cast<unsigned char>(bytes[i]);
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            const char16_t unit = bigEndian ? static_cast<char16_t>(first << 8 | second)
                                            : static_cast<char16_t>(second << 8 | first);
            // A zero unit is dropped here just as zero bytes are dropped in the byte-wise branch
            // below.
            if (unit != 0) m_strDoc.push_back(unit);
        }
        return Index();
    }

    // Only the UTF-8 mark is skipped here; the UTF-16 branches have already returned.
    const size_t skip = m_bom == ByteOrderMark::Utf8 ? 3 : 0;
    std::string body;
    body.reserve(bytes.size() - skip);
    for (size_t i = skip; i < bytes.size(); ++i) {
        if (bytes[i] != '\0') body.push_back(bytes[i]);
    }

    int codePage = kCodePageUtf8;
    if (m_bom == ByteOrderMark::None) {
        std::string head;
        // The head is taken from the raw bytes with zero bytes dropped, so a declaration in a
        // UTF-16 file without a mark reads as ASCII. Utf8ToWide turns it into the UTF-16 that
        // FindDeclaredEncoding searches.
        for (size_t i = 0; i < std::min(bytes.size(), kHeadBytes); ++i) {
            if (bytes[i] != '\0') head.push_back(bytes[i]);
        }
        std::string declared;
        if (FindDeclaredEncoding(Utf8ToWide(head), declared)) {
            codePage = CodePageFromCharsetName(declared);
            Note("declared encoding " + declared);
            // A file without a mark is read byte by byte with its zero bytes dropped: what is
            // left of a UTF-16 or UTF-32 text is its ASCII, which UTF-8 reads.
            if (codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE ||
                codePage == kCodePageUtf32LE || codePage == kCodePageUtf32BE ||
                codePage == kCodePageUtf32) {
                Note("no byte-order mark: read as UTF-8");
                codePage = kCodePageUtf8;
            }
        } else if (!bytes.empty() && bytes[0] == '<') {
            codePage = kCodePageUtf8;
        } else if (PassesUtf8Test(body)) {
            codePage = kCodePageUtf8;
        } else {
            codePage = kCodePageAnsi;
            Note("not UTF-8: read in the locale's charset");
        }
    }
    // The conversion uses the body, not the head, so the whole file is read in the chosen code
    // page. A code page without an iconv name in the converter table gets the locale's charset.
    m_strDoc = BytesToText(body, IconvNameForCodePage(codePage));
    return Index();
}

bool XmlDocument::SetDocumentText(std::u16string_view text) {
    m_strDoc.assign(text);
    m_strDiagnostic.clear();
    m_bom = ByteOrderMark::None;
    return Index();
}

// One forward scan of m_strDoc. Text between markup is skipped, comments, CDATA, processing
// instructions and doctypes are jumped over, start tags are linked into sibling lists and pushed
// onto `open`, and end tags unwind `open` to the nearest element of the same name. Each problem is
// noted and the scan goes on where it can, so a document that is not well formed still gets an
// index.
bool XmlDocument::Index() {
    m_elements.clear();
    m_nFirstTop = m_nCurrent = m_nChild = kNone;
    bool ok = true;
    const std::u16string_view s(m_strDoc);
    const size_t n = s.size();
    std::vector<size_t> open;                                   // elements without end tag yet
    // The keys are views into m_strDoc, which is not changed during indexing. The counts let an
    // end tag tell, without walking the stack, whether any open element carries its name.
    std::unordered_map<std::u16string_view, size_t> openNames;  // how many of each name are open
    size_t lastTop = kNone;
    size_t topCount = 0;
    // Positions in the notes are offsets in UTF-16 units into m_strDoc.
    auto fail = [&](const std::string& what, size_t at) {
        ok = false;
        Note(what + " at " + std::to_string(at));
    };
    auto name = [&](size_t e) {
        return s.substr(m_elements[e].nStart + 1, m_elements[e].nNameLength);
    };
    // Ends an open element at `end`, with an end tag of `endTagLength` (0: none).
    auto close = [&](size_t e, size_t end, size_t endTagLength) {
        Element& el = m_elements[e];
        el.nLength = end - el.nStart;
        el.nEndTagLength = endTagLength;
        el.bClosed = endTagLength > 0;
        // The entry is erased when its count reaches zero, so finding a name in openNames means an
        // element of that name is still open.
        if (--openNames[name(e)] == 0) openNames.erase(name(e));
    };

    size_t i = 0;
    while (i < n) {
        if (s[i] != u'<') {
            i = s.find(u'<', i);
            if (i == std::u16string_view::npos) break;
            continue;
        }
        // A '<' as the last unit cannot open anything.
        if (i + 1 >= n) {
            fail("'<' at the end", i);
            break;
        }
        const char16_t c = s[i + 1];
        if (c == u'!' || c == u'?') {
            size_t past;
            // Checked in this order because "<!--" and "<![CDATA[" also begin with '<!'. Any other
            // '<!' is taken as a doctype, and '<?' as a processing instruction, the XML
            // declaration included.
            if (s.substr(i, 4) == u"<!--") {
                past = PastClose(s, i + 4, n, u"-->");
            } else if (s.substr(i, 9) == u"<![CDATA[") {
                past = PastClose(s, i + 9, n, u"]]>");
            } else if (c == u'?') {
                past = PastClose(s, i + 2, n, u"?>");
            } else {
                past = PastDoctype(s, i);
            }
            if (past == std::u16string_view::npos) {
                fail("markup cut off", i);
                break;
            }
            i = past;
        } else if (c == u'/') {
            const size_t nameEnd = NameEnd(s, i + 2);
            const std::u16string_view endName = s.substr(i + 2, nameEnd - i - 2);
            size_t j = nameEnd;
            while (j < n && IsSpace(s[j])) ++j;
            size_t tagEnd;
            if (j < n && s[j] == u'>') {
                tagEnd = j + 1;
            } else {
                // The scan goes on to the next '>' or '<'. E.g. "</a b>" is consumed through its
                // '>', while "</a<b>" stops at the '<' so that "<b>" is read as a start tag in the
                // next round.
                fail("malformed end tag", i);
                while (j < n && s[j] != u'>' && s[j] != u'<') ++j;
                tagEnd = j < n && s[j] == u'>' ? j + 1 : j;
            }
            // openNames holds the name only when an element of that name is on `open`, so the
            // unwinding loop below finds it before the stack runs empty.
            const auto found = openNames.find(endName);
            if (found == openNames.end()) {
                fail("end tag without start tag", i);
            } else {
                // Elements opened after the matching one have no end tag: they end here.
                while (name(open.back()) != endName) {
                    fail("start tag without end tag", m_elements[open.back()].nStart);
                    // Such an element ends at the '<' of this end tag, so its length covers no end
                    // tag. E.g. in "<a><b></a>", b ends where "</a>" starts and a ends after it.
                    close(open.back(), i, 0);
                    open.pop_back();
                }
                close(open.back(), tagEnd, tagEnd - i);
                open.pop_back();
            }
            i = tagEnd;
        } else if (IsNameStart(c)) {
            const size_t nameEnd = NameEnd(s, i + 1);
            size_t j = nameEnd;
            bool complete = false;
            // Looks for the tag's '>' and skips quoted attribute values, which may hold '>'. A '<'
            // outside quotes means the tag was cut off.
            while (j < n) {
                if (s[j] == u'>') {
                    complete = true;
                    break;
                }
                if (s[j] == u'<') break;
                if (s[j] == u'"' || s[j] == u'\'') {
                    j = s.find(s[j], j + 1);
                    // With no closing quote, `j` becomes n and the ++ below takes it to n+1; the
                    // clamp after the loop brings it back to n.
                    if (j == std::u16string_view::npos) j = n;
                }
                ++j;
            }
            if (j > n) j = n;
            // The '>' belongs to the start tag only when it was found.
            const size_t tagEnd = complete ? j + 1 : j;
            if (!complete) fail("start tag cut off", i);
            Element el;
            el.nStart = i;
            el.nStartTagLength = tagEnd - i;
            el.nNameLength = nameEnd - i - 1;
            // An empty-element tag has '/' just before its '>', e.g. <a x='1'/>; a cut-off tag is
            // never one.
            el.bEmptyTag = complete && s[j - 1] == u'/';
            // The parent is the innermost element still open.
            el.nParent = open.empty() ? kNone : open.back();
            const size_t index = m_elements.size();
            // Top-level elements form their own sibling chain, headed by m_nFirstTop with
            // `lastTop` as its tail.
            if (el.nParent == kNone) {
                ++topCount;
                el.nPrev = lastTop;
                if (lastTop == kNone) {
                    m_nFirstTop = index;
                } else {
                    m_elements[lastTop].nNext = index;
                }
                lastTop = index;
            } else {
                // The reference is used only before the push_back below, which may reallocate
                // m_elements. New children are appended through nLastChild, so each link costs
                // constant time.
                Element& parent = m_elements[el.nParent];
                el.nPrev = parent.nLastChild;
                if (parent.nLastChild == kNone) {
                    parent.nFirstChild = index;
                } else {
                    m_elements[parent.nLastChild].nNext = index;
                }
                parent.nLastChild = index;
            }
            // An empty-element tag is complete at once and is never pushed onto `open`.
            if (el.bEmptyTag) {
                el.nLength = el.nStartTagLength;
                el.bClosed = true;
            }
            m_elements.push_back(el);
            if (!el.bEmptyTag) {
                open.push_back(index);
                ++openNames[name(index)];
            }
            i = tagEnd;
        } else {
            fail("'<' that opens no markup", i);
            ++i;
        }
    }
    // At the end of the text every element still open ends at n with no end tag, so bClosed stays
    // false and SetChildText refuses it.
    while (!open.empty()) {
        fail("start tag without end tag", m_elements[open.back()].nStart);
        close(open.back(), n, 0);
        open.pop_back();
    }
    if (topCount == 0) fail("no top-level element", n);
    if (topCount > 1) fail("more than one top-level element", m_elements[m_nFirstTop].nNext);
    m_bWellFormed = ok;
    return ok;
}

bool XmlDocument::FindChild(std::u16string_view name) {
    if (m_nCurrent == kNone) {
        if (m_nFirstTop == kNone) return false;
        m_nCurrent = m_nFirstTop;
    }
    // The search resumes after the current child, so repeated calls with one name step through
    // same-named siblings in order. E.g. with children <x/><y/><x/>, two calls FindChild(u"x")
    // find the first and then the third.
    size_t e = m_nChild != kNone ? m_elements[m_nChild].nNext : m_elements[m_nCurrent].nFirstChild;
    for (; e != kNone; e = m_elements[e].nNext) {
        const Element& el = m_elements[e];
        // The name is compared unit by unit over its whole length, so case matters and a prefix
        // does not match.
        if (std::u16string_view(m_strDoc).substr(el.nStart + 1, el.nNameLength) == name) {
            m_nChild = e;
            return true;
        }
    }
    return false;
}

void XmlDocument::ResetChild() { m_nChild = kNone; }

std::u16string XmlDocument::ChildText() const {
    if (m_nChild == kNone) return {};
    const Element& el = m_elements[m_nChild];
    if (el.bEmptyTag || el.nFirstChild != kNone) return {};
    const std::u16string_view s(m_strDoc);
    // The content ends where the end tag begins, or at the element's end when it has none
    // (nEndTagLength is 0).
    const size_t end = el.nStart + el.nLength - el.nEndTagLength;
    std::u16string text;
    size_t i = el.nStart + el.nStartTagLength;
    while (i < end) {
        if (s[i] != u'<') {
            // The search for the next '<' is bounded by the content's end, so the end tag is never
            // read as content.
            size_t next = s.substr(0, end).find(u'<', i);
            if (next == std::u16string_view::npos) next = end;
            // Each run of character data is decoded on its own, so a reference can never span
            // markup.
            text += DecodeReferences(s.substr(i, next - i));
            i = next;
            continue;
        }
        size_t past;
        if (s.substr(i, 9) == u"<![CDATA[") {
            past = PastClose(s, i + 9, end, u"]]>");
            // An unterminated CDATA section runs to the content's end. Otherwise the "]]>" is left
            // out; e.g. "<![CDATA[a<b]]>" adds "a<b".
            const size_t stop = past == std::u16string_view::npos ? end : past - 3;
            text += s.substr(i + 9, stop - i - 9);
        } else if (s.substr(i, 4) == u"<!--") {
            past = PastClose(s, i + 4, end, u"-->");
        } else if (s.substr(i, 2) == u"<?") {
            past = PastClose(s, i + 2, end, u"?>");
        } else if (i + 1 < end && (s[i + 1] == u'!' || s[i + 1] == u'/')) {
            // Stray "</" or "<!" markup is skipped through its next '>'.
            past = PastClose(s, i + 2, end, u">");  // stray markup in a document not well formed
        } else {
            text += u'<';  // a '<' that opens nothing is character data
            ++i;
            continue;
        }
        // Markup without its closing text consumes the rest of the content.
        i = past == std::u16string_view::npos ? end : past;
    }
    return text;
}

bool XmlDocument::SetChildText(std::u16string_view text) {
    if (m_nChild == kNone) return false;
    Element& el = m_elements[m_nChild];
    // A child with child elements would be moved inside the replaced range and its stored offsets
    // would no longer match, so such a child is refused.
    if (el.nFirstChild != kNone || !el.bClosed) return false;
    const std::u16string escaped = EscapeText(text);
    size_t at;
    size_t oldLength;
    std::u16string replacement;
    if (el.bEmptyTag) {
        // "<name .../>" becomes "<name ...>text</name>"; every '/' before the '>' goes, so that
        // the start tag cannot read as an empty-element tag again.
        at = el.nStart + el.nStartTagLength - 2;
        while (at > el.nStart + 1 + el.nNameLength && m_strDoc[at - 1] == u'/') --at;
        // E.g. "<v/>" at offset 10: `at` is 12, the first '/', so the "/>" (length 2) is replaced
        // by ">text</v>". The start tag becomes "<v>" (length 3) and the end tag "</v>" (length
        // 4).
        oldLength = el.nStart + el.nStartTagLength - at;
        // The view into m_strDoc is copied into `replacement` before the replace below, which may
        // reallocate the string.
        const std::u16string_view name =
            std::u16string_view(m_strDoc).substr(el.nStart + 1, el.nNameLength);
        replacement = u">" + escaped + u"</";
        replacement += name;
        replacement += u'>';
        el.bEmptyTag = false;
        el.nStartTagLength = at + 1 - el.nStart;
        el.nEndTagLength = el.nNameLength + 3;
    } else {
        at = el.nStart + el.nStartTagLength;
        // Only the content between the tags is replaced; e.g. "<v>old</v>" has length 10, a start
        // tag of 3 and an end tag of 4, so 3 units are replaced.
        oldLength = el.nLength - el.nStartTagLength - el.nEndTagLength;
        replacement = escaped;
    }
    m_strDoc.replace(at, oldLength, replacement);
    const ptrdiff_t delta =
        static_cast<ptrdiff_t>(replacement.size()) - static_cast<ptrdiff_t>(oldLength);
    // The child has no elements inside: everything that starts after it moves, and it and its
    // ancestors grow.
    const size_t childStart = el.nStart;
    // Adding a negative delta to a size_t wraps modulo its range, which gives the right smaller
    // offset. Elements before the child keep their offsets; its ancestors start before it and only
    // grow.
    for (Element& other : m_elements) {
        if (other.nStart > childStart) other.nStart += delta;
    }
    // The walk covers the child itself and then each ancestor up to a top-level element.
    for (size_t e = m_nChild; e != kNone; e = m_elements[e].nParent) {
        m_elements[e].nLength += delta;
    }
    return true;
}

bool XmlDocument::SaveFile(const std::filesystem::path& path) const {
    std::string bytes;
    switch (m_bom) {
        case ByteOrderMark::Utf8:
            // The UTF-8 mark is written back and the text encoded as UTF-8, whatever encoding the
            // document declares.
            bytes = "\xEF\xBB\xBF" + TextToBytes(m_strDoc, "UTF-8");
            break;
        case ByteOrderMark::Utf16LE:
            bytes = "\xFF\xFE" + Utf16Bytes(m_strDoc, false);
            break;
        case ByteOrderMark::Utf16BE:
            bytes = "\xFE\xFF" + Utf16Bytes(m_strDoc, true);
            break;
        case ByteOrderMark::None: {
            std::string declared;
            int codePage = kCodePageUtf8;
            // The declaration is searched in the first kHeadBytes UTF-16 units, which serve here
            // as the head LoadFile searched in bytes.
            if (FindDeclaredEncoding(std::u16string_view(m_strDoc).substr(0, kHeadBytes),
                                     declared)) {
                codePage = CodePageFromCharsetName(declared);
            }
            // A declared UTF-16 without a mark is written as bare UTF-16 code units, without a
            // mark.
            if (codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE) {
                bytes = Utf16Bytes(m_strDoc, codePage == kCodePageUtf16BE);
            } else {
                bytes = TextToBytes(m_strDoc, IconvNameForCodePage(codePage));
            }
            break;
        }
    }

    std::error_code ec;
    fs::path target = path;
    // A symbolic link is resolved so that the temporary and the rename replace the file it points
    // to rather than the link itself. When it cannot be resolved, the link's own path is used.
    if (fs::is_symlink(path, ec)) {
        const fs::path resolved = fs::canonical(path, ec);
        if (!ec) target = resolved;
    }
    const fs::file_status status = fs::status(target, ec);
    if (fs::is_regular_file(status)) {
        // A file we may not write stays as it is, although the folder would let us replace it.
        if (!FileHandle(std::fopen(target.c_str(), "ab"))) {
            Note("cannot write " + target.string());
            return false;
        }
    }
    // A missing or regular target goes through a temporary file; any other kind of target is
    // written in place.
    if (!fs::exists(status) || fs::is_regular_file(status)) {
        bool failed = false;
        if (ReplaceThroughTemporary(target, bytes, failed)) return true;
        // `failed` false with a false result means the temporary could not be created for lack of
        // permission; only then does the save go on to write in place.
        if (failed) {
            Note("cannot write " + target.string());
            return false;
        }
    }
    // No temporary file beside it (a folder we may not write, or not a regular file): write in
    // place.
    FileHandle file(std::fopen(target.c_str(), "wb"));
    // In place there is no fsync, since no rename waits for the data.
    if (!file || !WriteAndClose(std::move(file), bytes, false)) {
        Note("cannot write " + target.string());
        return false;
    }
    return true;
}
