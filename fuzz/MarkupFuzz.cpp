// Fuzzes the UI library's markup: ParseMarkup on the input (UTF-8, as the program's texts are
// written) and LayOutBlocks on the blocks with real fonts, under an offscreen QGuiApplication made
// once. Beyond crashes and sanitizer reports it checks that every run lies inside the laid-out
// size, names a line that exists and a link that exists, and that a block with printable text gives
// at least one run.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Markup.h"
#include "TextLayout.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Pictures of several shapes, some unknown (empty), as the real picture table has.
QSize PictureSize(int id, bool fourFaces) {
    if (id % 5 == 0) return {};
    const QSize face(id % 97 + 1, id % 53 + 1);
    return fourFaces ? face : QSize(face.width() * 2, face.height());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts without OpenType tables for a script say so on every layout: keep the log readable.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Font caches are trimmed on timers, as in the running program.
    static unsigned inputs = 0;
    if (++inputs % 256 == 0) QCoreApplication::processEvents();
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::u16string markup = text.toStdU16String();
    const std::vector<MarkupBlock> blocks = ParseMarkup(markup);
    const TextLayout layout = LayOutBlocks(blocks, PictureSize);

    Check(layout.width >= 0 && layout.height >= 0, "negative size");
    for (const LaidOutRun& run : layout.runs) {
        Check(run.link >= -1 && run.link < static_cast<int>(layout.links.size()), "unknown link");
        Check(run.line >= 0 && run.line < layout.lineCount, "unknown line");
        Check(run.rect.left() >= 0 && run.rect.top() >= 0, "run above or left of the text");
        Check(run.rect.x() + run.rect.width() <= layout.width, "run right of the widest line");
        Check(run.rect.y() + run.rect.height() <= layout.height, "run below the last line");
    }
    bool anyText = false;
    for (const MarkupBlock& block : blocks) {
        for (char16_t c : block.text)
            anyText = anyText || (QChar(c).isPrint() && !QChar(c).isSpace());
    }
    if (anyText) Check(!layout.runs.empty(), "text laid out to nothing");
    return 0;
}
