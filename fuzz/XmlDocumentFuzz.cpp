// Fuzzes XmlDocument the way the updater uses it. The first input byte chooses the way in:
// bit 0 set: the rest is a file for LoadFile; clear: the rest is UTF-16LE text for
// SetDocumentText. Bit 1 reads files in GBK as the locale's charset; bit 2 saves and reloads.
// Beyond crashes and sanitizer reports it checks what the updater relies on: a replaced child
// reads back as set, the index after replacements answers as a fresh reading of the edited text,
// and a UTF-16 file comes back from a save unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "NarrowText.h"
#include "XmlDocument.h"

namespace {

const std::u16string kNames[] = {u"Version", u"Exe", u"LastVersion", u"a", u"b"};
const std::u16string kTexts[] = {u"1.0.4", u"", u"<&>]]>", u"\u4e2d\U0001F600"};

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

std::filesystem::path ScratchFile(const char* name) {
    return std::filesystem::temp_directory_path() /
           ("pavix-fuzz-" + std::to_string(::getpid()) + "-" + name);
}

void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Every child of every name: read and counted the same way in both documents.
void CheckSameChildren(XmlDocument& edited, XmlDocument& fresh) {
    for (const std::u16string& name : kNames) {
        edited.ResetChild();
        fresh.ResetChild();
        while (fresh.FindChild(name)) {
            Check(edited.FindChild(name), "child lost from the index");
            Check(edited.ChildText() == fresh.ChildText(), "index and text disagree");
        }
        Check(!edited.FindChild(name), "child the text does not hold");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    ForceNarrowCharset(mode & 2 ? "GBK" : "UTF-8");

    static const std::filesystem::path input = ScratchFile("in.xml");
    static const std::filesystem::path output = ScratchFile("out.xml");
    XmlDocument doc;
    if (mode & 1) {
        WriteFile(input, data, size);
        doc.LoadFile(input);
    } else {
        std::u16string text(size / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i) {
            text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
        }
        doc.SetDocumentText(text);
    }
    const bool wellFormed = doc.IsWellFormed();

    for (const std::u16string& name : kNames) {
        doc.ResetChild();
        while (doc.FindChild(name)) doc.ChildText();
    }

    // Replace texts as the updater does, in every document; compare with a fresh reading only
    // where the document was well formed (elsewhere the reading may legitimately differ).
    for (size_t i = 0; i < std::size(kNames); ++i) {
        doc.ResetChild();
        if (!doc.FindChild(kNames[i])) continue;
        if ((mode >> 3) & 1) doc.FindChild(kNames[i]);
        const std::u16string& text = kTexts[(i + (mode >> 4)) % std::size(kTexts)];
        if (doc.SetChildText(text)) Check(doc.ChildText() == text, "text reads back differently");
    }
    if (wellFormed) {
        XmlDocument fresh;
        Check(fresh.SetDocumentText(doc.DocumentText()), "replacement broke the document");
        CheckSameChildren(doc, fresh);
    }

    if (mode & 4) {
        if (doc.SaveFile(output)) {
            XmlDocument reloaded;
            reloaded.LoadFile(output);
            if (doc.Bom() == XmlDocument::ByteOrderMark::Utf16LE ||
                doc.Bom() == XmlDocument::ByteOrderMark::Utf16BE) {
                Check(reloaded.DocumentText() == doc.DocumentText(), "UTF-16 save not lossless");
            }
        }
    }
    return 0;
}
