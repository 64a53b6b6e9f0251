// Draws the client's skin: IMAGE pictures 130 to 139 and 141 to 144 and icon 128, at the sizes,
// alpha and face layouts the client expects, into <out>/image/<number>.png|gif and
// <out>/icon/128.png. The output is committed in client/resources; run this after a change:
//   pavix_skin_gen client/resources
// Needs ImageMagick's `convert` for the animated GIF (Qt writes no GIF).
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Palette shared by every picture.
const QColor kAccent(0xF0, 0x7C, 0x1B);
const QColor kAccentHover(0xF5, 0x91, 0x3E);
const QColor kAccentPressed(0xD6, 0x66, 0x0C);
const QColor kAccentTint(0xFF, 0xF4, 0xEA);
const QColor kAccentTintDeep(0xFD, 0xE4, 0xCD);
const QColor kDanger(0xE5, 0x48, 0x4D);
const QColor kDangerTint(0xFF, 0xF0, 0xF0);
const QColor kInk(0x33, 0x33, 0x33);
const QColor kBorder(0xCD, 0xD2, 0xDA);
const QColor kFrame(0xC4, 0xC9, 0xD1);
const QColor kHairline(0xE3, 0xE6, 0xEB);
const QColor kPanel(0xF6, 0xF7, 0xF9);
const QColor kDisabledFill(0xF2, 0xF3, 0xF5);
const QColor kDisabledLine(0xDF, 0xE2, 0xE7);
const QColor kDisabledInk(0xB4, 0xB9, 0xC1);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kHeaderTop(0xFF, 0xF3, 0xE6);

// Every label uses the same face. Sizes are given in pixels, so text measures the same whatever
// the screen's DPI.
QFont LabelFont(int pixels, bool bold = false) {
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// This is set once in main before any picture is saved. Save and LoadingGif write their paths
// relative to it.
QString g_outDir;

bool Save(const QImage& image, const QString& relative) {
    // mkpath creates image/ or icon/ when the output folder lacks them. A failed write is reported
    // but does not stop the run; main gathers the results.
    const QString path = g_outDir + "/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

void Smooth(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// ---- main window background (130) ----

constexpr int kMainW = 515, kMainH = 580;
constexpr int kHeaderBottom = 108;  // the count tab's base line
constexpr int kFooterTop = 543;

// The image has no alpha channel, so it is first filled with the frame colour. Pixels outside the
// rounded panel's corners then show that colour.
QImage MainBackground() {
    QImage img(kMainW, kMainH, QImage::Format_RGB32);
    img.fill(kFrame);
    QPainter p(&img);
    Smooth(p);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(0.5, 0.5, kMainW - 1, kMainH - 1), 4, 4);
    // The clip keeps every fill below within the rounded panel.
    p.setClipPath(panel);
    p.fillRect(img.rect(), kWhite);
    // Header: a warm wash fading into the neutral tab strip.
    QLinearGradient header(0, 0, 0, kHeaderBottom);
    // The warm top colour reaches the neutral panel colour at 62% of the header's height and stays
    // there down to the tab strip.
    header.setColorAt(0, kHeaderTop);
    header.setColorAt(0.62, kPanel);
    header.setColorAt(1, kPanel);
    p.fillRect(QRect(0, 0, kMainW, kHeaderBottom), header);
    // The count label's tab (the window draws its outline) opens into the white list area.
    p.fillRect(QRect(8, 74, 123, kHeaderBottom - 74 + 1), kWhite);
    // Footer for the two buttons.
    p.fillRect(QRect(0, kFooterTop, kMainW, kMainH - kFooterTop), kPanel);
    p.setPen(kHairline);
    // At y 543.5 the antialiased 1-pixel line falls exactly on pixel row 543 instead of blurring
    // over two rows.
    p.drawLine(QPointF(0, kFooterTop + 0.5), QPointF(kMainW, kFooterTop + 0.5));
    // Clipping is turned off so the outline's stroke, centred on the panel's edge at 0.5, is drawn
    // whole.
    p.setClipping(false);
    p.setPen(QPen(kFrame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(panel);
    return img;
}

// ---- logo (132, 144, icon 128) ----

void DrawLogo(QPainter& p, const QRectF& box) {
    // The drawing is done in a 48 x 48 design space and scaled to the box. For a 128-pixel box, s
    // is about 2.67. The painter is saved and restored, so the caller's transform and settings are
    // unchanged.
    p.save();
    Smooth(p);
    const double s = box.width() / 48.0;
    p.translate(box.topLeft());
    p.scale(s, s);
    QLinearGradient disc(0, 2, 0, 46);
    disc.setColorAt(0, QColor(0xFF, 0xA2, 0x3A));
    disc.setColorAt(1, QColor(0xE8, 0x64, 0x0E));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(1, 1, 46, 46));
    // A price tag turned like a vane.
    p.translate(24, 24);
    p.rotate(-45);
    QPainterPath tag;
    tag.moveTo(-15, 0);
    tag.lineTo(-8, -8);
    tag.lineTo(13, -8);
    tag.quadTo(15, -8, 15, -6);
    tag.lineTo(15, 6);
    tag.quadTo(15, 8, 13, 8);
    tag.lineTo(-8, 8);
    tag.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(-7.5, 0), 2.6, 2.6);
    p.setBrush(kWhite);
    // Subtracting the hole from the tag lets the disc show through it.
    p.drawPath(tag.subtracted(hole));
    // Two stripes on the tag.
    p.setPen(QPen(QColor(0xF0, 0x7C, 0x1B), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, -3), QPointF(10, -3));
    p.drawLine(QPointF(0, 3), QPointF(7, 3));
    p.restore();
}

QImage Logo(int size, const QImage* background, QPoint at) {
    QImage img(size, size, background ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (background) {
        // With a background, the logo is painted over a copy of the exact square it covers there.
        // The result is opaque but blends with that spot; for image 132 this is the main
        // background at (26, 16). Without a background, the image is transparent ARGB.
        img = background->copy(QRect(at, QSize(size, size)));
    } else {
        img.fill(Qt::transparent);
    }
    QPainter p(&img);
    DrawLogo(p, QRectF(0, 0, size, size));
    return img;
}

// ---- button strips ----

enum class Look { Primary, Secondary, Danger };

struct FaceColors {
    QColor fill, line, ink;
};

// Face numbers follow ButtonStrip: 0 normal, 1 hover, 2 pressed, 3 disabled. The disabled face is
// the same for every look. Danger's normal face is identical to Secondary's; only hover and
// pressed turn red.
FaceColors ColorsFor(Look look, int face) {
    if (face == 3) return {kDisabledFill, kDisabledLine, kDisabledInk};
    switch (look) {
        case Look::Primary:
            if (face == 1) return {kAccentHover, kAccentHover, kWhite};
            if (face == 2) return {kAccentPressed, kAccentPressed, kWhite};
            return {kAccent, kAccent, kWhite};
        case Look::Danger:
            if (face == 1) return {kDangerTint, kDanger, kDanger};
            if (face == 2)
                return {QColor(0xFB, 0xDD, 0xDE), QColor(0xC9, 0x33, 0x38),
                        QColor(0xC9, 0x33, 0x38)};
            return {kWhite, kBorder, kInk};
        case Look::Secondary:
        // Secondary and any other value share these colours.
        default:
            if (face == 1) return {kAccentTint, kAccent, kAccentPressed};
            if (face == 2) return {kAccentTintDeep, kAccentPressed, QColor(0xB3, 0x53, 0x08)};
            return {kWhite, kBorder, kInk};
    }
}

using IconFn = std::function<void(QPainter&, const QColor&)>;  // draws in a 12 x 12 box

void IconMagnifier(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(5, 5), 3.6, 3.6);
    p.drawLine(QPointF(7.8, 7.8), QPointF(11, 11));
}

void IconCart(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(0.5, 1.5);
    path.lineTo(2.5, 1.5);
    path.lineTo(4, 8);
    path.lineTo(10, 8);
    path.lineTo(11.3, 3.5);
    path.lineTo(3.1, 3.5);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The cart's path draws the handle and basket as one open stroke; the two wheels are then
    // filled dots.
    p.drawEllipse(QPointF(4.8, 10.6), 1.2, 1.2);
    p.drawEllipse(QPointF(9.4, 10.6), 1.2, 1.2);
}

void IconCheck(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(1.5, 6.5);
    path.lineTo(4.6, 9.5);
    path.lineTo(10.8, 2.8);
    p.drawPath(path);
}

void IconTrash(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(1, 2.8), QPointF(11, 2.8));
    p.drawLine(QPointF(4.5, 1), QPointF(7.5, 1));
    QPainterPath body;
    body.moveTo(2.4, 2.8);
    body.lineTo(3.2, 11.2);
    body.lineTo(8.8, 11.2);
    body.lineTo(9.6, 2.8);
    p.drawPath(body);
    p.drawLine(QPointF(5, 5.2), QPointF(5, 9));
    p.drawLine(QPointF(7, 5.2), QPointF(7, 9));
}

void IconExternal(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath box;
    box.moveTo(5, 1.8);
    box.lineTo(1.6, 1.8);
    box.lineTo(1.6, 10.4);
    box.lineTo(10.2, 10.4);
    box.lineTo(10.2, 7);
    p.drawPath(box);
    p.drawLine(QPointF(5.8, 6), QPointF(10.8, 1));
    QPainterPath head;
    head.moveTo(7.3, 1);
    head.lineTo(10.8, 1);
    head.lineTo(10.8, 4.5);
    p.drawPath(head);
}

void IconTag(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tag;
    tag.moveTo(1.2, 1.2);
    tag.lineTo(6.2, 1.2);
    tag.lineTo(11, 6);
    tag.lineTo(6, 11);
    tag.lineTo(1.2, 6.2);
    tag.closeSubpath();
    p.drawPath(tag);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(4, 4), 1.1, 1.1);
}

// Four faces (normal, hover, pressed, disabled) of width `faceW`, side by side, on `ground`.
QImage ButtonStrip(int faceW, int faceH, const QString& label, const IconFn& icon, Look look,
                   const QColor& ground) {
    // The strip has no alpha channel: it is filled with `ground`, the colour the button sits on,
    // so the rounded corners blend into it.
    QImage img(faceW * 4, faceH, QImage::Format_RGB32);
    img.fill(ground);
    QPainter p(&img);
    Smooth(p);
    const QFont font = LabelFont(12);
    const QFontMetrics fm(font);
    const int labelW = fm.horizontalAdvance(label);
    // The icon takes 12 pixels plus a 4-pixel gap before the label; with no icon, it takes
    // nothing.
    const int iconW = icon ? 12 + 4 : 0;
    for (int face = 0; face < 4; ++face) {
        const FaceColors colors = ColorsFor(look, face);
        // Offsetting by 0.5 and shrinking by 1 puts the 1-pixel border on whole pixels just inside
        // each face.
        const QRectF box(face * faceW + 0.5, 0.5, faceW - 1, faceH - 1);
        p.setPen(QPen(colors.line, 1));
        p.setBrush(colors.fill);
        p.drawRoundedRect(box, 3, 3);
        const int contentW = iconW + labelW;
        // Icon and label are centred together within the face. If the label measured 48 pixels in
        // a 78-pixel face with an icon, contentW would be 64 and the content would start 7 pixels
        // into the face.
        const int left = face * faceW + (faceW - contentW) / 2;
        if (icon) {
            p.save();
            p.translate(left, (faceH - 12) / 2);
            icon(p, colors.ink);
            p.restore();
        }
        p.setFont(font);
        p.setPen(colors.ink);
        // This centres the font's full height vertically. For a 22-pixel face with an ascent of 12
        // and a descent of 3, (22 - 15) / 2 truncates to 3, giving a baseline at 15.
        const int baseline = (faceH - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
        p.drawText(QPoint(left + iconW, baseline), label);
    }
    return img;
}

// ---- close button strip (131, 139): 4 faces of 10 x 10 with alpha ----

QImage CloseStrip() {
    // The strip holds four 10-pixel faces on a transparent ground. Each X runs from 1.8 to 8.2
    // inside its face, with one ink per face in the order normal, hover, pressed, disabled.
    QImage img(40, 10, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    Smooth(p);
    const QColor inks[4] = {QColor(0x8E, 0x95, 0x9E), kDanger, QColor(0xB8, 0x2E, 0x33),
                            kDisabledLine};
    for (int face = 0; face < 4; ++face) {
        p.setPen(QPen(inks[face], 1.6, Qt::SolidLine, Qt::RoundCap));
        const double x = face * 10;
        p.drawLine(QPointF(x + 1.8, 1.8), QPointF(x + 8.2, 8.2));
        p.drawLine(QPointF(x + 8.2, 1.8), QPointF(x + 1.8, 8.2));
    }
    return img;
}

// ---- badge (135) ----

QImage Badge() {
    QImage img(29, 14, QImage::Format_RGB32);
    img.fill(kWhite);
    QPainter p(&img);
    Smooth(p);
    p.setPen(Qt::NoPen);
    p.setBrush(kDanger);
    // A radius of 7, half the height of 14, makes both ends fully round. Outside the pill the
    // ground is white, since the image has no alpha.
    p.drawRoundedRect(QRectF(0, 0, 29, 14), 7, 7);
    const QFont font = LabelFont(10, true);
    p.setFont(font);
    p.setPen(kWhite);
    p.drawText(QRectF(0, 0, 29, 14), Qt::AlignCenter, QStringLiteral("新"));
    return img;
}

// ---- popup background (138) ----

constexpr int kPopW = 302, kPopH = 187, kPopBar = 22;
// The same colour serves as the ground of button strips 141 and 142, so their corners match the
// popup body they sit on.
const QColor kPopBody = kWhite;

QImage PopupBackground() {
    // A transparent ARGB ground leaves the pixels outside the rounded corners see-through.
    QImage img(kPopW, kPopH, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    Smooth(p);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(0.5, 0.5, kPopW - 1, kPopH - 1), 4, 4);
    p.fillPath(panel, kPopBody);
    p.save();
    // The clip keeps the title bar's gradient, its 2-pixel accent stripe and its hairline inside
    // the rounded corners. Restoring the painter removes the clip before the outline is stroked.
    p.setClipPath(panel);
    QLinearGradient bar(0, 0, 0, kPopBar);
    bar.setColorAt(0, QColor(0xF4, 0xF5, 0xF7));
    bar.setColorAt(1, QColor(0xEB, 0xED, 0xF1));
    p.fillRect(QRect(0, 0, kPopW, kPopBar), bar);
    p.fillRect(QRect(0, 0, kPopW, 2), kAccent);
    p.setPen(kHairline);
    p.drawLine(QPointF(0, kPopBar + 0.5), QPointF(kPopW, kPopBar + 0.5));
    p.restore();
    p.setPen(QPen(kFrame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(panel);
    return img;
}

// ---- loading mark (143): six 16 x 16 frames on the list's white ----

bool LoadingGif() {
    // The frames are written to a temporary folder, which is removed when `work` goes out of
    // scope. ImageMagick's -delay 10 shows each frame for a tenth of a second, and -loop 0 repeats
    // the animation forever.
    QTemporaryDir work;
    if (!work.isValid()) return false;
    QStringList args{"-delay", "10", "-loop", "0"};
    for (int frame = 0; frame < 6; ++frame) {
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(kWhite);
        QPainter p(&img);
        Smooth(p);
        p.setPen(Qt::NoPen);
        for (int dot = 0; dot < 6; ++dot) {
            // The head dot is at `frame`; the others fade behind it.
            const int age = (frame - dot + 6) % 6;
            QColor c = kAccent;
            c.setAlphaF(1.0 - age * 0.15);
            p.setBrush(c);
            // Dot 0 sits at -90 degrees, straight up in Qt's downward y, and each next dot is 60
            // degrees further round, clockwise on screen. All dots lie on a circle of radius 5.4
            // about the frame's centre.
            const double angle = (dot * 60.0 - 90.0) * M_PI / 180.0;
            const double r = age == 0 ? 2.1 : 1.7;
            p.drawEllipse(QPointF(8 + 5.4 * std::cos(angle), 8 + 5.4 * std::sin(angle)), r, r);
        }
        // The painter is ended before saving, so the frame is complete when it is written.
        p.end();
        const QString path = work.filePath(QStringLiteral("f%1.png").arg(frame));
        img.save(path, "PNG");
        args << path;
    }
    const QString out = g_outDir + "/image/143.gif";
    args << out;
    QProcess convert;
    convert.start(QStringLiteral("convert"), args);
    // This fails if convert cannot be started, takes longer than 60 seconds or exits non-zero. Its
    // error output is printed.
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0) {
        std::fprintf(stderr, "convert failed: %s\n", convert.readAllStandardError().constData());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // With no display, Qt is told to use the offscreen platform unless the caller chose one. The
    // application object is needed for the fonts the labels use.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <client/resources folder>\n", argv[0]);
        return 2;
    }
    g_outDir = QString::fromLocal8Bit(argv[1]);

    // The main background is made first: the logo at 132 is cut from it, and strips 136 and 137
    // take their ground from its pixels at y 550. That row lies in the footer, below 543.
    const QImage main = MainBackground();
    // Combining with &= keeps writing the remaining pictures after one fails. The exit status is 1
    // if any of them failed.
    bool ok = Save(main, "image/130.png");
    ok &= Save(CloseStrip(), "image/131.png");
    ok &= Save(Logo(48, &main, QPoint(26, 16)), "image/132.png");
    ok &= Save(ButtonStrip(78, 22, QStringLiteral("购买链接"), IconCart, Look::Primary, kWhite),
               "image/133.png");
    ok &= Save(
        ButtonStrip(78, 22, QStringLiteral("详情页面"), IconMagnifier, Look::Secondary, kWhite),
        "image/134.png");
    ok &= Save(Badge(), "image/135.png");
    ok &= Save(ButtonStrip(112, 22, QStringLiteral("全部标记为已读"), IconCheck, Look::Secondary,
                           main.pixelColor(14, 550)),
               "image/136.png");
    ok &= Save(ButtonStrip(76, 22, QStringLiteral("全部删除"), IconTrash, Look::Danger,
                           main.pixelColor(142, 550)),
               "image/137.png");
    ok &= Save(PopupBackground(), "image/138.png");
    ok &= Save(CloseStrip(), "image/139.png");
    ok &= Save(ButtonStrip(92, 22, QStringLiteral("促销详情"), IconTag, Look::Secondary, kPopBody),
               "image/141.png");
    ok &=
        Save(ButtonStrip(92, 22, QStringLiteral("直达链接"), IconExternal, Look::Primary, kPopBody),
             "image/142.png");
    ok &= LoadingGif();
    // The same logo is drawn on a transparent ground at 128 pixels for image 144 and at 256 pixels
    // for the icon.
    ok &= Save(Logo(128, nullptr, {}), "image/144.png");
    ok &= Save(Logo(256, nullptr, {}), "icon/128.png");
    return ok ? 0 : 1;
}
