// The library's helper object inside one window: it keeps where the window's texts drew their
// links and turns the window's mouse events into hover faces, the hand cursor, pressed faces and
// clicks. A child of the window, so it goes with it. User-interface thread only.
#pragma once

#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <vector>

class UiText;

class LinkHost : public QObject {
    Q_OBJECT
public:
    // The window's host, made on first use (with mouse tracking turned on). Null for null.
    static LinkHost* For(QWidget* window);

    // `text` drew itself at `origin`; its link areas now follow that place and it is topmost.
    void Place(UiText* text, QPoint origin);
    // Forgets `text` (destroyed, re-marked, or drawn in another window).
    void Remove(UiText* text);
    // Takes `text`'s links out of hit testing, as for a text that was not drawn this time (a
    // window that paints only what it shows), leaving the hover and the press alone: they end
    // with the next pointer event exactly as for a text drawn outside the window.
    void Withdraw(UiText* text);

    // The text and link under `pos` (window coordinates), or {null, -1}.
    std::pair<UiText*, int> HitTest(QPoint pos) const;
    QPoint OriginOf(const UiText* text) const;
    // True while `text`'s links take part in hit testing.
    bool Holds(const UiText* text) const;
    // The link of `text` under the pointer / held down, or -1.
    int HoverLink(const UiText* text) const { return text == m_hoverText ? m_nHoverLink : -1; }
    int PressedLink(const UiText* text) const {
        return text == m_pressedText ? m_nPressedLink : -1;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit LinkHost(QWidget* window);
    void SetHover(UiText* text, int link);
    void Repaint();

    struct Entry {
        UiText* text;
        QPoint origin;
    };
    QPointer<QWidget> m_window;
    std::vector<Entry> m_entries;  // in drawing order: the last is on top
    UiText* m_hoverText = nullptr;
    int m_nHoverLink = -1;
    UiText* m_pressedText = nullptr;
    int m_nPressedLink = -1;
    bool m_bCursorSet = false;
    bool m_bHadCursor = false;
    QCursor m_oldCursor;
};
