#include "DealPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "SkinResources.h"

namespace {

std::atomic<long> g_nLivePictures{0};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The whole file at a narrow path, as the store wrote it; false when it cannot be read.
bool ReadWholeFile(const std::string& path, QByteArray& bytes) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    char buffer[64 * 1024];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    return !std::ferror(file.get());
}

QString ResourcePath(int number) { return QStringLiteral(":/image/%1").arg(number); }

// The picture in `bytes` decoded straight to `size` where the format can (JPEG decodes at a
// fraction of its size), else decoded and then scaled smoothly. Null when it cannot be decoded.
QImage DecodeScaled(QIODevice& device, QSize size) {
    QImageReader reader(&device);
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (!image.isNull() && image.size() != size) {
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

}  // namespace

DealPicture::DealPicture(std::unique_ptr<QImage> image) : m_image(std::move(image)) {
    ++g_nLivePictures;
}

std::unique_ptr<DealPicture> DealPicture::FromFile(std::string path) {
    std::unique_ptr<DealPicture> picture(new DealPicture());
    ++g_nLivePictures;
    picture->m_strPath = std::move(path);
    picture->m_bDecoded = false;
    return picture;
}

std::unique_ptr<DealPicture> DealPicture::FromResource(int number) {
    std::unique_ptr<DealPicture> picture(new DealPicture());
    ++g_nLivePictures;
    picture->m_nResource = number;
    picture->m_bDecoded = false;
    return picture;
}

DealPicture::~DealPicture() { --g_nLivePictures; }

bool DealPicture::HasImage() const {
    Decode();
    return m_image != nullptr && !m_image->isNull();
}

void DealPicture::Decode() const {
    if (m_bDecoded) return;
    m_bDecoded = true;
    std::unique_ptr<DealPicture> loaded;
    if (m_nResource != 0) {
        loaded = LoadResourcePicture(m_nResource);
    } else {
        DealItem deal;
        deal.msg_picurl = m_strPath;
        loaded = LoadDealPicture(deal);
    }
    if (loaded) m_image = std::move(loaded->m_image);
}

long DealPicture::LiveCount() { return g_nLivePictures.load(); }

std::unique_ptr<DealPicture> DealPicture::Clone() const {
    if (!m_bDecoded) {
        return m_nResource != 0 ? FromResource(m_nResource) : FromFile(m_strPath);
    }
    // copy() gives pixels of its own, so each holder frees exactly its own memory.
    return std::make_unique<DealPicture>(HasImage() ? std::make_unique<QImage>(m_image->copy())
                                                    : nullptr);
}

std::unique_ptr<DealPicture> LoadDealPicture(const DealItem& deal) {
    if (deal.msg_picurl.empty()) return LoadResourcePicture(DefaultDealPicture);
    // The path is the store's narrow text; the file system takes its bytes as they are.
    QByteArray bytes;
    std::unique_ptr<QImage> image;
    if (ReadWholeFile(deal.msg_picurl, bytes)) {
        auto decoded = std::make_unique<QImage>(QImage::fromData(bytes));
        if (!decoded->isNull()) image = std::move(decoded);
    }
    return std::make_unique<DealPicture>(std::move(image));
}

std::unique_ptr<DealPicture> DeferDealPicture(const DealItem& deal) {
    if (!deal.msg_picurl.empty()) return DealPicture::FromFile(deal.msg_picurl);
    InitSkinResources();
    static const bool defaultExists = QFile::exists(ResourcePath(DefaultDealPicture));
    return defaultExists ? DealPicture::FromResource(DefaultDealPicture) : nullptr;
}

std::unique_ptr<DealPicture> LoadResourcePicture(int number) {
    InitSkinResources();
    auto image = std::make_unique<QImage>(ResourcePath(number));
    if (image->isNull()) return nullptr;
    return std::make_unique<DealPicture>(std::move(image));
}

void DrawDealPicture(QPainter& painter, const DealPicture* picture, const QRect& rect) {
    if (!picture || !picture->HasImage()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, *picture->Image());
    painter.restore();
}

ThumbnailCache::ThumbnailCache(size_t maxBytes) : m_nMaxBytes(maxBytes) {}

std::shared_ptr<const QImage> ThumbnailCache::Get(const DealPicture* picture, QSize size) {
    if (!picture || size.isEmpty()) return nullptr;
    if (!picture->HasSource()) {
        // A picture made from pixels in memory: nothing names it, so nothing is kept.
        if (!picture->HasImage()) return nullptr;
        return std::make_shared<const QImage>(
            picture->Image()->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    const std::string key = KeyOf(picture, size);
    if (key.empty()) return nullptr;  // missing: an empty frame, as a failed load shows
    return Get(key, picture, size);
}

std::string ThumbnailCache::KeyOf(const DealPicture* picture, QSize size) const {
    if (!picture || !picture->HasSource() || size.isEmpty()) return {};
    std::string key = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " ";
    if (picture->SourceResource() != 0)
        return key + "res " + std::to_string(picture->SourceResource());
    // The file as it is now: a replaced file has another time or size and is read again.
    const std::filesystem::path path(picture->SourcePath());
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return {};
    const auto bytes = std::filesystem::file_size(path, error);
    if (error) return {};  // a folder or worse
    return key + std::to_string(modified.time_since_epoch().count()) + " " + std::to_string(bytes) +
           " " + picture->SourcePath();
}

std::shared_ptr<const QImage> ThumbnailCache::Get(const std::string& key,
                                                  const DealPicture* picture, QSize size) {
    if (key.empty() || !picture || size.isEmpty()) return nullptr;
    if (const auto found = m_index.find(key); found != m_index.end()) {
        m_lru.splice(m_lru.begin(), m_lru, found->second);
        return found->second->image;
    }

    ++m_nDecodes;
    QImage image;
    if (picture->SourceResource() != 0) {
        InitSkinResources();
        QFile file(ResourcePath(picture->SourceResource()));
        if (file.open(QIODevice::ReadOnly)) image = DecodeScaled(file, size);
    } else {
        QByteArray bytes;
        if (ReadWholeFile(picture->SourcePath(), bytes)) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            image = DecodeScaled(buffer, size);
        }
    }
    Slot slot;
    slot.key = key;
    if (!image.isNull()) {
        slot.bytes = static_cast<size_t>(image.sizeInBytes());
        slot.image = std::make_shared<const QImage>(std::move(image));
    }
    m_lru.push_front(std::move(slot));
    m_index.emplace(key, m_lru.begin());
    m_nBytes += m_lru.front().bytes;
    std::shared_ptr<const QImage> result = m_lru.front().image;
    Trim();
    return result;
}

void ThumbnailCache::Trim() {
    // Broken files cost no pixels; a count bound keeps their keys from piling up.
    const size_t maxCount = std::max<size_t>(64, m_nMaxBytes / 4096);
    while (m_lru.size() > 1 && (m_nBytes > m_nMaxBytes || m_lru.size() > maxCount)) {
        m_nBytes -= m_lru.back().bytes;
        m_index.erase(m_lru.back().key);
        m_lru.pop_back();
    }
}
