#include "platform/graphic.h"
#include "platform/errors.h"

#include "platform/filereplace.h"
#include "platform/regularfile.h"
#include "platform/systemerror.h"

#include <QFile>
#include <limits>

QByteArray ReadGraphicFile(const QString& fileName) {
    // A regular file is read into memory of its own size in one go: growing a buffer as
    // it reads maps a larger one and copies the whole picture file once more.
    QByteArray bytes;
    if (ReadRegularFile(fileName, std::numeric_limits<qint64>::max() - 1, bytes) == TRegularFileRead::Read)
        return bytes;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInvalidGraphic(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInvalidGraphic(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    return bytes;
}

void TGraphic::LoadFromFile(const QString& fileName) { LoadFromStream(ReadGraphicFile(fileName)); }

void TGraphic::SaveToFile(const QString& fileName) const {
    // Encode first: a picture that cannot be written must not leave an empty file.
    const QByteArray bytes = SaveToStream();
    QString cause;
    if (!ReplaceWithBytes(fileName, bytes, cause))
        throw Exception(NotSavedText(fileName, cause));
}

bool GraphicSizeAllowed(std::int64_t width, std::int64_t height, int bytesPerPixel) {
    if (width <= 0 || height <= 0 || width > MaxGraphicPixelBytes || height > MaxGraphicPixelBytes)
        return false;
    const std::int64_t row = (width * bytesPerPixel + 3) / 4 * 4;
    return row <= MaxGraphicPixelBytes / height;
}

void CheckGraphicSize(std::int64_t width, std::int64_t height, int bytesPerPixel, const char* what) {
    if (!GraphicSizeAllowed(width, height, bytesPerPixel))
        throw EInvalidGraphic(QStringLiteral("%1: picture size %2 x %3 not supported")
                                  .arg(QLatin1String(what)).arg(width).arg(height));
}
