#include "platform/bigbitmap.h"

#include "platform/bmpcodec.h"
#include "platform/filereplace.h"
#include "platform/pixelmemory.h"
#include "platform/systemerror.h"

#include <QPen>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

QColor colorOf(std::uint32_t color) {
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// The right and bottom edges of a Windows rectangle held as a QRect (exclusive).
int rightOf(const QRect& r) { return r.x() + r.width(); }
int bottomOf(const QRect& r) { return r.y() + r.height(); }

// Windows normalises the corners of the shapes it draws.
void order(int& a, int& b) {
    if (b < a)
        std::swap(a, b);
}

// A QRect from Windows corners, sized so that QPainter's outline of it covers
// left..right-1 and top..bottom-1, as the Windows shape does.
QRect outlineRect(int x1, int y1, int x2, int y2) {
    order(x1, x2);
    order(y1, y2);
    return QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
}

QPainter::CompositionMode compositionOf(TPenMode mode) {
    switch (mode) {
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmNotCopy: return QPainter::RasterOp_NotSource;
    case pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case pmMask: return QPainter::RasterOp_SourceAndDestination;
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    case pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// Rows of about 16 MB: few enough pieces for a printer job, small enough that an
// engine converting each piece never holds much.
std::int32_t stripRows(std::int64_t bytesPerLine) {
    return std::int32_t(std::max<std::int64_t>(1, (std::int64_t(16) << 20) / std::max<std::int64_t>(1, bytesPerLine)));
}

} // namespace

// --- TBigBitmap ---

TBigBitmap::TBigBitmap() = default;

TBigBitmap::TBigBitmap(std::int32_t width, std::int32_t height) { rebuild(width, height); }

void TBigBitmap::SetWidth(std::int32_t width) { rebuild(width, height_); }
void TBigBitmap::SetHeight(std::int32_t height) { rebuild(width_, height); }
void TBigBitmap::SetSize(std::int32_t width, std::int32_t height) { rebuild(width, height); }

void TBigBitmap::SetPixelFormat(int format) {
    if (format != pf24bit)
        throw EInvalidGraphicOperation(QStringLiteral("Only 24-bit big bitmaps are supported"));
}

void TBigBitmap::rebuild(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0)
        throw EInvalidGraphicOperation(PictureSizeText(width, height));
    // The old buffer goes first, so that a page-sized bitmap is never held twice.
    image_ = QImage();
    width_ = 0;
    height_ = 0;
    if (width > 0 && height > 0) {
        // Large buffers are mapped for huge pages: the first touch of every ordinary page
        // would otherwise cost more than filling it.
        QImage image = NewBgrImage(width, height);
        std::memset(image.bits(), 0xFF, size_t(image.sizeInBytes()));
        image_ = std::move(image);
    }
    width_ = width;
    height_ = height;
}

std::int64_t TBigBitmap::BytesPerLine() const { return (std::int64_t(width_) * 3 + 3) & ~std::int64_t(3); }

void TBigBitmap::checkRow(std::int32_t row) const {
    if (row < 0 || row >= height_)
        throw EInvalidGraphicOperation(QStringLiteral("Scan line index out of range"));
}

std::uint8_t* TBigBitmap::GetScanline(std::int32_t row) {
    checkRow(row);
    if (image_.isNull())
        return nullptr; // a row of no pixels
    return image_.bits() + std::int64_t(row) * image_.bytesPerLine();
}

const std::uint8_t* TBigBitmap::GetScanline(std::int32_t row) const {
    checkRow(row);
    if (image_.isNull())
        return nullptr;
    return image_.constBits() + std::int64_t(row) * image_.bytesPerLine();
}

QImage TBigBitmap::ToImage() const {
    if (image_.isNull())
        return QImage();
    QImage copy = image_.copy();
    if (copy.isNull())
        throw EOutOfMemory(PictureMemoryText(width_, height_));
    return copy;
}

void TBigBitmap::Assign(const QImage& graphic) {
    if (graphic.isNull()) {
        rebuild(0, 0);
        return;
    }
    if (graphic.hasAlphaChannel()) {
        rebuild(graphic.width(), graphic.height());
        QPainter painter(&image_);
        painter.drawImage(0, 0, graphic);
        return;
    }
    image_ = QImage();
    width_ = height_ = 0;
    QImage converted = graphic.convertToFormat(QImage::Format_BGR888);
    // A 24-bit picture stays shared until one side writes: every way of writing to the
    // bitmap (scanlines, painters on View) detaches it first, so the scanlines handed out
    // are always the pixels this bitmap draws on.
    if (converted.isNull() || converted.constBits() == nullptr)
        throw EOutOfMemory(PictureMemoryText(graphic.width(), graphic.height()));
    image_ = std::move(converted);
    width_ = image_.width();
    height_ = image_.height();
}

void TBigBitmap::Assign(const TBigBitmap& source) {
    if (&source == this)
        return;
    rebuild(0, 0);
    if (source.image_.isNull()) {
        rebuild(source.width_, source.height_);
        return;
    }
    Assign(source.image_);
}

void TBigBitmap::LoadFromFile(const QString& fileName) {
    QImage image = ReadBmpFile(fileName);
    if (image.format() != QImage::Format_BGR888)
        image = image.convertToFormat(QImage::Format_BGR888);
    if (image.isNull() || image.bits() == nullptr)
        throw EOutOfMemory(QStringLiteral("%1 を読み込むメモリが足りません。").arg(fileName));
    image_ = std::move(image);
    width_ = image_.width();
    height_ = image_.height();
}

namespace {

// The buffer's rows top to bottom, as the BMP writers take them.
auto RowsOf(const QImage& image) {
    return [&image](std::int32_t y) { return image.constBits() + std::int64_t(y) * image.bytesPerLine(); };
}

void CheckHeld(const QImage& image, const QString& fileName) {
    if (image.isNull())
        throw Exception(NotSavedText(fileName, QStringLiteral("画像がありません。")));
}

} // namespace

void TBigBitmap::SaveToFile(const QString& fileName) const {
    CheckHeld(image_, fileName);
    // A file of the user's: its rows go from the buffer into a file beside the name (the
    // picture is never held a second time), which takes the name only once whole; the
    // name must hold a regular file the user may write, or nothing (platform/filereplace.h).
    QString cause;
    if (!ReplaceWithWritten(
            fileName, [this](QIODevice& out) { return WriteBmp24(out, width_, height_, RowsOf(image_)); }, cause))
        throw Exception(NotSavedText(fileName, cause));
}

void TBigBitmap::SaveToScratchFile(const QString& fileName) const {
    CheckHeld(image_, fileName);
    int failure = 0;
    if (!WriteBmp24CacheFile(fileName, width_, height_, RowsOf(image_), &failure))
        throw Exception(NotSavedText(fileName, SystemErrorText(failure != 0 ? failure : EIO)));
}

void TBigBitmap::StretchDrawTo(QPainter& painter, const QRect& target) const {
    if (image_.isNull() || target.isEmpty())
        return;
    // The strips are cut at whole target rows, each drawn from the exact (fractional)
    // source rows it covers, so every target row samples as a single drawing would.
    const std::int64_t strips = std::min<std::int64_t>(target.height(), (height_ + stripRows(image_.bytesPerLine()) - 1) / stripRows(image_.bytesPerLine()));
    const qreal sourcePerTarget = qreal(height_) / target.height();
    for (std::int64_t i = 0; i < strips; ++i) {
        const int t0 = int(i * target.height() / strips);
        const int t1 = int((i + 1) * target.height() / strips);
        if (t1 <= t0)
            continue;
        painter.drawImage(QRectF(target.x(), target.y() + t0, target.width(), t1 - t0), image_,
                          QRectF(0, t0 * sourcePerTarget, width_, (t1 - t0) * sourcePerTarget));
    }
}

// --- TBigCanvas ---

void TBigCanvas::setUpPainter(QPainter& painter, bool withPen, bool withBrush) const {
    painter.setRenderHint(QPainter::Antialiasing, false);
    QColor penColor = colorOf(Pen.Color);
    if (Pen.Mode == pmBlack)
        penColor = Qt::black;
    else if (Pen.Mode == pmWhite)
        penColor = Qt::white;
    if (!withPen || Pen.Style == psClear || Pen.Mode == pmNop) {
        painter.setPen(Qt::NoPen);
    } else {
        QPen pen(penColor);
        if (Pen.Width > 1) {
            pen.setWidth(Pen.Width);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
        } else {
            pen.setWidth(0); // one pixel, whatever the transformation
            switch (Pen.Style) {
            case psDash: pen.setStyle(Qt::DashLine); break;
            case psDot: pen.setStyle(Qt::DotLine); break;
            case psDashDot: pen.setStyle(Qt::DashDotLine); break;
            case psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
            default: break;
            }
        }
        painter.setPen(pen);
    }
    if (withBrush && Brush.Style == bsSolid)
        painter.setBrush(colorOf(Brush.Color));
    else
        painter.setBrush(Qt::NoBrush);
    painter.setCompositionMode(compositionOf(Pen.Mode));
}

void TBigCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (owner_.View().isNull())
        return;
    QPainter painter(&owner_.View());
    setUpPainter(painter, true, true);
    painter.drawRect(outlineRect(x1, y1, x2, y2));
}

void TBigCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    if (owner_.View().isNull())
        return;
    QPainter painter(&owner_.View());
    setUpPainter(painter, true, true);
    painter.drawRoundedRect(outlineRect(x1, y1, x2, y2), std::abs(x3) / 2.0, std::abs(y3) / 2.0, Qt::AbsoluteSize);
}

void TBigCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    if (owner_.View().isNull())
        return;
    QPainter painter(&owner_.View());
    setUpPainter(painter, true, true);
    painter.drawEllipse(outlineRect(x1, y1, x2, y2));
}

void TBigCanvas::Draw(int x, int y, const QImage& graphic) {
    if (owner_.View().isNull() || graphic.isNull())
        return;
    QPainter painter(&owner_.View());
    painter.drawImage(x, y, graphic);
}

void TBigCanvas::Draw(int x, int y, const TBigBitmap& graphic) {
    CopyRect(QRect(x, y, graphic.Width(), graphic.Height()), graphic, QRect(0, 0, graphic.Width(), graphic.Height()));
}

void TBigCanvas::StretchDraw(const QRect& rect, const QImage& graphic) {
    if (owner_.View().isNull() || graphic.isNull())
        return;
    QPainter painter(&owner_.View());
    painter.drawImage(rect, graphic);
}

void TBigCanvas::StretchDraw(const QRect& rect, const TBigBitmap& graphic) {
    CopyRect(rect, graphic, QRect(0, 0, graphic.Width(), graphic.Height()));
}

void TBigCanvas::CopyRect(const QRect& destRect, const TBigBitmap& source, const QRect& sourceRect) {
    TBigBitmap& dest = owner_;
    if (dest.View().isNull() || source.View().isNull() || destRect.width() == 0 || destRect.height() == 0
        || sourceRect.width() == 0 || sourceRect.height() == 0)
        return;

    const bool mirrored = (destRect.width() < 0) != (sourceRect.width() < 0)
        || (destRect.height() < 0) != (sourceRect.height() < 0);
    if (destRect.size() == sourceRect.size() && !mirrored) {
        // Same size: a byte copy of the part that lies inside both bitmaps.
        int sx = std::min(sourceRect.x(), rightOf(sourceRect));
        int sy = std::min(sourceRect.y(), bottomOf(sourceRect));
        int dx = std::min(destRect.x(), rightOf(destRect));
        int dy = std::min(destRect.y(), bottomOf(destRect));
        int w = std::abs(sourceRect.width());
        int h = std::abs(sourceRect.height());
        auto clipStart = [&](int& s, int& d, int& n) {
            const int cut = std::max({0, -s, -d});
            s += cut;
            d += cut;
            n -= cut;
        };
        clipStart(sx, dx, w);
        clipStart(sy, dy, h);
        w = std::min({w, source.Width() - sx, dest.Width() - dx});
        h = std::min({h, source.Height() - sy, dest.Height() - dy});
        if (w <= 0 || h <= 0)
            return;
        const size_t bytes = size_t(w) * 3;
        // Overlapping rows of one bitmap are walked away from the side they move to.
        const bool upward = &source == &dest && dy > sy;
        for (int i = 0; i < h; ++i) {
            const int r = upward ? h - 1 - i : i;
            std::memmove(dest.GetScanline(dy + r) + size_t(dx) * 3, source.GetScanline(sy + r) + size_t(sx) * 3, bytes);
        }
        return;
    }

    // Scaled (or mirrored): nearest pixel, as StretchBlt's default mode.
    const QRect src = sourceRect.normalized().intersected(QRect(0, 0, source.Width(), source.Height()));
    if (src.isEmpty())
        return;
    const QRect normalSource = QRect(std::min(sourceRect.x(), rightOf(sourceRect)), std::min(sourceRect.y(), bottomOf(sourceRect)),
                                     std::abs(sourceRect.width()), std::abs(sourceRect.height()));
    const QRect normalDest = QRect(std::min(destRect.x(), rightOf(destRect)), std::min(destRect.y(), bottomOf(destRect)),
                                   std::abs(destRect.width()), std::abs(destRect.height()));
    // The part of the destination that the clipped source covers.
    const auto scale = [](int v, int from, int span, int to, int toSpan) {
        return to + int(std::int64_t(v - from) * toSpan / span);
    };
    QRect target(QPoint(scale(src.x(), normalSource.x(), normalSource.width(), normalDest.x(), normalDest.width()),
                        scale(src.y(), normalSource.y(), normalSource.height(), normalDest.y(), normalDest.height())),
                 QPoint(scale(src.x() + src.width(), normalSource.x(), normalSource.width(), normalDest.x(), normalDest.width()) - 1,
                        scale(src.y() + src.height(), normalSource.y(), normalSource.height(), normalDest.y(), normalDest.height()) - 1));
    QImage piece = source.View().copy(src);
    if (piece.isNull())
        throw EOutOfMemory(PictureMemoryText(src.width(), src.height()));
    if (mirrored) {
        const bool h = (destRect.width() < 0) != (sourceRect.width() < 0);
        const bool v = (destRect.height() < 0) != (sourceRect.height() < 0);
        piece = piece.mirrored(h, v);
        // Mirroring also mirrors where the clipped part lands inside the destination.
        if (h)
            target.moveLeft(normalDest.x() + rightOf(normalDest) - rightOf(target));
        if (v)
            target.moveTop(normalDest.y() + bottomOf(normalDest) - bottomOf(target));
    }
    QPainter painter(&dest.View());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(target, piece);
}

void TBigBitmap::Swap(TBigBitmap& other) noexcept {
    image_.swap(other.image_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(drawMode_, other.drawMode_);
}
