// Reading markup into blocks: plain logic without Qt, used by UiText and tested on its own.
// Threads: any.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Defaults of a text before any "font" or "c".
inline constexpr int kDefaultFontHeight = 12;
inline constexpr uint32_t kDefaultTextColor = 0x222222;
inline constexpr uint32_t kDefaultLinkColor = 0x1A6FD1;

// What carries over from block to block.
struct MarkupStyle {
    int fontHeight = kDefaultFontHeight;
    bool bold = false;
    uint32_t color = kDefaultTextColor;  // 0xRRGGBB
    int lineWidth = 0;                   // 0: no wrapping
    int lineSpace = 0;

    bool operator==(const MarkupStyle&) const = default;
};

// One "/attributes/text" block with the style in force for it.
struct MarkupBlock {
    MarkupStyle style;
    bool colorGiven = false;  // "c" written in this block (a link then takes it as its colour)
    std::u16string text;      // with "//" already turned into '/'

    int pictureId = 0;                   // p=
    int facePictureId = 0;               // p4=
    bool link = false;                   // a or a=
    std::u16string address;              // a=ADDRESS, as written (unescaped)
    std::optional<uint32_t> linkColor;   // linkc
    std::optional<uint32_t> hoverColor;  // linkh
    std::optional<int> underline;        // linkl: 0 never, 1 always; unset: while hovered

    bool operator==(const MarkupBlock&) const = default;
};

// Splits markup into blocks. Text before the first block forms a block of the default style.
// Never fails: unknown attributes and unreadable values are ignored, an attribute section without
// its closing slash is dropped.
std::vector<MarkupBlock> ParseMarkup(std::u16string_view markup);

// Reads "123", "-4" or "0xFF00aa"; nothing for anything else.
std::optional<long long> ReadMarkupNumber(std::u16string_view text);

// Doubles every '/' so that `text` shows literally inside markup.
std::u16string EscapeSlashes(std::u16string_view text);

// The address a= link opens: as written when it holds "://", else with "http://" in front.
std::u16string LinkTarget(std::u16string_view address);
