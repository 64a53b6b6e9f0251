// The skin pictures: the numbers, sizes, formats, alpha and face layouts the windows rely on.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImageReader>

#include "SkinResources.h"
#include "UiLibrary.h"

namespace {

TEST(Skin, EveryPictureAsTheWindowsExpect) {
    InitSkinResources();
    // Each row gives the resource number, the format QImageReader must report, the full pixel
    // size, whether the file has an alpha channel, and whether the image is a strip of four button
    // faces laid side by side.
    const struct {
        int number;
        const char* format;
        QSize size;
        bool alpha;
        bool fourFaces;
    } cases[] = {
        {130, "png", {515, 580}, false, false}, {131, "png", {40, 10}, true, true},
        {132, "png", {48, 48}, false, false},   {133, "png", {312, 22}, false, true},
        {134, "png", {312, 22}, false, true},   {135, "png", {29, 14}, false, false},
        {136, "png", {448, 22}, false, true},   {137, "png", {304, 22}, false, true},
        {138, "png", {302, 187}, true, false},  {139, "png", {40, 10}, true, true},
        {141, "png", {368, 22}, false, true},   {142, "png", {368, 22}, false, true},
        {143, "gif", {16, 16}, false, false},   {144, "png", {128, 128}, true, false},
    };
    for (const auto& c : cases) {
        // The format is read before read(), so it comes from the reader's detection of the
        // resource's contents rather than from a decoded image.
        QImageReader reader(QStringLiteral(":/image/%1").arg(c.number));
        EXPECT_EQ(reader.format(), QByteArray(c.format)) << c.number;
        const QImage image = reader.read();
        // ASSERT returns from the whole test, so rows after a missing picture are not checked at
        // all.
        ASSERT_FALSE(image.isNull()) << c.number;
        EXPECT_EQ(image.size(), c.size) << c.number;
        EXPECT_EQ(image.hasAlphaChannel(), c.alpha) << c.number;
        if (c.fourFaces) {
            // Four faces of equal width, each a different look.
            const int w = image.width() / 4;
            EXPECT_EQ(w * 4, image.width()) << c.number;
            // Visits every unordered pair of the four slices, six comparisons, so any two
            // identical faces fail.
            for (int a = 0; a < 4; ++a) {
                for (int b = a + 1; b < 4; ++b) {
                    EXPECT_NE(image.copy(a * w, 0, w, image.height()),
                              image.copy(b * w, 0, w, image.height()))
                        << c.number << " faces " << a << " and " << b;
                }
            }
        }
        // UiPicture must report the file's full size, not one face. For 133 that is 312 x 22, not
        // 78 x 22.
        UiPicture* picture = GetUiRoot()->CreatePicture();
        EXPECT_TRUE(picture->Load(c.number)) << c.number;
        EXPECT_EQ(QSize(picture->GetWidth(), picture->GetHeight()), c.size) << c.number;
        GetUiRoot()->DestroyObject(picture);
    }
}

TEST(Skin, LoadingMarkIsALoopingSixFrameGif) {
    QImageReader reader(QStringLiteral(":/image/143"));
    EXPECT_TRUE(reader.supportsAnimation());
    EXPECT_EQ(reader.imageCount(), 6);
    EXPECT_EQ(reader.loopCount(), -1);  // forever
    UiPicture* picture = GetUiRoot()->CreatePicture();
    ASSERT_TRUE(picture->Load(143));
    EXPECT_EQ(picture->FrameCount(), 6);
    const QImage first = picture->Frame();
    picture->NextFrame();
    EXPECT_NE(picture->Frame(), first);
    // One step plus these five makes six steps over six frames, so the index wraps back to 0.
    for (int i = 0; i < 5; ++i) picture->NextFrame();
    EXPECT_EQ(picture->CurrentFrame(), 0);
    EXPECT_GT(picture->FrameDelay(), 0);
    GetUiRoot()->DestroyObject(picture);
}

TEST(Skin, MissingNumbersAndTheIcon) {
    UiPicture* picture = GetUiRoot()->CreatePicture();
    // 140 is the one number missing from the table above. Load fails and leaves a 0 x 0 size, yet
    // the picture still carries a nonzero id.
    EXPECT_FALSE(picture->Load(140));
    EXPECT_EQ(picture->GetWidth(), 0);
    EXPECT_EQ(picture->GetHeight(), 0);
    EXPECT_NE(picture->GetId(), 0);
    GetUiRoot()->DestroyObject(picture);
    EXPECT_FALSE(QIcon(QStringLiteral(":/icon/128")).isNull());
    EXPECT_TRUE(QImage(QStringLiteral(":/icon/128")).hasAlphaChannel());
}

}  // namespace
