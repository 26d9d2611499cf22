#include "document/layersources.h"

#include "document/frameclip.h"
#include "document/layertable.h"
#include "document/workfiles.h"
#include "imaging/resample.h"
#include "platform/gifimage.h"
#include "platform/metafile.h"
#include "platform/paths.h"
#include "platform/pngimage.h"
#include "platform/systemerror.h"
#include "platform/regularfile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace {

void CheckSize(int width, int height) {
    if (width < 1 || height < 1)
        throw EInvalidDrawSize(PictureSizeText(width, height));
}

template <class TKind>
void DrawFile(QPainter& canvas, const QString& fileName, int left, int top, int width, int height) {
    CheckSize(width, height);
    TKind graphic;
    graphic.LoadFromFile(fileName);
    const QRect frame(left, top, width, height);
    canvas.save();
    // Transparent pixels keep what lies below; nothing is smoothed, as on Windows.
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // What a metafile's records draw past its frame shows nowhere: the view draws it into a
    // picture of the frame's size, and every other target (the printer, the print work
    // bitmap, the preview, the stored page picture) holds it to the frame as well.
    if constexpr (std::is_same_v<TKind, TMetafile>)
        DrawWithinFrame(canvas, graphic, frame);
    else
        graphic.Draw(canvas, frame);
    canvas.restore();
}

template <class TKind>
void DrawFileBig(TBigBitmap& bitmap, const QString& fileName, int left, int top, int width, int height) {
    CheckSize(width, height);
    if (bitmap.View().isNull())
        return;
    QPainter painter(&bitmap.View());
    DrawFile<TKind>(painter, fileName, left, top, width, height);
}

}  // namespace

void DrawEmfLayer(QPainter& canvas, int n, int left, int top, int width, int height) {
    DrawFile<TMetafile>(canvas, TWorkFiles::Img(n, QStringLiteral(".emf")), left, top, width, height);
}

void DrawPngLayer(QPainter& canvas, int n, int left, int top, int width, int height) {
    DrawFile<TPNGObject>(canvas, TWorkFiles::Img(n, QStringLiteral(".png")), left, top, width, height);
}

void DrawGifLayer(QPainter& canvas, int n, int left, int top, int width, int height) {
    DrawFile<TGIFImage>(canvas, TWorkFiles::Img(n, QStringLiteral(".gif")), left, top, width, height);
}

void DrawEmfLayerBig(TBigBitmap& bitmap, int n, int left, int top, int width, int height) {
    DrawFileBig<TMetafile>(bitmap, TWorkFiles::Img(n, QStringLiteral(".emf")), left, top, width, height);
}

void DrawPngLayerBig(TBigBitmap& bitmap, int n, int left, int top, int width, int height) {
    DrawFileBig<TPNGObject>(bitmap, TWorkFiles::Img(n, QStringLiteral(".png")), left, top, width, height);
}

void DrawGifLayerBig(TBigBitmap& bitmap, int n, int left, int top, int width, int height) {
    DrawFileBig<TGIFImage>(bitmap, TWorkFiles::Img(n, QStringLiteral(".gif")), left, top, width, height);
}

void DrawTransparentLayer(const TDocument& doc, QPainter& canvas, int n, int left, int top, int width, int height) {
    const TLayer& layer = doc.Layers[n];
    if (layer.MetaData == 1)
        DrawEmfLayer(canvas, n, left, top, width, height);
    if (layer.HsPng == 1)
        DrawPngLayer(canvas, n, left, top, width, height);
    if (layer.HsGif == 1)
        DrawGifLayer(canvas, n, left, top, width, height);
}

void DrawTransparentLayerBig(const TDocument& doc, TBigBitmap& bitmap, int n, int left, int top, int width,
                             int height) {
    const TLayer& layer = doc.Layers[n];
    if (layer.MetaData == 1)
        DrawEmfLayerBig(bitmap, n, left, top, width, height);
    if (layer.HsPng == 1)
        DrawPngLayerBig(bitmap, n, left, top, width, height);
    if (layer.HsGif == 1)
        DrawGifLayerBig(bitmap, n, left, top, width, height);
}

namespace {

struct TKeptPicture {
    TFileStamp Stamp; // of the work file it was drawn from
    QImage Picture;   // held in memory, or
    QString Written;  // the file it was written to
    QSize Size;       // its size either way
};

// Slots 1 .. LastLayer; used on the window thread only.
std::array<TKeptPicture, ElementCount> keptPictures;
std::int64_t keptBytes = 0;
std::int64_t writtenBytes = 0;
// A page at the view's scale is under 4 MB: enough for a page full of such layers.
constexpr std::int64_t KeptBytesMax = std::int64_t(64) << 20;
// Pictures past that go to the work folder, each no larger than what memory keeps and
// all together within a bound: a hundred layers placed at 700 x 700 take 196 MB there.
constexpr std::int64_t WrittenBytesMax = std::int64_t(1) << 30;
// A written picture: its width and height (32-bit little endian), then its rows of
// premultiplied ARGB32 pixels.
constexpr qint64 WrittenHeadBytes = 8;

std::int64_t PictureBytes(QSize size) { return std::int64_t(size.width()) * size.height() * 4; }

void ForgetKeptPicture(int n) {
    TKeptPicture& kept = keptPictures[std::size_t(n)];
    if (!kept.Written.isEmpty()) {
        DeleteWorkFile(kept.Written);
        writtenBytes -= PictureBytes(kept.Size);
    } else {
        keptBytes -= kept.Picture.sizeInBytes();
    }
    kept = TKeptPicture{};
}

bool WritePlacedPicture(const QString& fileName, const QImage& picture) {
    QByteArray bytes(WrittenHeadBytes + picture.sizeInBytes(), Qt::Uninitialized);
    qToLittleEndian<std::int32_t>(picture.width(), bytes.data());
    qToLittleEndian<std::int32_t>(picture.height(), bytes.data() + 4);
    std::memcpy(bytes.data() + WrittenHeadBytes, picture.constBits(), std::size_t(picture.sizeInBytes()));
    return WriteWorkFile(fileName, bytes);
}

// The picture written for size, or null when the file does not hold it.
QImage ReadPlacedPicture(const QString& fileName, QSize size) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() != WrittenHeadBytes + PictureBytes(size))
        return QImage();
    char head[WrittenHeadBytes];
    if (file.read(head, WrittenHeadBytes) != WrittenHeadBytes ||
        QSize(qFromLittleEndian<std::int32_t>(head), qFromLittleEndian<std::int32_t>(head + 4)) != size)
        return QImage();
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull() || picture.bytesPerLine() != qsizetype(size.width()) * 4 ||
        file.read(reinterpret_cast<char*>(picture.bits()), picture.sizeInBytes()) != picture.sizeInBytes())
        return QImage();
    return picture;
}

} // namespace

void KeepPlacedPicture(int n, const QString& sourceFile, const TGraphic& source, int width, int height) {
    if (n < 1 || n > LastLayer)
        return;
    ForgetKeptPicture(n);
    const std::int64_t bytes = std::int64_t(width) * height * 4;
    if (width < 1 || height < 1 || source.Empty() || bytes > KeptBytesMax)
        return;
    const bool inMemory = bytes <= KeptBytesMax - keptBytes;
    if (!inMemory && bytes > WrittenBytesMax - writtenBytes)
        return;
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return;
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        source.Draw(painter, picture.rect());
    }
    const TFileStamp stamp = FileStampOf(sourceFile);
    if (!stamp.Exists)
        return;
    TKeptPicture& kept = keptPictures[std::size_t(n)];
    if (inMemory) {
        keptBytes += picture.sizeInBytes();
        kept = {stamp, std::move(picture), QString(), QSize(width, height)};
        return;
    }
    const QString written = PlacedTransparentFileName(ExtractFilePath(sourceFile), n);
    if (!WritePlacedPicture(written, picture)) {
        DeleteWorkFile(written);
        return;
    }
    writtenBytes += bytes;
    kept = {stamp, QImage(), written, QSize(width, height)};
}

void ForgetKeptPictures() {
    for (int n = 1; n <= LastLayer; ++n)
        ForgetKeptPicture(n);
}

void DrawStoredTransparentLayer(const TDocument& doc, QPainter& canvas, int n, int left, int top, int width,
                                int height) {
    const TLayer& layer = doc.Layers[n];
    if (n >= 1 && n <= LastLayer && keptPictures[std::size_t(n)].Size.isValid()) {
        const TKeptPicture& kept = keptPictures[std::size_t(n)];
        const QString file = TWorkFiles::Img(n, layer.HsPng == 1 ? QStringLiteral(".png") : QStringLiteral(".gif"));
        if (layer.MetaData == 0 && (layer.HsPng == 1) != (layer.HsGif == 1) && kept.Size == QSize(layer.ImgW, layer.ImgH) &&
            FileStampOf(file) == kept.Stamp) {
            const QImage picture = kept.Written.isEmpty() ? kept.Picture : ReadPlacedPicture(kept.Written, kept.Size);
            if (!picture.isNull()) {
                CheckSize(width, height);
                canvas.save();
                canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
                canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
                canvas.drawImage(QRect(left, top, width, height), picture);
                canvas.restore();
                return;
            }
        }
        ForgetKeptPicture(n);
    }
    DrawTransparentLayer(doc, canvas, n, left, top, width, height);
}

void DrawWorkingPng(const TPNGObject& png, QImage& bitmap, int left, int top, int width, int height) {
    CheckSize(width, height);
    if (bitmap.isNull() || png.Empty())
        return;
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    png.Draw(painter, QRect(left, top, width, height));
}

void PrintPngLayer(QPainter& printer, TBigBitmap* printWorkBitmap, QPoint printWorkOrigin, int n, int x, int y,
                   int width, int height, int bandRows, bool keepInWork) {
    CheckSize(width, height);
    TPNGObject png;
    png.LoadFromFile(TWorkFiles::Img(n, QStringLiteral(".png")));
    // Composed a band at a time: a picture enlarged to the printed size would otherwise
    // be held whole beside the work bitmap.
    const int rows = bandRows >= 1 ? std::min(bandRows, height) : height;
    TBigBitmap composed(width, rows);
    composed.SetDrawMode(1);
    printer.save();
    printer.setRenderHint(QPainter::SmoothPixmapTransform, false);  // COLORONCOLOR
    for (int top = 0; top < height; top += rows) {
        const int count = std::min(rows, height - top);
        const QRect inWork(x - printWorkOrigin.x(), y + top - printWorkOrigin.y(), width, count);
        const QRect inBand(0, 0, width, count);
        composed.View().fill(Qt::white);
        if (printWorkBitmap != nullptr)
            composed.Canvas().CopyRect(inBand, *printWorkBitmap, inWork);
        {
            QPainter painter(&composed.View());
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.setClipRect(inBand);
            png.Draw(painter, QRect(0, -top, width, height));
        }
        printer.drawImage(QPoint(x, y + top), composed.View(), inBand);
        // Only the part inside the work bitmap goes back: the rest of the band was white.
        if (keepInWork && printWorkBitmap != nullptr)
            printWorkBitmap->Canvas().CopyRect(inWork, composed, inBand);
    }
    printer.restore();
}
