#include "DealPicture.h"

#include <QPainter>
#include <atomic>
#include <cstdio>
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

}  // namespace

DealPicture::DealPicture(std::unique_ptr<QImage> image) : m_image(std::move(image)) {
    ++g_nLivePictures;
}

DealPicture::~DealPicture() { --g_nLivePictures; }

long DealPicture::LiveCount() { return g_nLivePictures.load(); }

std::unique_ptr<DealPicture> DealPicture::Clone() const {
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

std::unique_ptr<DealPicture> LoadResourcePicture(int number) {
    InitSkinResources();
    auto image = std::make_unique<QImage>(QStringLiteral(":/image/%1").arg(number));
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
