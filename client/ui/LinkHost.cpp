/*
 * Keeps one LinkHost per window, found again through a property on that window, and a list of
 * where each UiText drew and in what order. Mouse events reach it through an event filter on the
 * window. A move is hit-tested from the topmost entry down to set the hover and the hand cursor. A
 * left press on a live link records that link and is consumed. The release calls LinkClicked only
 * when the pointer is still on that same link. Remove also clears the hover and the press for a
 * text; Withdraw only stops its hit testing.
 */
#include "LinkHost.h"

#include <QMouseEvent>

#include "UiLibrary.h"

namespace {
constexpr char kHostProperty[] = "pavixLinkHost";
}

// The host is stored as a QObject*, so qobject_cast checks its type; a missing or foreign value
// makes a new host, which the window owns as its parent.
LinkHost* LinkHost::For(QWidget* window) {
    if (!window) return nullptr;
    QObject* existing = window->property(kHostProperty).value<QObject*>();
    if (auto* host = qobject_cast<LinkHost*>(existing)) return host;
    auto* host = new LinkHost(window);
    window->setProperty(kHostProperty, QVariant::fromValue<QObject*>(host));
    return host;
}

LinkHost::LinkHost(QWidget* window) : QObject(window), m_window(window) {
    window->setMouseTracking(true);
    window->installEventFilter(this);
}

// Keeps at most one entry per text. If the text is already last (topmost), only its origin
// changes; otherwise the old entry goes and a new one is appended on top. Example: entries A, B, C
// and Place(A) give B, C, A.
void LinkHost::Place(UiText* text, QPoint origin) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->text == text) {
            if (it + 1 == m_entries.end()) {
                it->origin = origin;
                return;
            }
            // erase leaves `it` invalid, so the loop is left at once.
            m_entries.erase(it);
            break;
        }
    }
    m_entries.push_back({text, origin});
}

void LinkHost::Withdraw(UiText* text) {
    std::erase_if(m_entries, [text](const Entry& e) { return e.text == text; });
}

void LinkHost::Remove(UiText* text) {
    std::erase_if(m_entries, [text](const Entry& e) { return e.text == text; });
    // Clearing the hover through SetHover also gives back the window's cursor; with the press
    // cleared too, no pointer to a removed text is kept.
    if (m_hoverText == text) SetHover(nullptr, -1);
    if (m_pressedText == text) {
        m_pressedText = nullptr;
        m_nPressedLink = -1;
    }
}

QPoint LinkHost::OriginOf(const UiText* text) const {
    for (const Entry& e : m_entries) {
        if (e.text == text) return e.origin;
    }
    // A text that is not held gives (0, 0).
    return {};
}

bool LinkHost::Holds(const UiText* text) const {
    for (const Entry& e : m_entries) {
        if (e.text == text) return true;
    }
    return false;
}

std::pair<UiText*, int> LinkHost::HitTest(QPoint pos) const {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        // Each text is asked in its own coordinates. Example: origin (10, 20) and pos (15, 30) ask
        // LinkAt((5, 10)).
        const int link = it->text->LinkAt(pos - it->origin);
        if (link >= 0) return {it->text, link};
    }
    return {nullptr, -1};
}

void LinkHost::Repaint() {
    if (m_window) m_window->update();
}

void LinkHost::SetHover(UiText* text, int link) {
    // Only live links take the hover: inert ones keep the arrow.
    if (text && !text->LinkIsLive(link)) {
        text = nullptr;
        link = -1;
    }
    // Moves within the same link stop here: no repaint and no cursor change.
    if (text == m_hoverText && link == m_nHoverLink) return;
    m_hoverText = text;
    m_nHoverLink = link;
    if (m_window) {
        // The window's cursor is saved only on the first hover, so going from link to link keeps
        // the first one. WA_SetCursor tells whether the window had its own cursor, which decides
        // between restoring it and unsetting.
        if (text && !m_bCursorSet) {
            m_bHadCursor = m_window->testAttribute(Qt::WA_SetCursor);
            m_oldCursor = m_window->cursor();
            m_window->setCursor(Qt::PointingHandCursor);
            m_bCursorSet = true;
        } else if (!text && m_bCursorSet) {
            if (m_bHadCursor) {
                m_window->setCursor(m_oldCursor);
            } else {
                m_window->unsetCursor();
            }
            m_bCursorSet = false;
        }
    }
    Repaint();
}

bool LinkHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) return false;
    switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* me = static_cast<QMouseEvent*>(event);
            const auto [text, link] = HitTest(me->position().toPoint());
            SetHover(text, link);
            return false;  // the window still sees every movement
        }
        case QEvent::Leave:
        case QEvent::Hide:
            // A window hidden by a click (the popup's buttons) gets no Leave: start afresh.
            m_pressedText = nullptr;
            m_nPressedLink = -1;
            SetHover(nullptr, -1);
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() != Qt::LeftButton) return false;
            const auto [text, link] = HitTest(me->position().toPoint());
            if (!text || !text->LinkIsLive(link)) return false;
            // A double click's second press is swallowed: one double click opens a link once.
            if (event->type() == QEvent::MouseButtonPress) {
                m_pressedText = text;
                m_nPressedLink = link;
                SetHover(text, link);
                Repaint();
            }
            return true;  // a press on a link does not start a window drag
        }
        case QEvent::MouseButtonRelease: {
            const auto* me = static_cast<QMouseEvent*>(event);
            // A release whose press was not on a live link passes on to the window.
            if (me->button() != Qt::LeftButton || !m_pressedText) return false;
            UiText* pressed = m_pressedText;
            const int pressedLink = m_nPressedLink;
            // The press is cleared before the handler runs, so nothing is left to reset if the
            // handler hides the window or destroys the text.
            m_pressedText = nullptr;
            m_nPressedLink = -1;
            Repaint();
            const auto [text, link] = HitTest(me->position().toPoint());
            // A press dragged off the link and released elsewhere clicks nothing, but the release
            // is still consumed.
            if (text == pressed && link == pressedLink) {
                // The handler may hide the window or destroy the text: nothing of it is touched
                // after this call.
                pressed->LinkClicked(link);
            }
            return true;
        }
        default:
            return false;
    }
}
