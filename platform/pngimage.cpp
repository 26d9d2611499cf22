#include "platform/pngimage.h"
#include "platform/errors.h"

#include <QPainter>
#include <png.h>

QImage DecodePng(const QByteArray& bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // libpng's simplified reader keeps its own setjmp inside: a broken file comes back
    // as a zero result with the reason in png.message, never as a jump through us.
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), static_cast<size_t>(bytes.size())))
        throw EInvalidGraphic(QStringLiteral("PNG: %1").arg(QString::fromLatin1(png.message)));
    struct Release {
        png_image* p;
        ~Release() { png_image_free(p); }
    } release{&png};
    if (!GraphicSizeAllowed(png.width, png.height, 4))
        throw EInvalidGraphic(QStringLiteral("PNG: picture size %1 x %2 not supported").arg(png.width).arg(png.height));
    // Blue, green, red, alpha in memory is QImage's ARGB32 on a little-endian machine.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    png.format = PNG_FORMAT_BGRA;
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
    if (image.isNull())
        throw EOutOfMemory(QStringLiteral("PNG: out of memory"));
    if (!png_image_finish_read(&png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()), nullptr))
        throw EInvalidGraphic(QStringLiteral("PNG: %1").arg(QString::fromLatin1(png.message)));
    return image;
}

QByteArray EncodePng(const QImage& source) {
    const bool alpha = source.hasAlphaChannel();
    const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("PNG: no picture to save"));
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width());
    png.height = static_cast<png_uint_32>(image.height());
    png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    const auto stride = static_cast<png_int_32>(image.bytesPerLine());
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.constBits(), stride, nullptr))
        throw EInvalidGraphic(QStringLiteral("PNG: %1").arg(QString::fromLatin1(png.message)));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.constBits(), stride, nullptr))
        throw EInvalidGraphic(QStringLiteral("PNG: %1").arg(QString::fromLatin1(png.message)));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

bool ImageHasTransparency(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

void TPNGObject::LoadFromStream(const QByteArray& bytes) {
    QImage image = DecodePng(bytes);
    transparent_ = ImageHasTransparency(image);
    image_ = std::move(image);
    data_ = bytes;
}

QByteArray TPNGObject::SaveToStream() const {
    if (!data_.isEmpty())
        return data_;
    return EncodePng(transparent_ ? image_ : image_.convertToFormat(QImage::Format_BGR888));
}

void TPNGObject::Draw(QPainter& painter, const QRect& rect) const {
    if (!image_.isNull())
        painter.drawImage(rect, image_);
}

QImage TPNGObject::ToImage() const {
    if (image_.isNull())
        return {};
    return transparent_ ? image_ : image_.convertToFormat(QImage::Format_BGR888);
}

void TPNGObject::Assign(const QImage& image) {
    data_.clear();
    image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    transparent_ = !image_.isNull() && ImageHasTransparency(image_);
}
