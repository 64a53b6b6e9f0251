// Where the popup sits on the screen, its rounded shape and where its texts go: plain arithmetic,
// tested without a window. All positions are in the popup's client coordinates.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include "SkinnedWindow.h"  // RoundedWindowRegion

// The popup's place: 3 pixels in from the right and 2 from the bottom edge of `available` (the
// primary screen's available geometry) for a popup of `size`.
QPoint TipPlace(const QRect& available, const QSize& size);

// Fixed places of the popup's parts.
inline constexpr QPoint kTipHeadPos{6, 5};
inline constexpr QPoint kTipClosePos{286, 6};
inline constexpr QRect kTipPictureBox{7, 29, 90, 90};  // the deal picture, stretched
inline constexpr QRect kTipPictureFrame{6, 28, 91,
                                        91};  // the frame's corner points (6,28)-(97,119)
inline constexpr QPoint kTipPageLinkPos{6, 128};
inline constexpr QPoint kTipBuyLinkPos{6, 155};
inline constexpr int kTipTextLeft = 104;
inline constexpr int kTipTextWidth = 190;  // the texts wrap at this width

// Tops of the title, date and description: each starts 5 pixels below the one above it, given
// the heights the title and date report (0 for a missing text).
struct TipTextTops {
    int title = 0;
    int date = 0;
    int desc = 0;
};
TipTextTops TipTextLayout(int titleHeight, int dateHeight);
