// Deal pictures: the picture the store cached for a deal, or the default picture from the
// resources. Each picture has exactly one holder (std::unique_ptr); freeing it frees its pixels.
// Threads: user-interface thread.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "DealItem.h"

class QPainter;

// IMAGE resource number of the default deal picture (128 x 128, alpha).
inline constexpr int DefaultDealPicture = 144;

class DealPicture {
public:
    // Takes `image` (null: a picture without an image, as after a failed load).
    explicit DealPicture(std::unique_ptr<QImage> image);
    // A picture of the file at the narrow `path`, or of IMAGE resource `number`, read and decoded
    // only when first asked for its image or size; until then it costs a path. The list's entries
    // hold these, and draw them through a ThumbnailCache at the size they show.
    static std::unique_ptr<DealPicture> FromFile(std::string path);
    static std::unique_ptr<DealPicture> FromResource(int number);
    ~DealPicture();
    DealPicture(const DealPicture&) = delete;
    DealPicture& operator=(const DealPicture&) = delete;

    // False when loading failed: such a picture draws nothing.
    bool HasImage() const;
    // The image, or null when there is none. Owned by the picture.
    const QImage* Image() const { return HasImage() ? m_image.get() : nullptr; }
    int Width() const { return HasImage() ? m_image->width() : 0; }
    int Height() const { return HasImage() ? m_image->height() : 0; }

    // Where a picture made by FromFile / FromResource comes from: the path, or the resource
    // number (0 when it came from a file or an image).
    const std::string& SourcePath() const { return m_strPath; }
    int SourceResource() const { return m_nResource; }
    bool HasSource() const { return !m_strPath.empty() || m_nResource != 0; }
    // True once the pixels were read (always for a picture made from an image).
    bool IsRead() const { return m_bDecoded; }

    // A new picture with its own copy of the pixels (and the same "no image" state); one not yet
    // decoded gives one of the same source. Never null.
    std::unique_ptr<DealPicture> Clone() const;

    // Pictures alive in the process right now; memory checks compare it before and after.
    static long LiveCount();

private:
    DealPicture() = default;
    void Decode() const;

    mutable std::unique_ptr<QImage> m_image;
    mutable bool m_bDecoded = true;  // false until a FromFile / FromResource picture is read
    std::string m_strPath;
    int m_nResource = 0;
};

// Deal pictures decoded at the size they are drawn (the list's 81 x 81) and kept between list
// rebuilds, keyed by the file's path, modification time and size (or the resource number), so a
// file replaced on disk is decoded again. Bounded: the least recently used pictures go first once
// `maxBytes` of pixels are held. User-interface thread only.
class ThumbnailCache {
public:
    explicit ThumbnailCache(size_t maxBytes = 16u << 20);
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // `picture` stretched to `size` (proportions not kept, smooth scaling, as DrawDealPicture
    // draws it); null when it has no image (a missing or broken file) or `picture` is null.
    // Shared with the cache: the pixels stay valid for as long as the caller holds them.
    std::shared_ptr<const QImage> Get(const DealPicture* picture, QSize size);
    // The same in two steps, so that a holder can keep naming the file as it was when first
    // drawn: KeyOf names `picture` at `size` as its file is now (path, time, size) or its
    // resource; empty for a missing file, a null picture or one made from pixels. Get with a key
    // gives what is kept under it, decoding `picture` again when it is not kept any more.
    std::string KeyOf(const DealPicture* picture, QSize size) const;
    std::shared_ptr<const QImage> Get(const std::string& key, const DealPicture* picture,
                                      QSize size);

    size_t Count() const { return m_lru.size(); }
    size_t Bytes() const { return m_nBytes; }
    // Decodes done so far (tests tell a cached answer from a fresh one).
    long Decodes() const { return m_nDecodes; }

private:
    struct Slot {
        std::string key;
        std::shared_ptr<const QImage> image;
        size_t bytes = 0;
    };
    void Trim();

    size_t m_nMaxBytes;
    size_t m_nBytes = 0;
    long m_nDecodes = 0;
    std::list<Slot> m_lru;  // most recently used first
    std::unordered_map<std::string, std::list<Slot>::iterator> m_index;
};

// The deal's cached picture file when `msg_picurl` is set (a narrow path; a missing or broken file
// gives a picture without an image, with no fall-back), else LoadResourcePicture of the default
// picture. Null only when the default picture is needed and cannot be loaded.
std::unique_ptr<DealPicture> LoadDealPicture(const DealItem& deal);
// The same picture as LoadDealPicture gives, made with FromFile / FromResource so that nothing is
// read before it is drawn or asked about. Null only when the default picture is needed and its
// resource is missing.
std::unique_ptr<DealPicture> DeferDealPicture(const DealItem& deal);
// IMAGE resource `number` decoded into a new picture owned by the caller; null when the resource
// is missing or cannot be decoded.
std::unique_ptr<DealPicture> LoadResourcePicture(int number);

// Draws `picture` stretched into `rect` (proportions not kept, smooth scaling). Nothing for a null
// picture or one without an image.
void DrawDealPicture(QPainter& painter, const DealPicture* picture, const QRect& rect);
