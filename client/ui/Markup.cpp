/*
 * Turns slash-delimited markup ("lead text/attributes/text/attributes/text...") into MarkupBlock
 * values. ReadUntilSlash reads each stretch and undoes the "//" escape, and ParseMarkup alternates
 * attribute sections with texts. ApplyAttributes updates a running MarkupStyle that carries from
 * block to block, while pictures, link and link colours start fresh in each block. Numbers go
 * through ReadMarkupNumber, which takes a sign and decimal or 0x hex digits. A value outside an
 * attribute's range is ignored, not clamped. EscapeSlashes undoes ReadUntilSlash's unescaping, and
 * LinkTarget gives the address a link opens.
 */
#include "Markup.h"

#include <algorithm>

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Only A to Z are lowered, so names match without regard to case only in ASCII.
std::u16string Lower(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return out;
}

// Reads from `pos` up to the next single '/', turning "//" into '/'. Leaves `pos` on that slash
// (or at the end). True when a single slash ended the stretch.
bool ReadUntilSlash(std::u16string_view markup, size_t& pos, std::u16string& out) {
    while (pos < markup.size()) {
        const char16_t c = markup[pos];
        if (c == u'/') {
            // Example: "a//b/c" reads "a/b" and stops on the slash before 'c'. In "///" the first
            // two make '/' and the third ends the stretch.
            if (pos + 1 < markup.size() && markup[pos + 1] == u'/') {
                out.push_back(u'/');
                pos += 2;
                continue;
            }
            return true;
        }
        out.push_back(c);
        ++pos;
    }
    return false;
}

// Colours are 24-bit 0xRRGGBB: negatives and values above 0xFFFFFF give nothing, and the attribute
// is then ignored.
std::optional<uint32_t> ReadColor(std::u16string_view value) {
    const std::optional<long long> n = ReadMarkupNumber(value);
    if (!n || *n < 0 || *n > 0xFFFFFF) return std::nullopt;
    return static_cast<uint32_t>(*n);
}

std::optional<int> ReadInt(std::u16string_view value, long long low, long long high) {
    const std::optional<long long> n = ReadMarkupNumber(value);
    if (!n || *n < low || *n > high) return std::nullopt;
    return static_cast<int>(*n);
}

// Applies one block's attribute section to `style` (carried over) and `block` (its own).
void ApplyAttributes(std::u16string_view attributes, MarkupStyle& style, MarkupBlock& block) {
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    bool resetFont = false;
    size_t start = 0;
    // `<=` makes an empty section run once, as one empty item that is skipped. The last item sets
    // `start` past the end, which ends the loop.
    while (start <= attributes.size()) {
        size_t comma = attributes.find(u',', start);
        if (comma == std::u16string_view::npos) comma = attributes.size();
        const std::u16string_view item = Trim(attributes.substr(start, comma - start));
        start = comma + 1;
        if (item.empty()) continue;
        const size_t eq = item.find(u'=');
        std::u16string name = Lower(Trim(item.substr(0, eq)));
        std::u16string value = eq == std::u16string_view::npos
                                   ? std::u16string()
                                   : std::u16string(Trim(item.substr(eq + 1)));
        // Only a bare "font" resets. "font=x" is kept as a pair but changes nothing.
        if (name == u"font" && eq == std::u16string_view::npos) resetFont = true;
        pairs.emplace_back(std::move(name), std::move(value));
    }
    // "font" starts a fresh font wherever it stands in the section.
    if (resetFont) style = MarkupStyle{};

    // Pairs are applied in written order, so a repeated name keeps its last readable value.
    // Example: "c=0xFF0000,c=0x00FF00" leaves 0x00FF00.
    for (const auto& [name, value] : pairs) {
        if (name == u"font_height") {
            if (auto v = ReadInt(value, 1, 512)) style.fontHeight = *v;
        } else if (name == u"font_bold") {
            if (auto v = ReadMarkupNumber(value)) style.bold = *v != 0;
        } else if (name == u"c") {
            if (auto v = ReadColor(value)) {
                style.color = *v;
                block.colorGiven = true;
            }
        } else if (name == u"line_width") {
            if (auto v = ReadInt(value, 0, 100000)) style.lineWidth = *v;
        } else if (name == u"line_space") {
            if (auto v = ReadInt(value, 0, 1000)) style.lineSpace = *v;
        } else if (name == u"p") {
            // Picture ids must be positive, since 0 means no picture in ParseMarkup's content
            // test.
            if (auto v = ReadInt(value, 1, 0x7FFFFFFF)) block.pictureId = *v;
        } else if (name == u"p4") {
            if (auto v = ReadInt(value, 1, 0x7FFFFFFF)) block.facePictureId = *v;
        } else if (name == u"a") {
            // A bare "a" makes a link with an empty address.
            block.link = true;
            block.address = value;
        } else if (name == u"linkc") {
            if (auto v = ReadColor(value)) block.linkColor = *v;
        } else if (name == u"linkh") {
            if (auto v = ReadColor(value)) block.hoverColor = *v;
        } else if (name == u"linkl") {
            if (auto v = ReadInt(value, 0, 1)) block.underline = *v;
        }
        // Anything else ("font" itself, unknown names) changes nothing.
    }
}

}  // namespace

std::optional<long long> ReadMarkupNumber(std::u16string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    int base = 10;
    // The sign comes before the prefix: "-0x10" gives -16. A bare "0x" stays decimal and fails on
    // 'x'.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // At most 12 digits keeps the value below 16^12, well inside long long.
    if (text.empty() || text.size() > 12) return std::nullopt;
    long long value = 0;
    for (char16_t c : text) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
    }
    return negative ? -value : value;
}

std::vector<MarkupBlock> ParseMarkup(std::u16string_view markup) {
    std::vector<MarkupBlock> blocks;
    MarkupStyle style;
    size_t pos = 0;

    // Text before the first block.
    MarkupBlock lead;
    // The lead block keeps the default MarkupStyle and has no attributes.
    ReadUntilSlash(markup, pos, lead.text);
    if (!lead.text.empty()) blocks.push_back(std::move(lead));

    while (pos < markup.size()) {
        // `pos` is on a single slash here, because ReadUntilSlash stops early only on one.
        ++pos;  // the slash opening the attribute section
        std::u16string attributes;
        if (!ReadUntilSlash(markup, pos, attributes)) break;  // unterminated: dropped
        ++pos;                                                // the slash closing it

        MarkupBlock block;
        ApplyAttributes(attributes, style, block);
        // The style is copied after the attributes are applied, so a block sees its own changes.
        block.style = style;
        ReadUntilSlash(markup, pos, block.text);
        const bool hasContent =
            !block.text.empty() || block.pictureId != 0 || block.facePictureId != 0 || block.link;
        // A block with neither text, pictures nor link is not emitted, but its style changes stay
        // in `style` for later blocks.
        if (hasContent) blocks.push_back(std::move(block));
    }
    return blocks;
}

// Example: "a/b" becomes "a//b", which ReadUntilSlash reads back as "a/b".
std::u16string EscapeSlashes(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + 8);
    for (char16_t c : text) {
        out.push_back(c);
        if (c == u'/') out.push_back(u'/');
    }
    return out;
}

std::u16string LinkTarget(std::u16string_view address) {
    address = Trim(address);
    if (address.empty()) return {};
    if (address.find(u"://") != std::u16string_view::npos) return std::u16string(address);
    return u"http://" + std::u16string(address);
}
