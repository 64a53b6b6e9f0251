// Deal pictures: the picture the store cached for a deal, or the default picture from the
// resources. Each picture has exactly one holder (std::unique_ptr); freeing it frees its pixels.
// Threads: user-interface thread.
#pragma once

#include <QImage>
#include <QRect>
#include <memory>

#include "DealItem.h"

class QPainter;

// IMAGE resource number of the default deal picture (128 x 128, alpha).
inline constexpr int DefaultDealPicture = 144;

class DealPicture {
public:
    // Takes `image` (null: a picture without an image, as after a failed load).
    explicit DealPicture(std::unique_ptr<QImage> image);
    ~DealPicture();
    DealPicture(const DealPicture&) = delete;
    DealPicture& operator=(const DealPicture&) = delete;

    // False when loading failed: such a picture draws nothing.
    bool HasImage() const { return m_image != nullptr && !m_image->isNull(); }
    // The image, or null when there is none. Owned by the picture.
    const QImage* Image() const { return HasImage() ? m_image.get() : nullptr; }
    int Width() const { return HasImage() ? m_image->width() : 0; }
    int Height() const { return HasImage() ? m_image->height() : 0; }

    // A new picture with its own copy of the pixels (and the same "no image" state). Never null.
    std::unique_ptr<DealPicture> Clone() const;

    // Pictures alive in the process right now; memory checks compare it before and after.
    static long LiveCount();

private:
    std::unique_ptr<QImage> m_image;
};

// The deal's cached picture file when `msg_picurl` is set (a narrow path; a missing or broken file
// gives a picture without an image, with no fall-back), else LoadResourcePicture of the default
// picture. Null only when the default picture is needed and cannot be loaded.
std::unique_ptr<DealPicture> LoadDealPicture(const DealItem& deal);
// IMAGE resource `number` decoded into a new picture owned by the caller; null when the resource
// is missing or cannot be decoded.
std::unique_ptr<DealPicture> LoadResourcePicture(int number);

// Draws `picture` stretched into `rect` (proportions not kept, smooth scaling). Nothing for a null
// picture or one without an image.
void DrawDealPicture(QPainter& painter, const DealPicture* picture, const QRect& rect);
