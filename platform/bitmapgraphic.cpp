/*
 * Keeps one picture as a 24-bit blue-green-red QImage: loading decodes BMP bytes into it, Assign
 * converts any image to that format, and saving writes it back as a 24-bit BMP.
 */
#include "platform/bitmapgraphic.h"
#include "platform/bmpcodec.h"
#include "platform/errors.h"

#include <QBuffer>
#include <QPainter>

void TBitmapGraphic::LoadFromStream(const QByteArray& bytes) { image_ = ReadBmp(bytes); }

QByteArray TBitmapGraphic::SaveToStream() const {
    if (image_.isNull())
        throw EInvalidGraphic(QStringLiteral("Bitmap: no picture to save"));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    const QImage& image = image_;
    // Scan lines go to the writer unconverted, which relies on image_ being kept in Format_BGR888.
    if (!WriteBmp24(buffer, image.width(), image.height(),
                    [&image](std::int32_t y) { return image.constScanLine(y); }))
        throw EInvalidGraphic(QStringLiteral("Bitmap: cannot write the picture"));
    return out;
}

void TBitmapGraphic::Draw(QPainter& painter, const QRect& rect) const {
    if (!image_.isNull())
        painter.drawImage(rect, image_);
}

void TBitmapGraphic::Assign(const QImage& image) {
    image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_BGR888);
}
