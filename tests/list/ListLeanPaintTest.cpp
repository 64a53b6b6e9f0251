// The list's cost follows what is on screen: only entries that meet the window are drawn, their
// pictures come from a cache at the drawn size, a rebuild keeps entries that would come out the
// same, and a tick skips reading a store that has not changed. Each test checks that what the
// user sees, clicks and counts is what drawing and rebuilding everything would give.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "LinkHost.h"
#include "ListFixture.h"
#include "UiLibrary.h"

namespace {

constexpr QRgb kGrey = 0x999999;

void Wheel(QWidget* widget, int delta) {
    QWheelEvent event(QPointF(200, 200), widget->mapToGlobal(QPointF(200, 200)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

void MoveTo(QWidget* w, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

void SaveSolid(const std::filesystem::path& path, QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

std::vector<TextItem*> TextsOf(ListEntry& e) {
    return {&e.title, &e.date, &e.detailsLink, &e.buyLink};
}

class ListLeanTest : public ListFixture {
protected:
    // Deals with one-colour pictures, missing picture files, read and unread, long titles.
    void AddMixedDeals(int count) {
        for (int i = 0; i < count; ++i) {
            const auto file = m_install / (std::to_string(i) + ".jpg");
            if (i % 4 != 3)
                SaveSolid(file, {40 + i, 30}, QColor::fromHsv((i * 37) % 360, 200, 220));
            std::string title = "第" + std::to_string(i) + "号 deal";
            if (i % 5 == 0)
                title += " 一个很长的标题，换行到第二行甚至第三行，看看高度怎么变化 again";
            AddDeal(Deal(title, "", "", i % 3 == 0 ? "1" : "", file.string()));
        }
    }

    // The list as a paint of every entry would show it: each picture decoded whole and stretched,
    // each text at its place, frames and separators, newest at the top.
    QImage Straightforward() {
        QImage image(m_list->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter dc(&image);
        dc.setPen(QPen(QColor::fromRgb(kGrey), 0));
        const int dx = -m_list->HPos();
        int top = -m_list->VPos();
        for (auto it = m_list->Entries().rbegin(); it != m_list->Entries().rend(); ++it) {
            ListEntry& e = const_cast<ListEntry&>(*it);
            const int px = e.pictureX + dx;
            const int py = e.pictureY + top;
            std::unique_ptr<DealPicture> whole =
                e.picture ? e.picture->Clone() : std::unique_ptr<DealPicture>();
            DrawDealPicture(dc, whole.get(), QRect(px, py, 81, 81));
            for (TextItem* item : TextsOf(e))
                item->text->TextOut(dc, item->x + dx, item->y + top, nullptr);
            const QPoint frame[] = {{px - 1, py - 1},
                                    {px + 81, py - 1},
                                    {px + 81, py + 81},
                                    {px - 1, py + 81},
                                    {px - 1, py - 1}};
            dc.drawPolyline(frame, 5);
            dc.drawLine(0, top + e.Height(), 460 - m_list->HPos() - 1, top + e.Height());
            top += e.Height();
        }
        return image;
    }

    QImage Shown() {
        QImage image(m_list->size(), QImage::Format_ARGB32_Premultiplied);
        m_list->render(&image);
        return image;
    }

    // The link under `pos` as the drawn places of every entry's links say (links of all entries,
    // on screen or not, at the place a paint of everything would give them).
    UiText* ExpectedHit(QPoint pos) {
        int top = -m_list->VPos();
        UiText* hit = nullptr;
        for (auto it = m_list->Entries().rbegin(); it != m_list->Entries().rend(); ++it) {
            ListEntry& e = const_cast<ListEntry&>(*it);
            for (TextItem* item : TextsOf(e)) {
                for (const LaidOutRun& run : item->text->Layout().runs) {
                    const QPoint origin(item->x - m_list->HPos(), item->y + top);
                    if (run.link >= 0 && run.rect.translated(origin).contains(pos))
                        hit = item->text;
                }
            }
            top += e.Height();
        }
        return hit;
    }

    void ExpectHitsAsEverythingDrawn(const char* where) {
        LinkHost* host = LinkHost::For(m_list.get());
        int links = 0;
        for (int y = 0; y < m_list->height(); y += 3) {
            for (int x = 0; x < m_list->ViewRect().right; x += 5) {
                UiText* expected = ExpectedHit({x, y});
                ASSERT_EQ(host->HitTest({x, y}).first, expected)
                    << where << " at " << x << "," << y;
                links += expected != nullptr;
            }
        }
        EXPECT_GT(links, 0) << where;
    }
};

TEST_F(ListLeanTest, ShowsWhatDrawingEveryEntryShowsAtEveryScrollPosition) {
    AddMixedDeals(24);
    MakeList();
    Reload();
    m_timers.Advance(10000);  // the tick that takes the loading mark away
    ASSERT_FALSE(m_list->IsLoading());
    const ListRect view = m_list->ViewRect();
    const int last = m_list->ContentRect().Height() - view.Height() + 1;
    for (int pos : {0, 35, 106, 300, 1000, last - 1, last}) {
        m_list->OnVScroll(ScrollRequest::ThumbPosition, pos);
        const QImage shown = Shown();
        const QImage expected = Straightforward();
        for (int y = 0; y < view.bottom; ++y) {
            for (int x = 0; x < view.right; ++x) {
                ASSERT_EQ(shown.pixel(x, y), expected.pixel(x, y))
                    << "at scroll " << m_list->VPos() << ", pixel " << x << "," << y;
            }
        }
    }
    // Only what was on screen was decoded: the pictures of a few entries, never all of them.
    EXPECT_LT(m_list->Thumbnails().Decodes(), 24);
    EXPECT_GT(m_list->Thumbnails().Decodes(), 0);
}

TEST_F(ListLeanTest, LinksReactWhereTheyShowAndNowhereElse) {
    AddMixedDeals(12);
    MakeList();
    Reload();
    (void)Shown();
    ExpectHitsAsEverythingDrawn("top");
    ListEntry& newest = const_cast<ListEntry&>(m_list->Entries().back());
    ASSERT_EQ(newest.detailsLink.text->LinkAreas().size(), 1u);

    // The newest entry scrolled out above the window: its links are gone from the window, and the
    // places where they were belong to what is drawn there now.
    for (int i = 0; i < 5; ++i) Wheel(m_list.get(), -120);
    ASSERT_GT(m_list->VPos(), newest.Height());
    (void)Shown();
    EXPECT_TRUE(newest.detailsLink.text->LinkAreas().empty());
    ExpectHitsAsEverythingDrawn("scrolled down");
    m_list->OnVScroll(ScrollRequest::ThumbPosition, 100000);
    (void)Shown();
    ExpectHitsAsEverythingDrawn("at the end");

    // Back at the top the newest entry's buttons react again where they show.
    for (int i = 0; i < 100; ++i) Wheel(m_list.get(), 120);
    (void)Shown();
    EXPECT_EQ(newest.detailsLink.text->LinkAreas().size(), 1u);
    ExpectHitsAsEverythingDrawn("back at the top");
}

TEST_F(ListLeanTest, AReplacedPictureFileShowsAfterTheNextRebuild) {
    const auto file = m_install / "1.jpg";
    SaveSolid(file, {40, 20}, Qt::red);
    AddDeal(Deal("one", "", "", "", file.string()));
    MakeList();
    Reload();
    EXPECT_EQ(Shown().pixel(50, 50) & 0xFFFFFF, 0xFF0000u);
    const long decodes = m_list->Thumbnails().Decodes();

    // An unchanged file is not read again by a rebuild.
    Reload();
    EXPECT_EQ(Shown().pixel(50, 50) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(m_list->Thumbnails().Decodes(), decodes);

    // Replaced on disk: the list shows what it built until it rebuilds, then the new picture.
    SaveSolid(file, {60, 30}, Qt::blue);
    EXPECT_EQ(Shown().pixel(50, 50) & 0xFFFFFF, 0xFF0000u);
    Reload();
    EXPECT_EQ(Shown().pixel(50, 50) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(m_list->Entries().back().picture->Width(), 60);

    // Gone from disk: an empty frame after the next rebuild, as a failed load shows.
    std::filesystem::remove(file);
    Reload();
    EXPECT_EQ(Shown().pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Shown().pixel(9, 50) & 0xFFFFFF, kGrey);
}

TEST_F(ListLeanTest, ARebuildGivesTheEntriesAFreshBuildWouldGive) {
    AddMixedDeals(9);
    MakeList();
    Reload();
    ASSERT_EQ(m_parent.counts.back(), std::make_pair(6, 9));
    std::vector<const ListEntry*> before;
    for (const ListEntry& e : m_list->Entries()) before.push_back(&e);

    // The pointer on the newest deal's button: the hand, as over any live link.
    (void)Shown();
    const ListEntry& newest = m_list->Entries().back();
    const QPoint button = newest.detailsLink.text->LinkAreas().at(0).center();
    MoveTo(m_list.get(), button);
    EXPECT_EQ(m_list->cursor().shape(), Qt::PointingHandCursor);

    // One deal read, one new: the counts and every entry as building all of them anew gives.
    ASSERT_TRUE(m_store.MarkRead(newest.detailsLink.url));
    AddDeal(Deal("新的 newest"));
    Reload();
    EXPECT_EQ(m_parent.counts.back(), std::make_pair(6, 10));
    EXPECT_EQ(m_list->cursor().shape(), Qt::ArrowCursor) << "a rebuild ends the hover";
    std::vector<DealItem> deals;
    ASSERT_TRUE(m_store.ReadAll(deals));
    ASSERT_EQ(m_list->Entries().size(), deals.size());
    auto entry = m_list->Entries().begin();
    int kept = 0;
    for (auto deal = deals.rbegin(); deal != deals.rend(); ++deal, ++entry) {
        ListEntry fresh;
        BuildEntry(*deal, fresh, nullptr);
        const std::string name = deal->msg_title;
        const std::pair<const TextItem*, const TextItem*> pairs[] = {
            {&entry->title, &fresh.title},
            {&entry->date, &fresh.date},
            {&entry->detailsLink, &fresh.detailsLink},
            {&entry->buyLink, &fresh.buyLink}};
        for (auto [have, want] : pairs) {
            EXPECT_EQ(have->text->GetMarkup(), want->text->GetMarkup()) << name;
            EXPECT_EQ(have->x, want->x) << name;
            EXPECT_EQ(have->y, want->y) << name;
            EXPECT_TRUE(have->text->LinkAreas().empty()) << name << ": not drawn since";
        }
        EXPECT_EQ(entry->detailsLink.url, fresh.detailsLink.url) << name;
        EXPECT_EQ(entry->buyLink.url, fresh.buyLink.url) << name;
        EXPECT_EQ(entry->rect, fresh.rect) << name;
        EXPECT_EQ(entry->picture->SourcePath(), fresh.picture->SourcePath()) << name;
        kept += std::find(before.begin(), before.end(), &*entry) != before.end();
    }
    EXPECT_EQ(kept, 8) << "the read deal's entry and the new one are built, the rest kept";

    // Drawn again, kept and new entries' links react where they show.
    (void)Shown();
    ExpectHitsAsEverythingDrawn("after the rebuild");
}

TEST_F(ListLeanTest, TheTimerReadsTheStoreOnlyWhenItChanged) {
    MakeList();
    m_timers.Advance(1000);
    const long emptyReads = m_list->StoreReads();
    m_timers.Advance(1000);
    EXPECT_EQ(m_list->StoreReads(), emptyReads) << "an empty store that stayed empty";
    EXPECT_TRUE(m_list->IsLoading());
    EXPECT_EQ(StorePeriod(), 1000);

    AddDeals(12);
    m_timers.Advance(1000);
    Flush();
    EXPECT_FALSE(m_list->IsLoading());
    ASSERT_EQ(m_parent.counts.size(), 1u);
    EXPECT_EQ(m_parent.counts.back(), std::make_pair(12, 12));
    const long reads = m_list->StoreReads();

    for (int i = 0; i < 6; ++i) m_timers.Advance(10000);
    Flush();
    EXPECT_EQ(m_list->StoreReads(), reads) << "nothing changed: nothing read";
    EXPECT_EQ(m_parent.counts.size(), 1u);
    EXPECT_EQ(StorePeriod(), 10000);

    // Marked read: read again, but the newest title is the same, so nothing is rebuilt.
    ASSERT_TRUE(m_store.MarkRead("http://deals.example/deal3"));
    m_timers.Advance(10000);
    Flush();
    EXPECT_EQ(m_list->StoreReads(), reads + 1);
    EXPECT_EQ(m_parent.counts.size(), 1u);

    // A new deal written by another connection: read and rebuilt.
    AddDeal(Deal("newest"));
    m_timers.Advance(10000);
    Flush();
    EXPECT_EQ(m_list->StoreReads(), reads + 2);
    ASSERT_EQ(m_parent.counts.size(), 2u);
    EXPECT_EQ(m_parent.counts.back(), std::make_pair(12, 13));
    EXPECT_EQ(m_list->NewestTitle(), "newest");
}

}  // namespace
