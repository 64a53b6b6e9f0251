// Deal pictures: cached files, the default picture, clones, stretched drawing, one owner each.
#include <gtest/gtest.h>

#include <QPainter>
#include <cstdlib>
#include <vector>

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

// A picture file of one colour, `size` pixels, in `format`.
void SaveSolid(const std::filesystem::path& path, QSize size, QColor color, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), format));
}

// Red, green and blue each within a JPEG's rounding of `color`.
bool Near(QColor seen, QColor color) {
    return std::abs(seen.red() - color.red()) < 12 && std::abs(seen.green() - color.green()) < 12 &&
           std::abs(seen.blue() - color.blue()) < 12;
}

TEST(DealPicture, DeferredPicturesReadTheirFileOnlyWhenAsked) {
    TempDir dir;
    const std::filesystem::path file = dir / "1.jpg";
    const long before = DealPicture::LiveCount();
    std::unique_ptr<DealPicture> later = DeferDealPicture(WithPicture(file.string()));
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(DealPicture::LiveCount(), before + 1);
    EXPECT_EQ(later->SourcePath(), file.string());
    // Written after the picture was made: a deferred picture has not looked yet.
    SaveSolid(file, {60, 40}, Qt::red, "JPG");
    std::unique_ptr<DealPicture> clone = later->Clone();
    EXPECT_EQ(clone->SourcePath(), file.string());
    ASSERT_TRUE(later->HasImage());
    EXPECT_EQ(QSize(later->Width(), later->Height()), QSize(60, 40));
    EXPECT_EQ(clone->Width(), 60);

    // The same answers as LoadDealPicture for every kind of deal.
    WriteFileBytes(dir / "2.jpg", "not a picture");
    for (const std::string& picurl :
         {file.string(), std::string(), (dir / "2.jpg").string(), (dir / "3.jpg").string()}) {
        std::unique_ptr<DealPicture> eager = LoadDealPicture(WithPicture(picurl));
        std::unique_ptr<DealPicture> deferred = DeferDealPicture(WithPicture(picurl));
        ASSERT_NE(deferred, nullptr) << picurl;
        EXPECT_EQ(deferred->HasImage(), eager->HasImage()) << picurl;
        EXPECT_EQ(deferred->Width(), eager->Width()) << picurl;
        EXPECT_EQ(deferred->Height(), eager->Height()) << picurl;
    }
    later.reset();
    clone.reset();
    EXPECT_EQ(DealPicture::LiveCount(), before);
}

TEST(ThumbnailCache, DecodesAtTheDrawnSizeOnceWhileTheFileStaysTheSame) {
    TempDir dir;
    const std::filesystem::path file = dir / "7.jpg";
    SaveSolid(file, {200, 150}, QColor(200, 30, 30), "JPG");
    ThumbnailCache cache;
    const QSize box(81, 81);

    std::unique_ptr<DealPicture> picture = DealPicture::FromFile(file.string());
    const std::shared_ptr<const QImage> first = cache.Get(picture.get(), box);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), box);
    EXPECT_TRUE(Near(first->pixelColor(40, 40), QColor(200, 30, 30)));
    EXPECT_EQ(cache.Decodes(), 1);
    // Another picture of the same file, as the next rebuild makes: the kept pixels.
    std::unique_ptr<DealPicture> again = DealPicture::FromFile(file.string());
    EXPECT_EQ(cache.Get(again.get(), box), first);
    EXPECT_EQ(cache.Decodes(), 1);

    // The file replaced by another picture: read again, the new one shows.
    SaveSolid(file, {90, 60}, QColor(30, 30, 200), "PNG");
    const std::shared_ptr<const QImage> replaced = cache.Get(again.get(), box);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->pixelColor(40, 40), QColor(30, 30, 200));
    EXPECT_EQ(cache.Decodes(), 2);
    EXPECT_TRUE(Near(first->pixelColor(40, 40), QColor(200, 30, 30))) << "held pixels stay";

    // What a stretched drawing of the full picture shows, at the box's size.
    QImage drawn(box, QImage::Format_RGB32);
    {
        QPainter p(&drawn);
        std::unique_ptr<DealPicture> full = LoadDealPicture(WithPicture(file.string()));
        DrawDealPicture(p, full.get(), QRect(QPoint(0, 0), box));
    }
    EXPECT_EQ(replaced->convertToFormat(QImage::Format_RGB32), drawn);

    // Nothing to draw: a missing file, a broken one, a folder, no picture at all.
    WriteFileBytes(dir / "8.jpg", "not a picture");
    for (const std::filesystem::path& bad : {dir / "9.jpg", dir / "8.jpg", dir.Path()}) {
        std::unique_ptr<DealPicture> p = DealPicture::FromFile(bad.string());
        EXPECT_EQ(cache.Get(p.get(), box), nullptr) << bad;
    }
    EXPECT_EQ(cache.Get(nullptr, box), nullptr);

    // The default picture, stretched like any other.
    std::unique_ptr<DealPicture> logo = DeferDealPicture(WithPicture(""));
    const std::shared_ptr<const QImage> small = cache.Get(logo.get(), box);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->size(), box);
    EXPECT_TRUE(small->hasAlphaChannel());
}

TEST(ThumbnailCache, HoldsNoMoreThanItsBound) {
    TempDir dir;
    const QSize box(81, 81);
    const size_t one = 81u * 81u * 4u;
    ThumbnailCache cache(3 * one);
    std::vector<std::shared_ptr<const QImage>> held;
    for (int i = 0; i < 6; ++i) {
        const std::filesystem::path file = dir / (std::to_string(i) + ".jpg");
        SaveSolid(file, {40, 40}, QColor(i * 40, 0, 0), "PNG");
        std::unique_ptr<DealPicture> p = DealPicture::FromFile(file.string());
        held.push_back(cache.Get(p.get(), box));
        ASSERT_NE(held.back(), nullptr);
        EXPECT_LE(cache.Bytes(), 3 * one) << i;
    }
    EXPECT_EQ(cache.Count(), 3u);
    // The oldest went; asked for again, it is decoded again and shows the same.
    std::unique_ptr<DealPicture> p = DealPicture::FromFile((dir / "0.jpg").string());
    const long decodes = cache.Decodes();
    const std::shared_ptr<const QImage> back = cache.Get(p.get(), box);
    EXPECT_EQ(cache.Decodes(), decodes + 1);
    EXPECT_EQ(*back, *held[0]);
}

}  // namespace
