// Renders the list in its states into PNG files for the documentation, when
// PAVIX_SCREENSHOT_DIR names a folder: loading; read and unread deals with a long title, a
// missing picture file and the fallback logo; scrolled to the end.
#include <QLinearGradient>
#include <QPainter>
#include <cstdlib>

#include "ListFixture.h"

namespace {

// A stand-in product photo: a gradient with a round shape, wider than tall.
void WritePhoto(const std::filesystem::path& path, QColor from, QColor to) {
    QImage image(200, 150, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 200, 150);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.fillRect(image.rect(), gradient);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 170));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(100, 75), 45, 45);
    p.end();
    image.save(QString::fromStdString(path.string()), "JPG");
}

}  // namespace

TEST_F(ListFixture, RenderScreenshots) {
    const char* dir = std::getenv("PAVIX_SCREENSHOT_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "PAVIX_SCREENSHOT_DIR not set";
    const std::filesystem::path out(dir);
    auto save = [&](const char* name) {
        ASSERT_TRUE(m_list->grab().save(QString::fromStdString((out / name).string()), "PNG"));
    };

    MakeList();
    save("list-loading.png");

    const auto image = m_install / "Image";
    std::filesystem::create_directories(image);
    WritePhoto(image / "1.jpg", QColor(0xE5, 0x39, 0x35), QColor(0xFF, 0xB3, 0x00));
    WritePhoto(image / "3.jpg", QColor(0x1E, 0x88, 0xE5), QColor(0x00, 0xAC, 0xC1));
    WritePhoto(image / "5.jpg", QColor(0x43, 0xA0, 0x47), QColor(0xC0, 0xCA, 0x33));
    auto deal = [&](const char* title, const char* date, const char* top, std::string picture) {
        DealItem d = Deal(title, "", "", top, picture);
        d.msg_date = date;
        AddDeal(d);
    };
    deal("小米移动电源 10000mAh 仅售 59 元", "Tue, 15 12 2026 08:10:00 ", "1",
         (image / "1.jpg").string());
    deal("没有图片的优惠：显示默认标志", "Tue, 15 12 2026 09:20:00 ", "", "");
    deal("图片文件已被删除的优惠", "Tue, 15 12 2026 10:30:00 ", "1", (image / "4.jpg").string());
    deal(
        "超长标题：某品牌 4K 超高清智能电视 55 英寸 限时抢购 叠加满减券 再送壁挂架 "
        "与三年延保 / 包邮到家",
        "Tue, 15 12 2026 11:40:00 ", "", (image / "3.jpg").string());
    deal("京东自营 有机纯牛奶 250ml×24 盒 到手 39.9 元", "Tue, 15 12 2026 12:50:00 ", "",
         (image / "5.jpg").string());
    m_timers.Advance(1000);
    save("list-deals.png");

    m_list->OnVScroll(ScrollRequest::ThumbTrack, 10000);
    save("list-scrolled.png");
}
