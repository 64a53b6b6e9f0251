// The client's UI library: rich text, picture buttons and links drawn with QPainter, entered
// through GetUiRoot(). Windows make their pictures, texts, paint surfaces and window attachments
// through the root, draw them into their own QPainter and name the window in which links react.
//
// Markup (docs/ui-library.md has the full description and the decisions):
//   blocks of "/attributes/text"; attributes separated by commas, spaces around them ignored.
//   font            start from the default font (12 px, normal, colour 0x222222), then apply:
//   font_height=N   pixel height          font_bold=1   bold
//   c=0xRRGGBB      colour (also alone)   line_width=N  wrap at N pixels (0: no wrapping)
//   line_space=N    extra pixels between lines
//   p=ID            an inline picture (UiPicture::GetId)
//   p4=ID           a picture of four equal faces side by side: normal, hover, pressed, disabled
//                   (disabled: an inert link, a bare "a" without handler or an unopenable "a=")
//   a               a link that calls the text's click handler
//   a=ADDRESS       a link the library opens itself in the browser ("http://" is put in front of
//                   an address without "://"); a '/' in the address is written "//"
//   linkc=0xRRGGBB  link colour           linkh=0xRRGGBB  hover colour
//   linkl=0|1       underline never | always (not given: underline while hovered)
//   "//"            a literal slash, in text and in attribute values
// Font, colour, line width and line spacing carry over to the following blocks; link and picture
// attributes belong to their own block. Unknown attributes are ignored; broken markup never fails:
// an attribute section without its closing slash is dropped, the rest shows.
//
// Ownership: the root owns every object it makes until DestroyObject, or until the application
// object goes (the root is torn down then). Pointers handed out stay valid until then.
// Threads: everything here is called on the user-interface thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "TextLayout.h"

class QPainter;
class UiRoot;
class UiText;

// Common base of the objects the root makes.
class UiObject {
public:
    virtual ~UiObject() = default;
    UiObject(const UiObject&) = delete;
    UiObject& operator=(const UiObject&) = delete;

protected:
    UiObject() = default;
};

// A skin picture from the program's IMAGE resources, possibly animated (GIF).
class UiPicture : public UiObject {
public:
    // Loads IMAGE resource `number` (":/image/<number>"). False, and an empty 0 x 0 picture,
    // when the resource is missing or cannot be decoded.
    bool Load(int number);
    // Loads any picture file or Qt resource path; same failure as Load. For tools and tests.
    bool LoadFile(const QString& path);

    // The identifier that markup uses (p=, p4=); unique for the root's life, never 0.
    int GetId() const { return m_nId; }
    // Size in pixels of the whole picture (of the first frame); 0 before a successful load.
    int GetWidth() const;
    int GetHeight() const;
    // Draws the whole picture (its current frame) at (x, y). Nothing when empty.
    void Draw(QPainter& dc, int x, int y) const;

    // Animation: frames of an animated picture, the current one, and how long it shows (ms).
    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    int CurrentFrame() const { return m_nFrame; }
    int FrameDelay() const;
    // Moves to the next frame, wrapping around.
    void NextFrame();
    // The current frame; a null image when empty.
    QImage Frame() const;

private:
    friend class UiRoot;
    explicit UiPicture(int id) : m_nId(id) {}

    int m_nId;
    std::vector<QImage> m_frames;
    std::vector<int> m_delays;
    int m_nFrame = 0;
};

// One argument of UiText::Format: %d takes an integer, %s a text.
using UiFormatArg = std::variant<long long, std::u16string>;

// printf-style formatting of markup: %d (also %i, %u) takes the next integer, %s the next text,
// both inserted as they are (a %s text is not read as markup escapes: prepare deal texts with
// UiRoot::EscapeMarkup first); "%%" is '%'. A missing or mismatched argument inserts nothing.
std::u16string FormatMarkup(std::u16string_view format, const std::vector<UiFormatArg>& args);

// Click handler of a text: the owner given when it was registered, the clicked text, and a
// reserved value that is always null.
using UiClickFn = std::function<void(void* owner, UiText* sender, void* reserved)>;

class LinkHost;

// A text laid out from markup; measures itself, draws, and makes its links clickable in the
// window it was last drawn for.
class UiText : public UiObject {
public:
    ~UiText() override;

    // Replaces the markup with `format` formatted printf-style (see FormatMarkup) and lays it
    // out at once. Link areas of the old markup are dropped until the text is drawn again; the
    // window the text was last drawn for is asked to repaint, so a changed label shows at once.
    template <class... Args>
    void Format(std::u16string_view format, const Args&... args) {
        SetMarkup(FormatMarkup(format, {ToArg(args)...}));
    }
    void SetMarkup(std::u16string markup);
    // The current markup, exactly as set.
    const std::u16string& GetMarkup() const { return m_markup; }

    // Size of the laid-out text in pixels; 0 for empty markup. Valid right after setting.
    int GetWidth() const;
    int GetHeight() const;

    // Draws the text with its top-left corner at (x, y). When `window` is given, the text's links
    // become clickable in that window at these coordinates (the caller copies its buffer 1:1 to
    // the window's origin) and the window's mouse events go to the library (see LinkHost).
    void TextOut(QPainter& dc, int x, int y, QWidget* window);

    // One click on a bare "a" link calls `fn` once with `owner`. Registering again replaces the
    // earlier handler, so a click never gives two calls. A text without a handler keeps its bare
    // links inert (drawn with the disabled face, no hand cursor).
    void SetClickHandler(void* owner, UiClickFn fn);
    template <class Owner>
    void SetClickHandler(Owner* owner, void (Owner::*handler)(UiText* sender, void* reserved)) {
        SetClickHandler(owner, [handler](void* o, UiText* sender, void* reserved) {
            (static_cast<Owner*>(o)->*handler)(sender, reserved);
        });
    }
    bool HasClickHandler() const { return static_cast<bool>(m_click); }

    // Link areas after the last TextOut naming a window, in that window's coordinates; none
    // while the window's host has withdrawn the text (LinkHost::Withdraw).
    std::vector<QRect> LinkAreas() const;
    // Forgets the window the text was drawn for, as a new text would not know it: its links stop
    // reacting until it is drawn again, and a hover or press on them ends as when the text goes.
    void Detach();
    // The layout of the current markup.
    const TextLayout& Layout() const { return m_layout; }

private:
    friend class UiRoot;
    friend class LinkHost;
    explicit UiText(UiRoot* root) : m_pRoot(root) {}

    template <std::integral T>
    static UiFormatArg ToArg(T v) {
        return static_cast<long long>(v);
    }
    static UiFormatArg ToArg(std::u16string_view v) { return std::u16string(v); }
    static UiFormatArg ToArg(const std::u16string& v) { return v; }
    static UiFormatArg ToArg(const char16_t* v) { return std::u16string(v ? v : u""); }
    static UiFormatArg ToArg(const QString& v) { return v.toStdU16String(); }

    // Called by the window's LinkHost: the link at `local` (text coordinates) or -1; whether a
    // link reacts (an "a=" link with an address the browser may open, a bare "a" with a
    // handler); a click on it.
    int LinkAt(QPoint local) const;
    bool LinkIsLive(int link) const;
    void LinkClicked(int link);
    void DetachFromHost();

    UiRoot* m_pRoot;
    std::u16string m_markup;
    TextLayout m_layout;
    void* m_pClickOwner = nullptr;
    UiClickFn m_click;
    QPointer<LinkHost> m_host;       // the window where the links were last drawn
    QPointer<QWidget> m_lastWindow;  // the window the text was last drawn for
};

// Shows a text (the loading mark) in a child area of a window and animates its pictures by
// itself.
class UiPaint : public UiObject {
public:
    ~UiPaint() override;
    // Places the surface in `window` at (x, y) with the given size, shown. False without a window.
    bool Create(QWidget* window, int x, int y, int width, int height);
    // Shows `text` on the surface (replacing what it showed); the text stays owned by the root.
    void AddObject(UiText* text);
    // Stops showing the text; call before the text or the surface is destroyed.
    void DelAllObject();
    // The surface's widget, or null before Create or after its window went.
    QWidget* Widget() const;

private:
    friend class UiRoot;
    explicit UiPaint(UiRoot* root) : m_pRoot(root) {}
    UiRoot* m_pRoot;
    QPointer<QWidget> m_surface;
};

// Per-window object of the library: attaching it routes the window's mouse events to the link
// areas drawn for it, with flag 1 also turning on mouse tracking so hover faces follow the pointer.
class UiWndAttachment : public UiObject {
public:
    // False when `window` is null.
    bool Attach(QWidget* window, int flags);

private:
    friend class UiRoot;
    UiWndAttachment() = default;
};

class UiRoot {
public:
    UiRoot();
    ~UiRoot();
    UiRoot(const UiRoot&) = delete;
    UiRoot& operator=(const UiRoot&) = delete;

    // New objects owned by the root; never null.
    UiPicture* CreatePicture();
    UiText* CreateText();
    UiPaint* CreatePaint();
    UiWndAttachment* CreateWndAttachment();
    // Destroys an object this root made; false (and nothing done) for null or a foreign pointer.
    bool DestroyObject(UiObject* object);

    // A deal text made safe for markup: with `escapeSlashes` 1 every '/' is doubled, so that the
    // text shows unchanged when put into markup through %s. `reserved` is 0.
    std::u16string EscapeMarkup(std::u16string_view text, int escapeSlashes, int reserved) const;

    // The picture with markup identifier `id`, or null.
    UiPicture* FindPicture(int id) const;

private:
    template <class T>
    T* Adopt(std::unique_ptr<T> object);

    std::unordered_map<UiObject*, std::unique_ptr<UiObject>> m_objects;
    std::unordered_map<int, UiPicture*> m_pictures;  // by markup identifier
    std::vector<UiPaint*> m_paints;                  // few: the loading mark's
    int m_nNextPictureId = 1;
};

// The root object; made on first use, torn down with the application object. Null without a
// QApplication. User-interface thread only.
UiRoot* GetUiRoot();

// A text made by the root, or null without a root. The root owns it.
UiText* NewUiText();
// A picture made by the root and loaded from IMAGE resource `number`, or null without a root.
// The root owns it.
UiPicture* NewResourcePicture(int number);
