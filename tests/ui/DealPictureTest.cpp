// Deal pictures: cached files, the default picture, clones, stretched drawing, one owner each.
#include <gtest/gtest.h>

#include <QPainter>

#include "DealPicture.h"
#include "NarrowText.h"
#include "TempDir.h"

namespace {

DealItem WithPicture(const std::string& path) {
    DealItem deal;
    deal.msg_title = "deal";
    deal.msg_picurl = path;
    return deal;
}

TEST(DealPicture, LoadsCachedFileOrDefault) {
    TempDir dir;
    // A real JPEG as the store caches it, in a folder with a Chinese name.
    const std::filesystem::path folder = dir / "图片";
    std::filesystem::create_directory(folder);
    QImage jpeg(60, 40, QImage::Format_RGB32);
    jpeg.fill(QColor(200, 30, 30));
    const std::string cached = (folder / "1.jpg").string();
    ASSERT_TRUE(jpeg.save(QString::fromStdString(cached), "JPG"));
    WriteFileBytes(folder / "2.jpg", "not a picture");

    const struct {
        const char* name;
        std::string picurl;
        bool hasImage;
        QSize size;
    } cases[] = {
        {"cached file", cached, true, {60, 40}},
        {"no picture: the default", "", true, {128, 128}},
        {"never downloaded", (folder / "3.jpg").string(), false, {0, 0}},
        {"broken file", (folder / "2.jpg").string(), false, {0, 0}},
        {"a folder", folder.string(), false, {0, 0}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<DealPicture> picture = LoadDealPicture(WithPicture(c.picurl));
        ASSERT_NE(picture, nullptr) << c.name;  // a failed file still gives a picture object
        EXPECT_EQ(picture->HasImage(), c.hasImage) << c.name;
        EXPECT_EQ(QSize(picture->Width(), picture->Height()), c.size) << c.name;
    }
    std::unique_ptr<DealPicture> fallback = LoadDealPicture(WithPicture(""));
    EXPECT_TRUE(fallback->Image()->hasAlphaChannel());
}

TEST(DealPicture, ResourcePictures) {
    EXPECT_NE(LoadResourcePicture(DefaultDealPicture), nullptr);
    EXPECT_NE(LoadResourcePicture(130), nullptr);
    EXPECT_EQ(LoadResourcePicture(140), nullptr);  // not in the set
    EXPECT_EQ(LoadResourcePicture(-1), nullptr);
}

TEST(DealPicture, CloneOwnsItsPixels) {
    std::unique_ptr<DealPicture> original = LoadResourcePicture(DefaultDealPicture);
    ASSERT_NE(original, nullptr);
    std::unique_ptr<DealPicture> copy = original->Clone();
    ASSERT_TRUE(copy->HasImage());
    EXPECT_EQ(*copy->Image(), *original->Image());
    EXPECT_NE(copy->Image()->constBits(), original->Image()->constBits());
    original.reset();
    EXPECT_EQ(copy->Width(), 128);  // lives on after the original went

    DealPicture empty(nullptr);
    std::unique_ptr<DealPicture> emptyCopy = empty.Clone();
    ASSERT_NE(emptyCopy, nullptr);
    EXPECT_FALSE(emptyCopy->HasImage());
}

TEST(DealPicture, DrawsStretchedIntoItsBoxOnly) {
    QImage target(120, 140, QImage::Format_RGB32);
    const QRect box(7, 29, 90, 90);
    std::unique_ptr<DealPicture> picture =
        std::make_unique<DealPicture>(std::make_unique<QImage>([] {
            QImage red(30, 10, QImage::Format_RGB32);  // other size and aspect than the box
            red.fill(Qt::red);
            return red;
        }()));
    target.fill(Qt::white);
    {
        QPainter p(&target);
        DrawDealPicture(p, picture.get(), box);
    }
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            const QColor expected = box.contains(x, y) ? QColor(Qt::red) : QColor(Qt::white);
            ASSERT_EQ(target.pixelColor(x, y), expected) << x << "," << y;
        }
    }
    // Nothing at all for no picture or a picture without an image.
    QImage untouched(target.size(), QImage::Format_RGB32);
    untouched.fill(Qt::white);
    target.fill(Qt::white);
    DealPicture empty(nullptr);
    {
        QPainter p(&target);
        DrawDealPicture(p, nullptr, box);
        DrawDealPicture(p, &empty, box);
    }
    EXPECT_EQ(target, untouched);
}

TEST(DealPicture, DefaultPictureThousandsOfTimesKeepsOneOwnerEach) {
    const long before = DealPicture::LiveCount();
    std::unique_ptr<DealPicture> holder;
    for (int i = 0; i < 3000; ++i) {
        holder = LoadDealPicture(WithPicture(""));  // the holder frees the previous one
        ASSERT_TRUE(holder->HasImage());
        // The pixels belong to this picture alone, so freeing it gives them back.
        ASSERT_TRUE(const_cast<QImage*>(holder->Image())->isDetached());
        std::unique_ptr<DealPicture> copy = holder->Clone();
        ASSERT_TRUE(const_cast<QImage*>(copy->Image())->isDetached());
        ASSERT_EQ(DealPicture::LiveCount(), before + 2);
    }
    holder.reset();
    EXPECT_EQ(DealPicture::LiveCount(), before);
}

}  // namespace
