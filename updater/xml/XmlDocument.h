// XmlDocument: the updater's reader and editor for config.xml and record.xml. It holds the whole
// document text as UTF-16, indexes its elements, and replaces the text of one child element at a
// time; every other character of the document is kept exactly as it was read. No Qt.
//
// One thread uses a document at a time; separate documents may be used on separate threads. No
// operation throws.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class XmlDocument {
public:
    // The byte-order mark the file was read with; it decides how SaveFile writes.
    enum class ByteOrderMark { None, Utf8, Utf16LE, Utf16BE };

    XmlDocument() = default;

    // Reads the file, converts it to UTF-16 and indexes it. The encoding comes from a byte-order
    // mark, else the encoding declared by the document (XML declaration or HTML meta charset),
    // else UTF-8 when the file starts with '<' or passes the UTF-8 test, else the locale's
    // charset. Zero bytes (zero units in UTF-16) are dropped; unconvertible bytes become U+FFFD.
    // True when the file was read and the document is well formed. On false the document keeps
    // whatever was read (nothing when the file could not be read). Positions start cleared.
    bool LoadFile(const std::filesystem::path& path);

    // Replaces the document with `text`, clears the diagnostic text and positions, and indexes
    // it. True when it is well formed; otherwise the index still holds what could be read.
    // No byte-order mark afterwards.
    bool SetDocumentText(std::u16string_view text);

    // Searches the children of the first top-level element (whatever its name), starting after
    // the current child, or at the first child when there is none. Only elements count; names
    // match whole and with the same capitals. True when found: it becomes the current child.
    // False, positions unchanged, when there is no such child or no top-level element.
    bool FindChild(std::u16string_view name);

    // Forgets the current child, so that the next FindChild starts at the first child again.
    void ResetChild();

    // The current child's text: character data with references decoded, joined with the
    // contents of CDATA sections as written; comments and processing instructions skipped;
    // nothing trimmed. Empty when there is no current child, or it is an empty-element tag, or
    // it has child elements.
    std::u16string ChildText() const;

    // Replaces the current child's content with `text`, escaping '&', '<' and '>' (quotes stay).
    // An empty-element tag becomes a start tag and an end tag around the text. Nothing else in
    // the document changes. False, changing nothing, when there is no current child, it has
    // child elements, or it has no end tag (only in a document that is not well formed).
    bool SetChildText(std::u16string_view text);

    // Writes the document: with the byte-order mark it was read with and that mark's encoding;
    // otherwise in the encoding the document declares (UTF-8 without a mark when it declares
    // none). Characters the encoding cannot hold become '?'. An existing regular file is
    // replaced whole through a temporary file beside it, so a failed save leaves it as it was;
    // only where the folder may not be written is the file written in place. False when the file
    // cannot be created or written.
    bool SaveFile(const std::filesystem::path& path) const;

    // The whole document text, as edited.
    const std::u16string& DocumentText() const { return m_strDoc; }
    ByteOrderMark Bom() const { return m_bom; }
    // Whether the last LoadFile / SetDocumentText found the document well formed.
    bool IsWellFormed() const { return m_bWellFormed; }
    // What loading, parsing and saving found, one finding a line (UTF-8). Nothing reads it but
    // people and tests.
    const std::string& Diagnostic() const { return m_strDiagnostic; }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // One element: its place in m_strDoc and its neighbours (indexes into m_elements, kNone for
    // none). The content lies between the start tag and the end tag.
    struct Element {
        size_t nStart = 0;           // the '<' of the start tag
        size_t nLength = 0;          // start tag to end of end tag (or to where it was cut off)
        size_t nStartTagLength = 0;  // "<name ...>" or "<name .../>"
        size_t nEndTagLength = 0;    // "</name>", 0 for an empty-element tag or a missing end tag
        size_t nNameLength = 0;      // the name follows the '<'
        size_t nParent = kNone;
        size_t nFirstChild = kNone;
        size_t nLastChild = kNone;
        size_t nPrev = kNone;
        size_t nNext = kNone;
        bool bEmptyTag = false;  // written as <name/>
        bool bClosed = false;    // has an end tag, or is an empty-element tag
    };
    bool Index();
    void Note(const std::string& finding) const;

    std::u16string m_strDoc;
    std::vector<Element> m_elements;
    size_t m_nFirstTop = kNone;  // first top-level element
    size_t m_nCurrent = kNone;   // element whose children FindChild searches
    size_t m_nChild = kNone;     // current child
    ByteOrderMark m_bom = ByteOrderMark::None;
    bool m_bWellFormed = false;
    mutable std::string m_strDiagnostic;
};
