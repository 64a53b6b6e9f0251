/*
 * Builds the demo's deals from a fixed table of offers. It renders them as an RSS 2.0 document and
 * draws each one as a JPEG card. MakeDemoDeal turns a running deal number into a deal whose title
 * and price shift slightly on each pass through the table. RenderFeed writes the deals in the
 * order given, linking each one under `base` by its number. RenderPicture paints the deal's colour
 * and price with Qt and encodes the picture in memory.
 */
#include "DemoDeals.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

struct CatalogueEntry {
    const char* title;
    const char* description;
    int price;
    // 0xRRGGBB, passed to QColor::fromRgb for the picture's card and background.
    unsigned colour;
};

const CatalogueEntry kCatalogue[] = {
    {"小米 65英寸 4K 智能电视 限时直降", "金属全面屏，远场语音，京东自营次日达。", 2399, 0x3B82F6},
    {"戴森 V12 无绳吸尘器 到手价新低", "激光探测微尘，整机过滤，叠加满减再省300元。", 3290,
     0x8B5CF6},
    {"三只松鼠 坚果大礼包 1.5kg", "每日坚果混合装，年货送礼佳品，第二件半价。", 89, 0xF59E0B},
    {"耐克 Air Zoom 跑鞋 多色可选", "轻量缓震，透气网面，官方旗舰店满599减100。", 499, 0x10B981},
    {"华为 FreeBuds 5i 降噪耳机", "主动降噪，28小时续航，以旧换新再补贴。", 449, 0xEF4444},
    {"乐高 机械组 保时捷 911 拼装", "1458颗粒，适合10岁以上，限量库存。", 1099, 0x0EA5E9},
    {"美的 变频空调 1.5匹 一级能效", "新一级能效，静音运行，包安装。", 2199, 0x14B8A6},
    {"蒙牛 纯牛奶 250ml×24盒", "整箱囤货，全脂营养，会员价更低。", 45, 0x6366F1},
    {"Kindle Paperwhite 电子书阅读器", "6.8英寸护眼屏，防水设计，赠保护套。", 998, 0x64748B},
    {"九阳 破壁料理机 家用多功能", "一键清洗，低噪音，赠送食谱。", 399, 0xF97316},
    {"优衣库 男女款 摇粒绒外套", "保暖轻便，多色可选，会员专享价。", 99, 0xEC4899},
    {"飞利浦 电动牙刷 声波震动", "3种模式，智能计时，两支装更划算。", 269, 0x22C55E},
};

// The number of rows in the table, which MakeDemoDeal uses to wrap deal numbers around it.
constexpr int kCatalogueSize = sizeof kCatalogue / sizeof kCatalogue[0];

std::string Rfc822(std::time_t t) {
    // The time is shifted by eight hours and then broken down as UTC, which yields local fields
    // for the +0800 suffix. For example, 20:00:00 UTC prints as 04:00:00 on the next day with
    // +0800.
    const std::time_t china = t + 8 * 3600;
    std::tm tm{};
    gmtime_r(&china, &tm);
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0800", kDays[tm.tm_wday],
                  tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return text;
}

// Only &, < and > are replaced, which is enough for element text. Bytes of multi-byte UTF-8
// characters are never any of these three, so they pass through unchanged.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

DemoDeal MakeDemoDeal(int number, std::time_t published) {
    // Numbers wrap around the table: deal 13 uses row 1.
    const CatalogueEntry& entry = kCatalogue[number % kCatalogueSize];
    DemoDeal deal;
    deal.number = number;
    deal.published = published;
    // A small discount that changes with each round through the catalogue keeps titles distinct.
    const int price = entry.price - (number / kCatalogueSize) % 5;
    deal.price = "¥" + std::to_string(price);
    deal.title = std::string(entry.title) + " " + deal.price;
    deal.description = entry.description;
    deal.colour = entry.colour;
    return deal;
}

std::string RenderFeed(const std::vector<DemoDeal>& deals, const std::string& base) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<rss version=\"2.0\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\">\n"
        "<channel>\n<title>Dealvane 演示优惠</title>\n<link>" +
        base + "/</link>\n<description>每日精选优惠</description>\n";
    for (const DemoDeal& deal : deals) {
        const std::string n = std::to_string(deal.number);
        // The item links are `base`/deal/n, `base`/buy/n and `base`/img/n.jpg, all keyed by the
        // deal number. The title is escaped, but the description goes unescaped inside the CDATA
        // section that holds the HTML body.
        xml += "<item>\n<title>" + Escape(deal.title) + "</title>\n<link>" + base + "/deal/" + n +
               "</link>\n<pubDate>" + Rfc822(deal.published) +
               "</pubDate>\n<content:encoded><![CDATA[<p><a href=\"" + base + "/buy/" + n +
               "\" target=\"_blank\"><img src=\"" + base + "/img/" + n +
               ".jpg\" alt=\"\" /></a></p><p>" + deal.description + " 到手价 " + deal.price +
               "。</p>]]></content:encoded>\n</item>\n";
    }
    xml += "</channel>\n</rss>\n";
    return xml;
}

std::string RenderPicture(const DemoDeal& deal) {
    QImage image(240, 240, QImage::Format_RGB32);
    const QColor base = QColor::fromRgb(deal.colour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 240, 240);
    // The gradient runs from a much lighter shade of the deal colour at the top left to a slightly
    // lighter one at the bottom right, so the card in the full colour stands out.
    background.setColorAt(0, base.lighter(170));
    background.setColorAt(1, base.lighter(115));
    painter.fillRect(image.rect(), background);

    // A product "card": a rounded block with a highlight, and a price tag.
    QPainterPath card;
    card.addRoundedRect(QRectF(50, 40, 140, 120), 18, 18);
    painter.fillPath(card, base);
    // A translucent white layer over the card and a brighter circle give it a highlight.
    painter.fillPath(card, QColor(255, 255, 255, 40));
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(95, 85), 26, 26);

    QPainterPath tag;
    tag.addRoundedRect(QRectF(40, 176, 160, 44), 22, 22);
    painter.fillPath(tag, QColor(0xE1, 0x1D, 0x48));
    QFont font("WenQuanYi Micro Hei");
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(40, 176, 160, 44), Qt::AlignCenter, QString::fromStdString(deal.price));
    // The painter must be ended before the image is encoded, so that all painting has reached the
    // pixels.
    painter.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The JPEG is written at quality 88 into a memory buffer. If encoding fails, an empty string
    // is returned, as the header promises.
    if (!image.save(&buffer, "JPEG", 88)) return "";
    return bytes.toStdString();
}
