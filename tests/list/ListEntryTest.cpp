// Entries on their own: a copy owns its own texts and picture and its buttons report the copy's
// links; pictures are given back with their entries, also over many rebuilds.
#include <QImage>
#include <QPainter>
#include <QTest>

#include "ListFixture.h"
#include "UiLibrary.h"

TEST(ListEntry, CopyOwnsItsTextsPictureAndLinks) {
    // Counts are checked against this start, so pictures that other tests leave alive do not
    // matter.
    const long picturesBefore = DealPicture::LiveCount();
    std::vector<const LinkItem*> clicked;
    auto original = std::make_unique<ListEntry>();
    // The click handler keeps the address of the LinkItem it is given, so the end of the test can
    // tell the copy's button from the original's.
    BuildEntry(Deal("复制 me"), *original,
               [&clicked](const LinkItem& link) { clicked.push_back(&link); });
    auto copy = std::make_unique<ListEntry>(*original);

    const std::pair<const TextItem*, const TextItem*> texts[] = {
        {&original->title, &copy->title},
        {&original->date, &copy->date},
        {&original->detailsLink, &copy->detailsLink},
        {&original->buyLink, &copy->buyLink},
    };
    for (auto [from, to] : texts) {
        // Each copied text is a different object with the same markup, owned once by the copy and
        // placed where the original's is.
        EXPECT_NE(from->text, to->text);
        EXPECT_EQ(from->text->GetMarkup(), to->text->GetMarkup());
        EXPECT_EQ(to->owned, 1);
        EXPECT_EQ(from->x, to->x);
        EXPECT_EQ(from->y, to->y);
    }
    EXPECT_EQ(copy->detailsLink.url, "http://deals.example/复制 me");
    EXPECT_EQ(copy->buyLink.url, "http://buy.example/复制 me");
    EXPECT_EQ(copy->rect, original->rect);
    EXPECT_EQ(copy->pictureX, 10);
    ASSERT_TRUE(copy->picture && copy->picture->HasImage());
    EXPECT_NE(copy->picture.get(), original->picture.get());
    // The original and the copy each hold their own picture, which makes two more than at the
    // start.
    EXPECT_EQ(DealPicture::LiveCount(), picturesBefore + 2);

    // The original is destroyed first, so the drawing and clicking below can only work if the copy
    // does not depend on it.
    original.reset();
    EXPECT_EQ(DealPicture::LiveCount(), picturesBefore + 1);

    // The copy's button, drawn in a window and clicked, reports the copy's own LinkItem.
    QWidget window;
    window.resize(300, 60);
    window.show();
    QImage buffer(window.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter dc(&buffer);
        // Drawing with the window given lays out the button's link area, and the click below lands
        // on that area.
        copy->buyLink.text->TextOut(dc, 20, 10, &window);
    }
    ASSERT_EQ(copy->buyLink.text->LinkAreas().size(), 1u);
    QTest::mouseClick(&window, Qt::LeftButton, {}, copy->buyLink.text->LinkAreas()[0].center());
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], &copy->buyLink);

    copy.reset();
    EXPECT_EQ(DealPicture::LiveCount(), picturesBefore);
}

TEST_F(ListFixture, RebuildsGiveEveryPictureBack) {
    const long before = DealPicture::LiveCount();
    AddDeals(3);
    MakeList();
    for (int i = 0; i < 5; ++i) Reload();
    // Five reloads of three deals still leave only three pictures alive, one for each entry.
    EXPECT_EQ(DealPicture::LiveCount(), before + 3);
    m_list.reset();
    EXPECT_EQ(DealPicture::LiveCount(), before);
}
