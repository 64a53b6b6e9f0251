/*
 * Lays out parsed markup blocks into positioned text and picture runs plus a table of links.
 * LayOutBlocks turns each link block's colours into a link entry, then feeds each block's pictures
 * and text to a Builder. The Builder places pieces from left to right and wraps at Unicode
 * line-break opportunities when the style has a line width, breaking too-wide words between
 * grapheme clusters. A line's height is known only once it is complete, so pieces first record
 * just a line index and an x. Finish then sets each line's top and height and turns the pieces
 * into runs centred in their lines. Fonts, metrics and word widths are cached in one global map
 * that lasts until the application object goes.
 */
#include "TextLayout.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

// The ideographic space U+3000 counts as blank too, so it hangs at a line end like a space.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == QChar(0x3000); }

// The font of a style and its metrics, made once: QFont and QFontMetrics go through Qt's font
// cache and its lock each time they are made.
struct FontEntry {
    QFont font;
    QFontMetrics metrics;
    std::unordered_map<QString, int> advances;  // words measured in this font
};

using FontMap = std::map<std::pair<int, bool>, FontEntry>;
// Made on first use in FontOf; qAddPostRoutine deletes it when the application object is
// destroyed.
FontMap* g_pFonts = nullptr;  // lives with the application object: fonts need it

void ForgetFonts() {
    delete g_pFonts;
    g_pFonts = nullptr;
}

FontEntry& FontOf(const MarkupStyle& style) {
    if (!g_pFonts) {
        g_pFonts = new FontMap();
        qAddPostRoutine(ForgetFonts);
    }
    // Only height (at least 1, as MarkupFont uses) and boldness pick the font, so styles that
    // differ only in colour or spacing share an entry. std::map keeps the returned reference valid
    // when other fonts are added later.
    const std::pair<int, bool> key(std::max(1, style.fontHeight), style.bold);
    auto found = g_pFonts->find(key);
    if (found == g_pFonts->end()) {
        const QFont font = MarkupFont(style);
        found = g_pFonts->emplace(key, FontEntry{font, QFontMetrics(font), {}}).first;
    }
    return found->second;
}

// The advance of `word` in the style's font. Laying out thousands of titles measures the same
// characters and words again and again; a word's advance in a font is always the same, and
// looking it up costs far less than shaping it. Bounded so odd texts cannot make it grow.
int AdvanceOf(const MarkupStyle& style, const QString& word) {
    FontEntry& entry = FontOf(style);
    if (const auto found = entry.advances.find(word); found != entry.advances.end()) {
        return found->second;
    }
    // Past 65536 cached words the whole table is dropped, not trimmed one entry at a time.
    if (entry.advances.size() >= 1u << 16) entry.advances.clear();
    const int advance = entry.metrics.horizontalAdvance(word);
    entry.advances.emplace(word, advance);
    return advance;
}

// A piece placed on a line before the line's height is known.
struct Piece {
    int line = 0;
    int x = 0;
    int width = 0;
    QString text;  // empty for pictures
    int blockIndex = 0;
    int pictureId = 0;
    bool fourFaces = false;
    QSize pictureSize;
    int link = -1;
};

struct Line {
    int spaceBefore = 0;  // extra pixels above it (the line spacing of what opened it)
    int ascent = 0;
    int descent = 0;
    int pictureHeight = 0;
    int emptyHeight = 0;  // height of a line with nothing on it
};

class Builder {
public:
    Builder(const std::vector<MarkupBlock>& blocks, TextLayout& out)
        : m_blocks(blocks), m_out(out) {
        // The builder always has a current line, so Current() and m_lines.back() are valid from
        // the start.
        m_lines.push_back(Line{});
    }

    void AddPicture(int blockIndex, int id, bool fourFaces, QSize size, int link) {
        // A picture of zero size is not placed and adds nothing to line height or width.
        if (size.isEmpty()) return;
        const MarkupStyle& style = m_blocks[blockIndex].style;
        // It wraps only when something is already on the line; a picture wider than the line width
        // sits alone on its line and sticks out.
        if (style.lineWidth > 0 && m_x > 0 && m_x + size.width() > style.lineWidth) {
            NewLine(style);
        }
        Piece p;
        p.line = Current();
        p.x = m_x;
        p.width = size.width();
        p.blockIndex = blockIndex;
        p.pictureId = id;
        p.fourFaces = fourFaces;
        p.pictureSize = size;
        p.link = link;
        m_pieces.push_back(p);
        m_lines.back().pictureHeight = std::max(m_lines.back().pictureHeight, size.height());
        m_x += size.width();
    }

    void AddText(int blockIndex, const QString& text, int link) {
        const MarkupStyle& style = m_blocks[blockIndex].style;
        const QFontMetrics& fm = FontOf(style).metrics;
        // Each '\n' ends the line; the line left behind gets at least this font's height. Example:
        // "a\n\nb" gives three lines, the middle one empty but as tall as the font.
        const QStringList paragraphs = text.split(u'\n');
        for (int i = 0; i < paragraphs.size(); ++i) {
            if (i > 0) {
                NoteEmptyHeight(fm);
                NewLine(style);
            }
            QString para = paragraphs[i];
            para.remove(u'\r');
            // A tab becomes a space, so it measures and hangs like one.
            para.replace(u'\t', u' ');
            AddParagraph(blockIndex, para, fm, style, link);
        }
    }

    void Finish() {
        // Only NewLine trims earlier lines, so the last one is trimmed here.
        TrimLineEnd();
        // Heights and baselines per line, then the runs.
        std::vector<int> tops(m_lines.size());
        std::vector<int> heights(m_lines.size());
        int y = 0;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            const Line& line = m_lines[i];
            // The first line gets no space above it.
            if (i > 0) y += line.spaceBefore;
            const int textHeight = line.ascent + line.descent;
            int height = std::max(textHeight, line.pictureHeight);
            // Example: ascent 10, descent 3 and a 20-pixel picture give a height of 20. The text
            // baseline is then top + (20 - 13) / 2 + 10 = top + 13.
            if (height == 0) height = line.emptyHeight;
            tops[i] = y;
            heights[i] = height;
            y += height;
        }
        int width = 0;
        for (Piece& p : m_pieces) {
            // Pieces emptied by trimming trailing blanks are skipped.
            if (p.text.isEmpty() && p.pictureId == 0) continue;
            const Line& line = m_lines[p.line];
            LaidOutRun run;
            run.line = p.line;
            run.link = p.link;
            const MarkupBlock& block = m_blocks[p.blockIndex];
            if (p.pictureId != 0) {
                run.pictureId = p.pictureId;
                run.fourFaces = p.fourFaces;
                run.rect = QRect(p.x, tops[p.line] + (heights[p.line] - p.pictureSize.height()) / 2,
                                 p.width, p.pictureSize.height());
            } else {
                const FontEntry& font = FontOf(block.style);
                run.font = font.font;
                const QFontMetrics& fm = font.metrics;
                // The run is measured once as a whole, since shaping it can give a width other
                // than the sum of its words; only the run's own width changes.
                p.width = fm.horizontalAdvance(p.text);
                const int textHeight = line.ascent + line.descent;
                run.baseline = tops[p.line] + (heights[p.line] - textHeight) / 2 + line.ascent;
                run.rect =
                    QRect(p.x, run.baseline - fm.ascent(), p.width, fm.ascent() + fm.descent());
                run.text = p.text.toStdU16String();
                run.color = block.style.color;
            }
            width = std::max(width, p.x + p.width);
            m_out.runs.push_back(std::move(run));
        }
        m_out.width = width;
        // No pieces and a single line give 0 height and 0 lines. A lone "\n" makes two lines and
        // is measured.
        m_out.height = m_pieces.empty() && m_lines.size() == 1 ? 0 : y;
        m_out.lineCount =
            m_pieces.empty() && m_lines.size() == 1 ? 0 : static_cast<int>(m_lines.size());
    }

private:
    int Current() const { return static_cast<int>(m_lines.size()) - 1; }

    void NoteEmptyHeight(const QFontMetrics& fm) {
        Line& line = m_lines.back();
        line.emptyHeight = std::max(line.emptyHeight, fm.ascent() + fm.descent());
    }

    void NewLine(const MarkupStyle& style) {
        TrimLineEnd();
        Line line;
        // The space above a new line comes from the style of the block that opened it.
        line.spaceBefore = style.lineSpace;
        m_lines.push_back(line);
        m_x = 0;
    }

    // Spaces at the end of a line hang: they neither count in the width nor push the next piece.
    void TrimLineEnd() {
        // Walks back over the current line's pieces, cutting trailing blanks. It stops at a
        // picture or at a piece that keeps visible characters. A piece made only of blanks is left
        // empty, and the walk goes on to the piece before it.
        for (auto it = m_pieces.rbegin(); it != m_pieces.rend() && it->line == Current(); ++it) {
            if (it->pictureId != 0) return;
            int n = it->text.size();
            while (n > 0 && IsBlank(it->text[n - 1])) --n;
            if (n == it->text.size()) return;
            const QFontMetrics& fm = FontOf(m_blocks[it->blockIndex].style).metrics;
            it->text.truncate(n);
            it->width = fm.horizontalAdvance(it->text);
            m_x = it->x + it->width;
            if (n > 0) return;
        }
    }

    void Place(int blockIndex, const QString& word, int width, const QFontMetrics& fm, int link) {
        Line& line = m_lines.back();
        // A line's ascent and descent are the largest of all fonts placed on it.
        line.ascent = std::max(line.ascent, fm.ascent());
        line.descent = std::max(line.descent, fm.descent());
        if (!m_pieces.empty()) {
            Piece& last = m_pieces.back();
            // Merges into the previous piece when it is text of the same block, on the same line,
            // ending exactly at m_x. Being from the same block, both carry the same link.
            if (last.line == Current() && last.blockIndex == blockIndex && last.pictureId == 0 &&
                last.x + last.width == m_x) {
                // Summed advances while filling the line (re-measuring the growing run would be
                // quadratic in long descriptions); Finish measures each run once.
                last.text += word;
                last.width += width;
                m_x = last.x + last.width;
                return;
            }
        }
        Piece p;
        p.line = Current();
        p.x = m_x;
        p.width = width;
        p.text = word;
        p.blockIndex = blockIndex;
        p.link = link;
        m_pieces.push_back(p);
        m_x += width;
    }

    void AddParagraph(int blockIndex, const QString& para, const QFontMetrics& fm,
                      const MarkupStyle& style, int link) {
        if (para.isEmpty()) {
            NoteEmptyHeight(fm);
            return;
        }
        // Each segment between line-break opportunities keeps its trailing spaces: "hello world"
        // gives "hello " and "world".
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, para);
        int start = 0;
        while (start < para.size()) {
            int end = finder.toNextBoundary();
            // When no boundary is left, toNextBoundary gives -1, so the rest of the paragraph is
            // taken.
            if (end <= start) end = para.size();
            const QString word = para.mid(start, end - start);
            start = end;
            QString visible = word;
            while (!visible.isEmpty() && IsBlank(visible.back())) visible.chop(1);
            const int visibleWidth = AdvanceOf(style, visible);
            // Wrapping is judged on the width without trailing blanks, so spaces may run past the
            // line width. Example: line width 100, m_x 60 and "word " with "word" 40 wide: 100 is
            // not over 100, so it stays.
            if (style.lineWidth > 0 && m_x > 0 && m_x + visibleWidth > style.lineWidth) {
                NewLine(style);
            }
            // A word still too wide on an empty line is broken between characters instead.
            if (style.lineWidth > 0 && m_x == 0 && visibleWidth > style.lineWidth) {
                PlaceByCharacters(blockIndex, word, fm, style, link);
                continue;
            }
            Place(blockIndex, word,
                  visible.size() == word.size() ? visibleWidth : AdvanceOf(style, word), fm, link);
        }
    }

    // A word wider than the line: broken between characters (grapheme clusters).
    void PlaceByCharacters(int blockIndex, const QString& word, const QFontMetrics& fm,
                           const MarkupStyle& style, int link) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
        int start = 0;
        while (start < word.size()) {
            int end = finder.toNextBoundary();
            if (end <= start) end = word.size();
            const QString cluster = word.mid(start, end - start);
            start = end;
            const int w = AdvanceOf(style, cluster);
            // A blank cluster never opens a new line; it hangs at the end of the current one.
            if (m_x > 0 && m_x + w > style.lineWidth && !IsBlank(cluster[0])) NewLine(style);
            Place(blockIndex, cluster, w, fm, link);
        }
    }

    const std::vector<MarkupBlock>& m_blocks;
    TextLayout& m_out;
    std::vector<Piece> m_pieces;
    std::vector<Line> m_lines;
    int m_x = 0;
};

}  // namespace

QFont MarkupFont(const MarkupStyle& style) {
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setStyleHint(QFont::SansSerif);
    // fontHeight is a pixel size, at least 1.
    font.setPixelSize(std::max(1, style.fontHeight));
    font.setBold(style.bold);
    return font;
}

TextLayout LayOutBlocks(const std::vector<MarkupBlock>& blocks, const PictureSizeFn& pictureSize) {
    TextLayout out;
    Builder builder(blocks, out);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const MarkupBlock& block = blocks[i];
        const int index = static_cast<int>(i);
        int link = -1;
        if (block.link) {
            LaidOutLink l;
            l.address = block.address;
            l.hasAddress = !block.address.empty();
            // The link colour is linkc if given, else the block's own "c", else kDefaultLinkColor.
            // The hover colour defaults to the link colour, and underline -1 means it is unset.
            l.color = block.linkColor    ? *block.linkColor
                      : block.colorGiven ? block.style.color
                                         : kDefaultLinkColor;
            l.hoverColor = block.hoverColor ? *block.hoverColor : l.color;
            l.underline = block.underline ? *block.underline : -1;
            // The link's index is its place in out.links, shared by every picture and text run of
            // the block.
            link = static_cast<int>(out.links.size());
            out.links.push_back(l);
        }
        // Without a pictureSize function, pictures are left out. A block's picture, then its face
        // picture, then its text follow one another on the same line.
        if (block.pictureId != 0 && pictureSize) {
            builder.AddPicture(index, block.pictureId, false, pictureSize(block.pictureId, false),
                               link);
        }
        if (block.facePictureId != 0 && pictureSize) {
            builder.AddPicture(index, block.facePictureId, true,
                               pictureSize(block.facePictureId, true), link);
        }
        if (!block.text.empty()) {
            builder.AddText(index, QString::fromStdU16String(block.text), link);
        }
    }
    builder.Finish();
    return out;
}
