/*
 * Implements the UI library: pictures decoded frame by frame, printf-style markup formatting,
 * texts laid out from markup and drawn with QPainter, child surfaces that animate pictures, and
 * the root that owns every object. A text's layout asks the root for picture sizes by id. Drawing
 * a text for a window places it in that window's LinkHost, which then calls back for link hits,
 * liveness and clicks. The root keys objects by raw pointer, pictures by markup id and keeps a
 * list of paint surfaces, so destroying a text also clears any surface still showing it.
 */
#include "UiLibrary.h"

#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "BrowserLauncher.h"
#include "LinkHost.h"
#include "NarrowText.h"
#include "SkinResources.h"

// ---- pictures ----

bool UiPicture::Load(int number) {
    InitSkinResources();
    return LoadFile(QStringLiteral(":/image/%1").arg(number));
}

bool UiPicture::LoadFile(const QString& path) {
    // State is reset first, so a failed load leaves an empty 0 x 0 picture.
    m_frames.clear();
    m_delays.clear();
    m_nFrame = 0;
    QImageReader reader(path);
    while (reader.canRead()) {
        QImage frame = reader.read();
        // A frame that cannot be decoded ends the reading; the frames read before it stay.
        if (frame.isNull()) break;
        // Delays below 20 ms are raised to 20. For example, a delay of 0 becomes 20.
        m_delays.push_back(std::max(20, reader.nextImageDelay()));
        m_frames.push_back(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return !m_frames.empty();
}

int UiPicture::GetWidth() const { return m_frames.empty() ? 0 : m_frames.front().width(); }

int UiPicture::GetHeight() const { return m_frames.empty() ? 0 : m_frames.front().height(); }

// m_delays and m_frames grow together, so m_nFrame indexes both.
int UiPicture::FrameDelay() const { return m_frames.empty() ? 0 : m_delays[m_nFrame]; }

void UiPicture::NextFrame() {
    // With 3 frames the index goes 0, 1, 2, 0.
    if (!m_frames.empty()) m_nFrame = (m_nFrame + 1) % static_cast<int>(m_frames.size());
}

QImage UiPicture::Frame() const { return m_frames.empty() ? QImage() : m_frames[m_nFrame]; }

void UiPicture::Draw(QPainter& dc, int x, int y) const {
    if (!m_frames.empty()) dc.drawImage(QPoint(x, y), m_frames[m_nFrame]);
}

// ---- formatting ----

std::u16string FormatMarkup(std::u16string_view format, const std::vector<UiFormatArg>& args) {
    std::u16string out;
    out.reserve(format.size() + 32);
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        // A '%' as the last character is copied as it is.
        if (c != u'%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        const char16_t conversion = format[++i];
        if (conversion == u'%') {
            out.push_back(u'%');
        } else if (conversion == u'd' || conversion == u'i' || conversion == u'u') {
            // Arguments are used in order, and one of the wrong type is still used up. Example:
            // "%d-%s" with {u"x", 5} gives "-".
            if (next < args.size()) {
                if (const auto* n = std::get_if<long long>(&args[next])) {
                    const std::string digits = std::to_string(*n);
                    out.append(digits.begin(), digits.end());
                }
                ++next;
            }
        } else if (conversion == u's') {
            if (next < args.size()) {
                if (const auto* s = std::get_if<std::u16string>(&args[next])) out += *s;
                ++next;
            }
        } else {
            // An unknown conversion is copied literally and uses no argument, so "%x" stays "%x".
            out.push_back(u'%');
            out.push_back(conversion);
        }
    }
    return out;
}

// ---- texts ----

UiText::~UiText() { DetachFromHost(); }

void UiText::DetachFromHost() {
    if (m_host) m_host->Remove(this);
    m_host = nullptr;
}

void UiText::Detach() {
    DetachFromHost();
    m_lastWindow = nullptr;
}

void UiText::SetMarkup(std::u16string markup) {
    DetachFromHost();
    // The old drawing's window repaints, so the new label shows.
    if (m_lastWindow) m_lastWindow->update();
    m_markup = std::move(markup);
    // The lambda captures the root, not the text. It is called only while LayOutBlocks runs.
    UiRoot* root = m_pRoot;
    m_layout = LayOutBlocks(ParseMarkup(m_markup), [root](int id, bool fourFaces) {
        const UiPicture* picture = root->FindPicture(id);
        if (!picture) return QSize();
        const int w = picture->GetWidth();
        // A four-face picture is measured as one face: a picture 120 wide gives 30.
        return QSize(fourFaces ? w / 4 : w, picture->GetHeight());
    });
}

int UiText::GetWidth() const { return m_layout.width; }

int UiText::GetHeight() const { return m_layout.height; }

int UiText::LinkAt(QPoint local) const {
    // The search runs backwards, so where runs overlap the one drawn last wins.
    for (auto it = m_layout.runs.rbegin(); it != m_layout.runs.rend(); ++it) {
        if (it->link >= 0 && it->rect.contains(local)) return it->link;
    }
    return -1;
}

bool UiText::LinkIsLive(int link) const {
    if (link < 0 || link >= static_cast<int>(m_layout.links.size())) return false;
    const LaidOutLink& l = m_layout.links[link];
    // An "a=" link reacts only when its target is one the browser may open. A bare link reacts
    // only when a handler is set.
    if (l.hasAddress) return IsBrowsableLink(WideToNarrow(LinkTarget(l.address)));
    return HasClickHandler();
}

void UiText::LinkClicked(int link) {
    if (!LinkIsLive(link)) return;
    const LaidOutLink& l = m_layout.links[link];
    if (l.hasAddress) {
        OpenInBrowser(std::u16string_view(LinkTarget(l.address)));
        return;
    }
    // Copies: the handler may destroy this text.
    const UiClickFn fn = m_click;
    void* owner = m_pClickOwner;
    // `fn` is not empty here, because LinkIsLive is false for a bare link without a handler.
    fn(owner, this, nullptr);
}

void UiText::SetClickHandler(void* owner, UiClickFn fn) {
    m_pClickOwner = owner;
    m_click = std::move(fn);
}

std::vector<QRect> UiText::LinkAreas() const {
    std::vector<QRect> areas;
    // A window whose host has withdrawn the text gives no areas.
    if (!m_host || !m_host->Holds(this)) return areas;
    const QPoint origin = m_host->OriginOf(this);
    for (const LaidOutRun& run : m_layout.runs) {
        if (run.link >= 0) areas.push_back(run.rect.translated(origin));
    }
    return areas;
}

void UiText::TextOut(QPainter& dc, int x, int y, QWidget* window) {
    LinkHost* host = nullptr;
    if (window) m_lastWindow = window;
    if (window && !m_layout.links.empty()) {
        host = LinkHost::For(window);
        // Drawing for a different window takes the text out of the old window's host first.
        if (m_host && m_host != host) DetachFromHost();
        host->Place(this, QPoint(x, y));
        m_host = host;
    }
    // Without a window, as on a paint surface, nothing is hovered or pressed.
    const int hover = host ? host->HoverLink(this) : -1;
    const int pressed = host ? host->PressedLink(this) : -1;

    dc.save();
    dc.setRenderHint(QPainter::TextAntialiasing);
    for (const LaidOutRun& run : m_layout.runs) {
        const QRect rect = run.rect.translated(x, y);
        const bool inLink = run.link >= 0;
        const bool live = inLink && LinkIsLive(run.link);
        const bool hovered = live && hover == run.link;
        if (run.pictureId != 0) {
            const UiPicture* picture = m_pRoot->FindPicture(run.pictureId);
            if (!picture) continue;
            const QImage frame = picture->Frame();
            if (!run.fourFaces) {
                dc.drawImage(rect.topLeft(), frame);
                continue;
            }
            // Faces: 0 normal, 1 hover, 2 pressed, 3 disabled.
            int face = 0;
            // An inert link shows the disabled face even under the pointer. The pressed face needs
            // both hover and press.
            if (!live && inLink)
                face = 3;
            else if (hovered && pressed == run.link)
                face = 2;
            else if (hovered)
                face = 1;
            // Integer division: a frame 121 wide gives faces 30 wide.
            const int faceWidth = frame.width() / 4;
            dc.drawImage(rect.topLeft(), frame,
                         QRect(face * faceWidth, 0, faceWidth, frame.height()));
            continue;
        }
        QFont font = run.font;
        uint32_t color = run.color;
        if (inLink) {
            const LaidOutLink& link = m_layout.links[run.link];
            color = hovered ? link.hoverColor : link.color;
            // underline -1 means underlined only while hovered.
            font.setUnderline(link.underline == 1 || (link.underline == -1 && hovered));
        }
        dc.setFont(font);
        // The stored colour is 0xRRGGBB, and the alpha is forced to opaque.
        dc.setPen(QColor::fromRgb(static_cast<QRgb>(0xFF000000u | color)));
        // The run's baseline is relative to the text's top, so y is added.
        dc.drawText(QPoint(rect.left(), run.baseline + y), QString::fromStdU16String(run.text));
    }
    dc.restore();
}

// ---- paint surfaces ----

namespace {

// The child widget of a paint surface: draws its text and steps its animated pictures.
class SurfaceWidget : public QWidget {
public:
    SurfaceWidget(QWidget* parent, UiRoot* root) : QWidget(parent), m_pRoot(root) {
        // Clicks pass through to the window underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The timer is single-shot and is re-armed after each step with the current frame's delay.
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Step(); });
    }
    void SetText(UiText* text) {
        m_pText = text;
        Schedule();
        update();
    }
    UiText* Text() const { return m_pText; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_pText) return;
        QPainter painter(this);
        // No window is named, so text on a surface never registers links.
        m_pText->TextOut(painter, 0, 0, nullptr);
    }

private:
    std::vector<UiPicture*> Animated() const {
        std::vector<UiPicture*> pictures;
        if (!m_pText) return pictures;
        for (const LaidOutRun& run : m_pText->Layout().runs) {
            UiPicture* picture = run.pictureId ? m_pRoot->FindPicture(run.pictureId) : nullptr;
            if (picture && picture->FrameCount() > 1) pictures.push_back(picture);
        }
        return pictures;
    }
    void Schedule() {
        const std::vector<UiPicture*> pictures = Animated();
        if (pictures.empty()) {
            m_timer.stop();
        } else {
            // Only the first animated picture's delay sets the pace. All animated pictures step
            // together.
            m_timer.start(pictures.front()->FrameDelay());
        }
    }
    void Step() {
        for (UiPicture* picture : Animated()) picture->NextFrame();
        update();
        Schedule();
    }

    UiRoot* m_pRoot;
    UiText* m_pText = nullptr;
    QTimer m_timer;
};

}  // namespace

// The QPointer is null once the window has deleted the surface, so the delete does nothing then.
UiPaint::~UiPaint() { delete m_surface.data(); }

bool UiPaint::Create(QWidget* window, int x, int y, int width, int height) {
    if (!window) return false;
    // Calling Create again replaces the earlier surface.
    delete m_surface.data();
    auto* surface = new SurfaceWidget(window, m_pRoot);
    surface->setGeometry(x, y, width, height);
    surface->show();
    m_surface = surface;
    return true;
}

void UiPaint::AddObject(UiText* text) {
    // m_surface only ever holds a SurfaceWidget, which makes the static_cast valid.
    if (auto* surface = static_cast<SurfaceWidget*>(m_surface.data())) surface->SetText(text);
}

void UiPaint::DelAllObject() { AddObject(nullptr); }

QWidget* UiPaint::Widget() const { return m_surface.data(); }

// ---- window attachments ----

bool UiWndAttachment::Attach(QWidget* window, int /*flags*/) {
    // The flags are ignored; the result depends only on LinkHost::For.
    return LinkHost::For(window) != nullptr;
}

// ---- root ----

UiRoot::UiRoot() { InitSkinResources(); }

UiRoot::~UiRoot() {
    // Paint surfaces and texts first let go of each other and of their windows.
    for (UiPaint* paint : m_paints) paint->DelAllObject();
    m_paints.clear();
    // Clearing the map destroys every object. Each text's destructor takes it out of its LinkHost.
    m_objects.clear();
}

template <class T>
T* UiRoot::Adopt(std::unique_ptr<T> object) {
    T* raw = object.get();
    // The map is keyed by address, so DestroyObject can reject pointers it did not make.
    m_objects.emplace(raw, std::move(object));
    return raw;
}

UiPicture* UiRoot::CreatePicture() {
    // Ids start at 1 and only grow, so they are never 0 and never reused.
    UiPicture* picture = Adopt(std::unique_ptr<UiPicture>(new UiPicture(m_nNextPictureId++)));
    m_pictures.emplace(picture->GetId(), picture);
    return picture;
}

UiText* UiRoot::CreateText() { return Adopt(std::unique_ptr<UiText>(new UiText(this))); }

UiPaint* UiRoot::CreatePaint() {
    UiPaint* paint = Adopt(std::unique_ptr<UiPaint>(new UiPaint(this)));
    m_paints.push_back(paint);
    return paint;
}

UiWndAttachment* UiRoot::CreateWndAttachment() {
    return Adopt(std::unique_ptr<UiWndAttachment>(new UiWndAttachment()));
}

bool UiRoot::DestroyObject(UiObject* object) {
    const auto found = m_objects.find(object);
    if (found == m_objects.end()) return false;
    if (auto* picture = dynamic_cast<UiPicture*>(object)) m_pictures.erase(picture->GetId());
    if (auto* text = dynamic_cast<UiText*>(object)) {
        // A surface still showing the text lets go of it.
        for (UiPaint* paint : m_paints) {
            if (!paint->Widget()) continue;
            auto* surface = static_cast<SurfaceWidget*>(paint->Widget());
            if (surface->Text() == text) surface->SetText(nullptr);
        }
    }
    // A paint is removed from the list before it is freed, so the root's destructor never touches
    // it.
    if (auto* paint = dynamic_cast<UiPaint*>(object)) std::erase(m_paints, paint);
    m_objects.erase(found);
    return true;
}

std::u16string UiRoot::EscapeMarkup(std::u16string_view text, int escapeSlashes, int) const {
    // `reserved` is ignored.
    return escapeSlashes ? EscapeSlashes(text) : std::u16string(text);
}

UiPicture* UiRoot::FindPicture(int id) const {
    const auto found = m_pictures.find(id);
    return found == m_pictures.end() ? nullptr : found->second;
}

namespace {
UiRoot* g_pUiRoot = nullptr;

void DestroyUiRoot() {
    delete g_pUiRoot;
    g_pUiRoot = nullptr;
}
}  // namespace

UiRoot* GetUiRoot() {
    if (!g_pUiRoot) {
        if (!QApplication::instance()) return nullptr;
        g_pUiRoot = new UiRoot();
        // The root is deleted when the QApplication object is destroyed, and then made again on
        // the next call.
        qAddPostRoutine(DestroyUiRoot);
    }
    return g_pUiRoot;
}

UiText* NewUiText() {
    UiRoot* root = GetUiRoot();
    return root ? root->CreateText() : nullptr;
}

UiPicture* NewResourcePicture(int number) {
    UiRoot* root = GetUiRoot();
    if (!root) return nullptr;
    UiPicture* picture = root->CreatePicture();
    // The load result is not checked: a failed load still returns a 0 x 0 picture.
    picture->Load(number);
    return picture;
}
