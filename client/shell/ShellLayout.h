// Where the main window and the about box sit and where the main window's parts go: plain
// arithmetic, tested without a window. Positions are in the window's client coordinates.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

// The main window's size when its background picture is missing (its dialog template).
inline constexpr QSize kTemplateSize{480, 300};

// Places of the main window's parts (the background fills the window from (0, 0)).
inline constexpr QPoint kLogoPos{26, 16};
inline constexpr QPoint kClosePos{495, 10};
inline constexpr QPoint kNamePos{107, 19};
inline constexpr QPoint kSloganPos{107, 44};
inline constexpr QPoint kHomeLinkPos{347, 19};
inline constexpr QPoint kCountPos{19, 84};
inline constexpr QPoint kReadAllPos{14, 550};
inline constexpr QPoint kClearAllPos{142, 550};

// The tab around the count label, one line through these points, 1 pixel of 0xDDDDDD.
inline constexpr std::array<QPoint, 5> kTabOutline{
    {{7, 108}, {7, 73}, {131, 73}, {131, 108}, {506, 108}}};
inline constexpr unsigned kTabOutlineColor = 0xDDDDDD;

// The top-left corner that centres a window of `size` in `area`.
QPoint CentredPlace(const QRect& area, const QSize& size);

// The about box's top-left corner: centred over `owner` when the owner is given (visible and not
// minimised), else centred in `workArea`; then moved as little as needed to lie inside
// `workArea` (its top-left corner wins when the box is larger than the work area).
QPoint AboutPlace(const QRect& workArea, const QRect* owner, const QSize& size);

// The main window's area to repaint when the count label changes from `before` to `after` (the
// label's sizes): both rectangles at the label's place, united.
QRect CountLabelArea(const QSize& before, const QSize& after);
