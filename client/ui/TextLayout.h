// Laying out markup blocks into lines of text and pictures with QFontMetrics. Plain logic: UiText
// draws what this produces, tests read it. Threads: user-interface thread (fonts).
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <functional>
#include <string>
#include <vector>

#include "Markup.h"

// One piece on a line: a stretch of text in one style, or a picture.
struct LaidOutRun {
    QRect rect;           // relative to the text's top-left corner
    int baseline = 0;     // text runs: y of the baseline, relative like `rect`
    std::u16string text;  // text runs; empty for pictures
    QFont font;
    uint32_t color = 0;
    int pictureId = 0;       // picture runs
    bool fourFaces = false;  // p4=: one face of four is shown
    int link = -1;           // index into TextLayout::links, -1 outside links
    int line = 0;            // 0-based line number
};

struct LaidOutLink {
    std::u16string address;  // a=: as written; empty for a bare "a"
    bool hasAddress = false;
    uint32_t color = kDefaultLinkColor;
    uint32_t hoverColor = kDefaultLinkColor;
    int underline = -1;  // 0 never, 1 always, -1 while hovered
};

struct TextLayout {
    std::vector<LaidOutRun> runs;
    std::vector<LaidOutLink> links;
    int width = 0;   // widest line
    int height = 0;  // all lines plus the spacing between them
    int lineCount = 0;
};

// Size of picture `id` (one face for `fourFaces`); an empty size for an unknown id.
using PictureSizeFn = std::function<QSize(int id, bool fourFaces)>;

// The font of a style: WenQuanYi Micro Hei (falling back to the system's sans-serif) at
// `fontHeight` pixels.
QFont MarkupFont(const MarkupStyle& style);

// Lays out `blocks`: Chinese wraps between any two characters, Latin text between words (a word
// longer than the line breaks between characters); each piece wraps at the line width of its own
// block; a line is as tall as its tallest piece; '\n' breaks the line.
TextLayout LayOutBlocks(const std::vector<MarkupBlock>& blocks, const PictureSizeFn& pictureSize);
