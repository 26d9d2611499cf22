/*
 * Keeps a decoded picture in the form its transparency calls for: Hold scans the alpha first, then
 * keeps a transparent picture as decoded or turns an opaque one into 24-bit BGR, and stores the
 * source bytes beside it. Draw scales the held pixels into the rectangle.
 */
#include "platform/heldpicture.h"
#include "platform/errors.h"
#include "platform/systemerror.h"

#include <QPainter>

void THeldPicture::LoadFromStream(const QByteArray& bytes) { Hold(Decode(bytes), bytes); }

void THeldPicture::Hold(QImage image, QByteArray bytes) {
    // Tested before OpaqueForm, whose 24-bit form has no alpha left to test.
    const bool transparent = ImageHasTransparency(image);
    image_ = transparent ? std::move(image) : OpaqueForm(std::move(image));
    transparent_ = transparent;
    data_ = std::move(bytes);
}

void THeldPicture::Draw(QPainter& painter, const QRect& rect) const {
    if (!image_.isNull())
        painter.drawImage(rect, image_);
}

bool TransparentGraphicSizeAllowed(std::int64_t width, std::int64_t height) {
    return GraphicSizeAllowed(width, height, 4 + 3);
}

QImage OpaqueForm(QImage image) {
    if (image.isNull() || image.format() == QImage::Format_BGR888)
        return image;
    QImage converted = image.convertToFormat(QImage::Format_BGR888);
    // A null result means the conversion could not allocate its pixels.
    if (converted.isNull())
        throw EOutOfMemory(PictureMemoryText(image.width(), image.height()));
    return converted;
}

bool ImageHasTransparency(const QImage& image) {
    // Without an alpha channel every pixel is opaque, so no scan is needed.
    if (!image.hasAlphaChannel())
        return false;
    for (int y = 0; y < image.height(); ++y) {
        // Each line is read as 32-bit QRgb values, as the ARGB32 precondition allows; the scan
        // stops at the first pixel below 255.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}
