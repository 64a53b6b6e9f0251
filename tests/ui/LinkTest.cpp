// Links drawn into a real window and clicked with real mouse events: handlers, faces, the hand
// cursor, address links starting the browser command, paint surfaces and attachments.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "BrowserScript.h"
#include "UiLibrary.h"

namespace {

// A window that paints its texts the way the client's windows do and counts the presses that
// reach it (the client starts a window drag on them).
class TestWindow : public QWidget {
public:
    TestWindow() {
        resize(320, 200);
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
    }
    void Add(UiText* text, QPoint at) { m_texts.emplace_back(text, at); }
    QImage Paint() { return grab().toImage().convertToFormat(QImage::Format_RGB32); }
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        for (auto& [text, at] : m_texts) text->TextOut(p, at.x(), at.y(), this);
    }
    void mousePressEvent(QMouseEvent*) override { ++presses; }

private:
    std::vector<std::pair<UiText*, QPoint>> m_texts;
};

struct Owner {
    int calls = 0;
    UiText* sender = nullptr;
    void OnClicked(UiText* s, void*) {
        ++calls;
        sender = s;
    }
};

void MoveTo(QWidget* w, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

class LinkTest : public ::testing::Test {
protected:
    LinkTest() {
        m_strip = GetUiRoot()->CreatePicture();
        EXPECT_TRUE(m_strip->Load(134));  // four 78 x 22 faces
        m_button = GetUiRoot()->CreateText();
        m_button->Format(u"/a, p4=%d/", m_strip->GetId());
        m_window.Add(m_button, kAt);
        m_window.Paint();
    }
    ~LinkTest() override {
        GetUiRoot()->DestroyObject(m_button);
        GetUiRoot()->DestroyObject(m_strip);
    }
    QImage Face(int face) const {
        return m_strip->Frame().copy(face * 78, 0, 78, 22).convertToFormat(QImage::Format_RGB32);
    }
    QImage Shown() { return m_window.Paint().copy(QRect(kAt, QSize(78, 22))); }

    static constexpr QPoint kAt{40, 60};
    static constexpr QPoint kInside{40 + 30, 60 + 11};
    UiPicture* m_strip;
    UiText* m_button;
    TestWindow m_window;
};

TEST_F(LinkTest, ClickOnButtonCallsItsHandlerOnceWithItsOwner) {
    Owner owner;
    m_button->SetClickHandler(&owner, &Owner::OnClicked);
    m_window.Paint();
    ASSERT_EQ(m_button->LinkAreas().size(), 1u);
    EXPECT_EQ(m_button->LinkAreas()[0], QRect(kAt, QSize(78, 22)));

    QTest::mouseClick(&m_window, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(owner.sender, m_button);
    EXPECT_EQ(m_window.presses, 0);  // a press on a link does not reach the window (no drag)

    // Beside the button: nothing is called, the window sees the press.
    QTest::mouseClick(&m_window, Qt::LeftButton, {}, QPoint(kAt.x() + 78 + 3, kInside.y()));
    QTest::mouseClick(&m_window, Qt::LeftButton, {}, QPoint(kInside.x(), kAt.y() - 2));
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(m_window.presses, 2);

    // Registered again: still one call per click. Another handler replaces the first.
    m_button->SetClickHandler(&owner, &Owner::OnClicked);
    QTest::mouseClick(&m_window, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(owner.calls, 2);
    void* seen = nullptr;
    int other = 0;
    m_button->SetClickHandler(&other, [&](void* o, UiText*, void*) {
        seen = o;
        ++other;
    });
    QTest::mouseClick(&m_window, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(owner.calls, 2);
    EXPECT_EQ(other, 1);
    EXPECT_EQ(seen, &other);

    // A double click (press, release, double-click press, release) opens once; a press dragged
    // off the button clicks nothing.
    QTest::mouseClick(&m_window, Qt::LeftButton, {}, kInside);
    QTest::mouseDClick(&m_window, Qt::LeftButton, {}, kInside);
    QTest::mouseRelease(&m_window, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(other, 2);
    QTest::mousePress(&m_window, Qt::LeftButton, {}, kInside);
    MoveTo(&m_window, QPoint(300, 190));
    QTest::mouseRelease(&m_window, Qt::LeftButton, {}, QPoint(300, 190));
    EXPECT_EQ(other, 2);
    // The right button does nothing.
    QTest::mouseClick(&m_window, Qt::RightButton, {}, kInside);
    EXPECT_EQ(other, 2);
}

TEST_F(LinkTest, FacesAndCursorFollowThePointer) {
    Owner owner;
    m_button->SetClickHandler(&owner, &Owner::OnClicked);
    EXPECT_EQ(Shown(), Face(0));  // normal
    MoveTo(&m_window, kInside);
    EXPECT_EQ(m_window.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Shown(), Face(1));  // hover
    QTest::mousePress(&m_window, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(Shown(), Face(2));  // pressed
    QTest::mouseRelease(&m_window, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(Shown(), Face(1));
    MoveTo(&m_window, QPoint(5, 5));
    EXPECT_EQ(m_window.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(Shown(), Face(0));
    // A window hidden while hovered (a button that hides it) shows the normal face again.
    MoveTo(&m_window, kInside);
    m_window.hide();
    m_window.show();
    EXPECT_EQ(m_window.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(Shown(), Face(0));
}

TEST_F(LinkTest, ButtonWithoutHandlerIsInert) {
    EXPECT_EQ(Shown(), Face(3));  // disabled
    MoveTo(&m_window, kInside);
    EXPECT_NE(m_window.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&m_window, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(m_window.presses, 1);  // the window gets the press as anywhere else
}

TEST_F(LinkTest, AreasFollowTheLastDrawing) {
    Owner owner;
    m_button->SetClickHandler(&owner, &Owner::OnClicked);
    // Drawn elsewhere (scrolled): the old place no longer reacts.
    TestWindow moved;
    UiText* scrolled = GetUiRoot()->CreateText();
    scrolled->Format(u"%s", m_button->GetMarkup());
    scrolled->SetClickHandler(&owner, &Owner::OnClicked);
    moved.Add(scrolled, QPoint(40, 60));
    moved.Paint();
    moved.Add(scrolled, QPoint(40, 120));
    moved.Paint();
    QTest::mouseClick(&moved, Qt::LeftButton, {}, QPoint(70, 71));
    EXPECT_EQ(owner.calls, 0);
    QTest::mouseClick(&moved, Qt::LeftButton, {}, QPoint(70, 131));
    EXPECT_EQ(owner.calls, 1);

    // New markup drops the areas until the text is drawn again.
    m_button->Format(u"/a, p4=%d/", m_strip->GetId());
    QTest::mouseClick(&m_window, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(owner.calls, 1);
    m_window.Paint();
    QTest::mouseClick(&m_window, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(owner.calls, 2);

    // A destroyed text leaves nothing clickable behind.
    GetUiRoot()->DestroyObject(scrolled);
    QTest::mouseClick(&moved, Qt::LeftButton, {}, QPoint(70, 131));
    EXPECT_EQ(owner.calls, 2);
}

TEST_F(LinkTest, HandlerMayDestroyItsOwnText) {
    UiText* self = GetUiRoot()->CreateText();
    self->Format(u"/a, p4=%d/", m_strip->GetId());
    int calls = 0;
    self->SetClickHandler(nullptr, [&calls](void*, UiText* sender, void*) {
        ++calls;
        GetUiRoot()->DestroyObject(sender);
    });
    TestWindow w;
    w.Add(self, QPoint(10, 10));
    w.Paint();
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(GetUiRoot()->DestroyObject(self));  // already gone
}

TEST(AddressLink, ClickStartsTheBrowserWithTheAddressAsOneArgument) {
    BrowserScript browser;
    UiText* home = GetUiRoot()->CreateText();
    home->SetMarkup(
        u"/a=www.dealvane.example//deal 1?q=$(id)&x='y', linkl=1, linkh=0x805500, "
        u"c=0xCC8800/网站首页");
    TestWindow w;
    w.Add(home, QPoint(20, 20));
    w.Paint();
    ASSERT_EQ(home->LinkAreas().size(), 1u);
    MoveTo(&w, home->LinkAreas()[0].center());
    EXPECT_EQ(w.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&w, Qt::LeftButton, {}, home->LinkAreas()[0].center());
    EXPECT_EQ(browser.Wait(),
              (std::vector<std::string>{"1", "http://www.dealvane.example/deal 1?q=$(id)&x='y'"}));
    GetUiRoot()->DestroyObject(home);
}

TEST(AddressLink, AddressesTheBrowserMayNotOpenAreInert) {
    BrowserScript browser;
    for (const char16_t* markup : {u"/a=file:////etc//passwd/file", u"/a=ftp:////x.example/ftp"}) {
        UiText* link = GetUiRoot()->CreateText();
        link->SetMarkup(markup);
        TestWindow w;
        w.Add(link, QPoint(20, 20));
        w.Paint();
        ASSERT_EQ(link->LinkAreas().size(), 1u);
        MoveTo(&w, link->LinkAreas()[0].center());
        EXPECT_NE(w.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(&w, Qt::LeftButton, {}, link->LinkAreas()[0].center());
        EXPECT_EQ(w.presses, 1);
        GetUiRoot()->DestroyObject(link);
    }
    // Nothing started: a click with a good address afterwards is the only run.
    UiText* good = GetUiRoot()->CreateText();
    good->SetMarkup(u"/a=https:////ok.example/ok");
    TestWindow w;
    w.Add(good, QPoint(20, 20));
    w.Paint();
    QTest::mouseClick(&w, Qt::LeftButton, {}, good->LinkAreas()[0].center());
    EXPECT_EQ(browser.Wait(), (std::vector<std::string>{"1", "https://ok.example"}));
    GetUiRoot()->DestroyObject(good);
}

TEST(PaintSurface, ShowsTheLoadingMarkUntilDestroyed) {
    TestWindow w;
    UiPicture* pic = GetUiRoot()->CreatePicture();
    ASSERT_TRUE(pic->Load(143));
    UiText* text = GetUiRoot()->CreateText();
    text->Format(u"/p=%d/", pic->GetId());
    UiPaint* surface = GetUiRoot()->CreatePaint();
    EXPECT_FALSE(surface->Create(nullptr, 0, 0, 16, 16));
    ASSERT_TRUE(surface->Create(&w, 242, 204, pic->GetWidth(), pic->GetHeight()));
    surface->AddObject(text);
    QPointer<QWidget> widget = surface->Widget();
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->parentWidget(), &w);
    EXPECT_EQ(widget->geometry(), QRect(242, 204, 16, 16));
    EXPECT_TRUE(widget->isVisible());
    surface->DelAllObject();
    EXPECT_TRUE(GetUiRoot()->DestroyObject(surface));
    EXPECT_TRUE(widget.isNull());
    GetUiRoot()->DestroyObject(text);
    GetUiRoot()->DestroyObject(pic);

    // A text destroyed while a surface shows it is let go of first: the surface paints nothing.
    UiPaint* other = GetUiRoot()->CreatePaint();
    ASSERT_TRUE(other->Create(&w, 0, 0, 16, 16));
    UiText* shown = GetUiRoot()->CreateText();
    shown->SetMarkup(u"x");
    other->AddObject(shown);
    GetUiRoot()->DestroyObject(shown);
    other->Widget()->repaint();
    EXPECT_TRUE(GetUiRoot()->DestroyObject(other));

    UiWndAttachment* attachment = GetUiRoot()->CreateWndAttachment();
    EXPECT_TRUE(attachment->Attach(&w, 1));
    EXPECT_TRUE(w.hasMouseTracking());
    EXPECT_FALSE(attachment->Attach(nullptr, 1));
    EXPECT_TRUE(GetUiRoot()->DestroyObject(attachment));
    EXPECT_FALSE(GetUiRoot()->DestroyObject(attachment));
    EXPECT_FALSE(GetUiRoot()->DestroyObject(nullptr));
}

}  // namespace
