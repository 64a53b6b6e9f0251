// Renders a sheet of markup samples, every skin picture, and the main window and popup as the
// client composes them, into one PNG:
//   pavix_skin_sheet docs/screenshots/ui-sheet.png
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <cstdio>

#include "DealPicture.h"
#include "UiLibrary.h"

namespace {

// Draws a reference sheet of the UI library into a PNG: a left column with markup samples followed
// by the skin pictures, and a right column with the main window and the popup laid out as the
// client lays them out. Every helper takes a QPainter and an origin and draws through the root
// object from GetUiRoot(). The section helpers return the y just below what they drew, so main
// stacks the pictures section under the samples. kSheet fills the background and kCaption colours
// every caption.
const QColor kSheet(0xEC, 0xEE, 0xF1);
const QColor kCaption(0x55, 0x5B, 0x66);

// Sizes the font in pixels rather than points, so captions keep the same size on the image
// whatever the screen resolution.
QFont CaptionFont(int px, bool bold = false) {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// The y is the text baseline, because drawText at a point places the baseline there, not the top.
void Caption(QPainter& p, int x, int y, const QString& text, int px = 12, bool bold = false) {
    p.setFont(CaptionFont(px, bold));
    p.setPen(kCaption);
    p.drawText(QPoint(x, y), text);
}

// Fills the rectangle with 6 px cells that alternate white and light grey, so transparent parts of
// a picture drawn over it stay visible. The cell at the top left is white; the next one, at offset
// (6, 0), gives (1 + 0) % 2 = 1 and is grey.
void Checker(QPainter& p, const QRect& r) {
    // The clip stops cells at the right and bottom edges from spilling past the rectangle; restore
    // removes the clip again.
    p.save();
    p.setClipRect(r);
    for (int y = r.top(); y < r.bottom(); y += 6) {
        for (int x = r.left(); x < r.right(); x += 6) {
            p.fillRect(QRect(x, y, 6, 6), ((x - r.left()) / 6 + (y - r.top()) / 6) % 2
                                              ? QColor(0xDD, 0xDD, 0xDD)
                                              : Qt::white);
        }
    }
    p.restore();
}

// Does nothing; attached to a text so that the text has a click handler.
void NoClick(void*, UiText*, void*) {}

// Each call creates a new picture from the root, so the same number may be loaded several times. A
// failed load is only reported on stderr, and the picture is still returned so the sheet still
// gets drawn.
UiPicture* Picture(int number) {
    UiPicture* pic = GetUiRoot()->CreatePicture();
    if (!pic->Load(number)) std::fprintf(stderr, "IMAGE %d missing\n", number);
    return pic;
}

UiText* Text(const std::u16string& markup, bool clickable = false) {
    UiText* t = GetUiRoot()->CreateText();
    t->SetMarkup(markup);
    if (clickable) t->SetClickHandler(nullptr, NoClick);
    return t;
}

// Escapes plain text before it is spliced into markup with %s, so slashes in a title or date are
// not read as markup.
std::u16string Prepared(const QString& text) {
    return GetUiRoot()->EscapeMarkup(text.toStdU16String(), 1, 0);
}

// The main window as the client composes it, with two deals in its list.
void MainWindow(QPainter& p, int ox, int oy) {
    // The translate moves the origin to the window, so every later coordinate is relative to it.
    // The restore at the end undoes both the translate and the list's clip.
    p.save();
    p.translate(ox, oy);
    UiPicture* bk = Picture(130);
    bk->Draw(p, 0, 0);
    Picture(132)->Draw(p, 26, 16);
    UiPicture* close = Picture(131);
    UiText* closeLink = GetUiRoot()->CreateText();
    // The link refers to the picture by its id, so the picture must exist before the link text is
    // formatted.
    closeLink->Format(u"/a, p4=%d, linkc=0/", close->GetId());
    closeLink->SetClickHandler(nullptr, NoClick);
    closeLink->TextOut(p, 495, 10, nullptr);
    Text(u"/font, font_height=16, font_bold=1/Dealvane")->TextOut(p, 107, 19, nullptr);
    Text(u"/font, font_height=12, c=0x333333/倡导理性消费，享受品质生活")
        ->TextOut(p, 107, 44, nullptr);
    Text(u"/a=www.dealvane.example, linkl=1, linkh=0x805500, c=0xCC8800/网站首页")
        ->TextOut(p, 347, 19, nullptr);
    UiText* count = GetUiRoot()->CreateText();
    count->Format(u"/font,font_height=14,c=0x555555/所有提醒 (%d//%d)", 2, 5);
    count->TextOut(p, 19, 84, nullptr);
    UiPicture* readAll = Picture(136);
    UiPicture* clearAll = Picture(137);
    UiText* readAllLink = GetUiRoot()->CreateText();
    readAllLink->Format(u"/a, p4=%d/", readAll->GetId());
    readAllLink->SetClickHandler(nullptr, NoClick);
    readAllLink->TextOut(p, 14, 550, nullptr);
    UiText* clearAllLink = GetUiRoot()->CreateText();
    clearAllLink->Format(u"/a, p4=%d/", clearAll->GetId());
    clearAllLink->SetClickHandler(nullptr, NoClick);
    clearAllLink->TextOut(p, 142, 550, nullptr);
    p.setPen(QColor(0xDD, 0xDD, 0xDD));
    // Draws the tab outline: up the left side at x 7, across the top to x 131, down again, then
    // along y 108 to x 506.
    const QPoint tab[] = {{7, 108}, {7, 73}, {131, 73}, {131, 108}, {506, 108}};
    p.drawPolyline(tab, 5);

    // The list: 500 x 425 at (5, 115).
    p.translate(5, 115);
    // Clips to the list area so a row that grows past the bottom is cut off, as it would be in the
    // window.
    p.setClipRect(QRect(0, 0, 500, 425));
    p.fillRect(QRect(0, 0, 500, 425), Qt::white);
    UiPicture* badge = Picture(135);
    UiPicture* details = Picture(134);
    UiPicture* buy = Picture(133);
    struct Deal {
        QString title, date;
        bool unread;
    } deals[] = {
        {QStringLiteral("小米手环 8 NFC 版 限时直降 50 元，叠加店铺券到手价 199 元 / 包邮"),
         QStringLiteral("Tue, 15 12 2026 16:20:05 "), true},
        {QStringLiteral("Kindle Paperwhite 5 电子书阅读器 16GB"),
         QStringLiteral("Tue, 15 12 2026 09:02:41 "), false},
        {QStringLiteral("Nintendo Switch OLED 日版 白色 Joy-Con，国行保修一年，支持花呗分期免息"),
         QStringLiteral("Mon, 14 12 2026 22:10:00 "), true},
    };
    // Loaded once and reused for every row.
    std::unique_ptr<DealPicture> dealPic = LoadResourcePicture(DefaultDealPicture);
    int top = 0;
    for (const Deal& d : deals) {
        UiText* title = GetUiRoot()->CreateText();
        // Unread deals start with a block that holds the badge picture and use a smaller line
        // spacing than read ones.
        if (d.unread) {
            title->Format(
                u"/a,p=%d/ /font, font_height=14, font_bold=1, c=0x333333, line_space=5, "
                u"line_width=%d/%s",
                badge->GetId(), 325, Prepared(d.title));
        } else {
            title->Format(
                u"/font, font_height=14, font_bold=1, c=0x333333, line_space=8, "
                u"line_width=%d/%s",
                325, Prepared(d.title));
        }
        UiText* date = GetUiRoot()->CreateText();
        date->Format(u"/font, font_height=14, line_space=3, line_width=%d, c=0x666666/%s", 325,
                     Prepared(d.date));
        UiText* detailsLink = Text(u"", true);
        detailsLink->Format(u"/a, p4=%d/", details->GetId());
        UiText* buyLink = Text(u"", true);
        buyLink->Format(u"/a, p4=%d/", buy->GetId());
        // The title starts 8 px below the row top, the date 5 px below the title and the links 5
        // px below the date. With a title 40 px high, a date 17 px high and links 20 px high:
        // dateY = 53, linkY = 75, height = max(91, 70) = 91, then max(91, 95) + 15 = 110.
        const int dateY = 8 + title->GetHeight() + 5;
        const int linkY = dateY + date->GetHeight() + 5;
        // The floor of 91 keeps a row at least as tall as its picture, which reaches from 10 to
        // 91.
        int height = std::max(91, dateY + date->GetHeight());
        height = std::max(height, linkY + detailsLink->GetHeight()) + 15;
        DrawDealPicture(p, dealPic.get(), QRect(10, top + 10, 81, 81));
        title->TextOut(p, 125, top + 8, nullptr);
        date->TextOut(p, 125, top + dateY, nullptr);
        detailsLink->TextOut(p, 125, top + linkY, nullptr);
        // The buy link sits 10 px to the right of the details link, whatever width that link has.
        buyLink->TextOut(p, 135 + detailsLink->GetWidth(), top + linkY, nullptr);
        p.setPen(QColor(0x99, 0x99, 0x99));
        // A 1 px frame drawn one pixel outside the picture rectangle.
        p.drawRect(QRect(9, top + 9, 82, 82));
        // The separator line at the bottom of the row; top then moves past it for the next row.
        p.drawLine(0, top + height, 460, top + height);
        top += height;
    }
    p.restore();
}

void Popup(QPainter& p, int ox, int oy) {
    p.save();
    p.translate(ox, oy);
    Picture(138)->Draw(p, 0, 0);
    Text(u"/c=0x7D7D7D/Dealvane 实时推送")->TextOut(p, 6, 5, nullptr);
    UiPicture* close = Picture(139);
    UiText* closeLink = Text(u"", true);
    closeLink->Format(u"/a, linkc=0, p4=%d/", close->GetId());
    closeLink->TextOut(p, 286, 6, nullptr);
    std::unique_ptr<DealPicture> pic = LoadResourcePicture(DefaultDealPicture);
    DrawDealPicture(p, pic.get(), QRect(7, 29, 90, 90));
    p.setPen(QColor(0x99, 0x99, 0x99));
    p.drawRect(QRect(6, 28, 91, 91));
    UiPicture* page = Picture(141);
    UiPicture* buy = Picture(142);
    UiText* buyLink = Text(u"", true);
    buyLink->Format(u"/a, p4=%d/", buy->GetId());
    UiText* pageLink = Text(u"", true);
    pageLink->Format(u"/a, p4=%d/", page->GetId());
    buyLink->TextOut(p, 6, 155, nullptr);
    pageLink->TextOut(p, 6, 128, nullptr);
    UiText* title = GetUiRoot()->CreateText();
    title->Format(u"/font, c=0x333333, font_height=14, font_bold=1, line_width=%d, line_space=4/%s",
                  190, Prepared(QStringLiteral("小米手环 8 NFC 版 限时直降 50 元")));
    UiText* date = GetUiRoot()->CreateText();
    date->Format(u"/font, font_height=13, c=0x666666, line_width=%d/%s", 190,
                 Prepared(QStringLiteral("Tue, 15 12 2026 16:20:05 ")));
    UiText* desc = GetUiRoot()->CreateText();
    desc->Format(
        u"/font, font_height=13, c=0x333333, line_width=%d, line_space=4/%s", 190,
        Prepared(QStringLiteral("京东自营，叠加店铺券到手价 199 元，支持 7 天无理由退货。")));
    title->TextOut(p, 104, 30, nullptr);
    // Title, date and description are stacked with 5 px between them, each y taken from the
    // heights of the texts above it.
    date->TextOut(p, 104, 35 + title->GetHeight(), nullptr);
    desc->TextOut(p, 104, 40 + title->GetHeight() + date->GetHeight(), nullptr);
    p.restore();
}

// Markup samples: the markup as written, then what the library draws.
int Samples(QPainter& p, int ox, int oy) {
    UiPicture* badge = Picture(135);
    UiPicture* details = Picture(134);
    // The picture ids are turned into text and spliced into the markup samples that refer to those
    // pictures.
    const std::u16string b = QString::number(badge->GetId()).toStdU16String();
    const std::u16string d = QString::number(details->GetId()).toStdU16String();
    const std::vector<std::u16string> samples = {
        u"plain text before any block",
        u"/font, font_height=16, font_bold=1/Dealvane",
        u"/c=0xCC3333/red /c=0x2266CC/blue /font, font_height=18/big",
        u"/font, font_height=13, line_width=200, "
        u"line_space=4/一段很长的中文说明会在任意两个汉字之间换行，宽度两百像素。",
        u"/font, font_height=13, line_width=200/Latin text wraps between words, never inside them.",
        u"/p=" + b + u"/ 新品 with a badge picture",
        u"/a=www.dealvane.example, linkl=1, linkh=0x805500, c=0xCC8800/网站首页",
        u"/a, linkc=0x1A6FD1/bare link (drawn with its handler)",
        u"/a, p4=" + d + u"/",
        u"/font,font_height=14,c=0x555555/所有提醒 (3//12)",
        u"/font, font_height=13/" + GetUiRoot()->EscapeMarkup(u"A/B 测试 // 斜杠", 1, 0),
        u"/bogus=1, c=zz/unknown attributes ignored /font, font_height=14",
    };
    int y = oy;
    for (const std::u16string& markup : samples) {
        QString shown = QString::fromStdU16String(markup);
        // Markup longer than 56 characters is cut to 54 and ends with an ellipsis, so the left
        // column does not run into the drawn result at ox + 430.
        if (shown.size() > 56) shown = shown.left(54) + QStringLiteral("…");
        p.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 8));
        p.setPen(kCaption);
        p.drawText(QPoint(ox, y + 11), shown);
        UiText* t = Text(markup, true);
        // The pale background has the size of the drawn text, so the library's measured extent can
        // be seen. A width or height of zero is raised to 1, so an empty result still leaves a
        // mark.
        p.fillRect(QRect(ox + 430, y, std::max(t->GetWidth(), 1), std::max(t->GetHeight(), 1)),
                   QColor(0xFF, 0xF8, 0xE1));
        t->TextOut(p, ox + 430, y, nullptr);
        // Each row takes at least 14 px, plus a 10 px gap.
        y += std::max(t->GetHeight(), 14) + 10;
    }
    return y;
}

int Pictures(QPainter& p, int ox, int oy) {
    const int numbers[] = {131, 139, 132, 135, 133, 134, 136, 137, 141, 142, 143, 144};
    int y = oy;
    for (int n : numbers) {
        UiPicture* pic = Picture(n);
        const int w = pic->GetWidth(), h = pic->GetHeight();
        Caption(p, ox, y + 12, QStringLiteral("%1  %2×%3").arg(n).arg(w).arg(h));
        // All pictures except these four are shown as four side-by-side states, each a quarter of
        // the width, with a label under each quarter.
        const bool strip = n != 132 && n != 135 && n != 143 && n != 144;
        // Pictures 131 and 139 are drawn three times their size.
        const int scale = (n == 131 || n == 139) ? 3 : 1;
        // Picture 143 is drawn frame by frame instead: each frame at 32 × 32, 40 px apart, with
        // NextFrame moving on to the next one.
        if (n != 143) {
            Checker(p, QRect(ox + 110, y, w * scale, h * scale));
            p.drawImage(QRect(ox + 110, y, w * scale, h * scale), pic->Frame());
        } else {
            for (int f = 0; f < pic->FrameCount(); ++f) {
                p.drawImage(QRect(ox + 110 + f * 40, y, 32, 32), pic->Frame());
                pic->NextFrame();
            }
        }
        if (strip) {
            const char* names[] = {"normal", "hover", "pressed", "disabled"};
            for (int f = 0; f < 4; ++f) {
                // If a quarter is narrower than 50 px, the label is the state's index instead of
                // its name. For example, a picture 60 px wide at scale 3 gives 180 / 4 = 45, so it
                // gets digits.
                const bool narrow = w * scale / 4 < 50;
                Caption(p, ox + 110 + f * w * scale / 4, y + h * scale + 11,
                        narrow ? QString::number(f) : QString::fromLatin1(names[f]), 9);
            }
        }
        // The row height is the drawn height (32 for the frames), at least 14, plus room for the
        // state labels when there are any.
        y += std::max(n == 143 ? 32 : h * scale, 14) + (strip ? 22 : 10);
    }
    return y;
}

}  // namespace

// Uses the offscreen platform when none is set, so the sheet can be drawn without a display; a
// platform already set in the environment is kept.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after QApplication is built, because QApplication takes the Qt options it recognises
    // out of argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out.png>\n", argv[0]);
        return 2;
    }
    // The size is fixed: the left column starts at x 20 and the right one at x 860.
    QImage sheet(1400, 1150, QImage::Format_RGB32);
    sheet.fill(kSheet);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    Caption(p, 20, 30, QStringLiteral("Dealvane UI library — markup samples"), 16, true);
    const int samplesEnd = Samples(p, 20, 48);
    Caption(p, 20, samplesEnd + 30, QStringLiteral("Skin pictures"), 16, true);
    Pictures(p, 20, samplesEnd + 48);
    Caption(p, 860, 30, QStringLiteral("Main window"), 16, true);
    MainWindow(p, 860, 48);
    Caption(p, 860, 670, QStringLiteral("Popup"), 16, true);
    Popup(p, 860, 688);
    // The painter has to finish before the image is saved.
    p.end();
    // Creates the output file's folder when it does not exist yet; the exit code is 0 on a
    // successful save and 1 on a failed one, while a wrong argument count gives 2.
    QDir().mkpath(QFileInfo(QString::fromLocal8Bit(argv[1])).path());
    return sheet.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
