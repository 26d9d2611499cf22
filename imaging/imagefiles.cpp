#include "imaging/imagefiles.h"

#include "imaging/resample.h"

#include "imaging/spigraphic.h"
#include "platform/bmpcodec.h"
#include "platform/errors.h"
#include "platform/graphicformats.h"
#include "platform/iconimage.h"
#include "platform/magimage.h"
#include "platform/messagetext.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QtEndian>
#include <array>
#include <climits>
#include <exception>
#include <memory>

std::int64_t GetFileSizeOf(const QString& fileName) {
    if (fileName.isEmpty())
        return 0;
    const QFileInfo info(fileName);
    if (!info.exists() || !info.isFile())
        return 0;
    return info.size();
}

std::int32_t GetBmpBitCount(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInvalidGraphic(QStringLiteral("cannot open \"%1\"").arg(fileName));
    // The file header (14 bytes) is skipped and 40 bytes are taken as an info header;
    // what a short file does not have reads as zero.
    std::array<uchar, 14 + 40> head{};
    file.read(reinterpret_cast<char*>(head.data()), qint64(head.size()));
    const uchar* info = head.data() + 14;
    const std::uint32_t headerSize = qFromLittleEndian<std::uint32_t>(info);
    if (headerSize == 12) // OS/2 core header: the bit count is its 16-bit field at 10
        return qFromLittleEndian<std::uint16_t>(info + 10);
    return qFromLittleEndian<std::uint16_t>(info + 14);
}

void ReleaseJpegImage(TJPEGImage& jpeg) {
    jpeg.Assign(QImage());
    jpeg.SetCompressionQuality(1);
    jpeg.Compress();
}

QString FullExtension(const QString& fileName) {
    return ExtractFileExt(ExtractFileName(fileName)).toUpper();
}

bool IsJpegFileName(const QString& fileName) {
    const QString ext = FullExtension(fileName);
    return ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG") || ext == QLatin1String(".JPE");
}

TReaderKind ReaderKindOf(const QString& fileName) {
    const QString tail = fileName.right(4).toUpper();
    if (tail == QLatin1String(".JPG") || tail == QLatin1String("JPEG") || tail == QLatin1String(".JPE"))
        return TReaderKind::Jpeg;
    static const std::array<std::pair<const char*, TReaderKind>, 7> kinds{{
        {".BMP", TReaderKind::Bmp},
        {".GIF", TReaderKind::Gif},
        {".MAG", TReaderKind::Mag},
        {".PNG", TReaderKind::Png},
        {".ICO", TReaderKind::Ico},
        {".WMF", TReaderKind::Wmf},
        {".EMF", TReaderKind::Emf},
    }};
    for (const auto& [suffix, kind] : kinds)
        if (tail == QLatin1String(suffix))
            return kind;
    return TReaderKind::Other;
}

QString CannotOpenMessage(const QString& fileName) {
    return ShortenedForMessage(ExtractFileName(fileName)) + QStringLiteral("は開けません。");
}

bool NameWithinPathLimit(const QString& fileName) {
    return QFile::encodeName(fileName).size() < PATH_MAX;
}

bool CanOpenImageFile(const QString& fileName, const QStringList& pluginFilterMasks, const TReportError& report) {
    // No file can have such a name; nothing more is asked of it.
    if (!NameWithinPathLimit(fileName)) {
        report(CannotOpenMessage(fileName));
        return false;
    }
    if (GetFileSizeOf(fileName) <= 24) {
        report(CannotOpenMessage(fileName));
        return false;
    }
    const QString ext = FullExtension(fileName);
    static const QStringList builtIn{QStringLiteral(".BMP"), QStringLiteral(".JPG"), QStringLiteral(".JPE"),
                                     QStringLiteral(".JPEG"), QStringLiteral(".MAG"), QStringLiteral(".ICO"),
                                     QStringLiteral(".WMF"), QStringLiteral(".EMF"), QStringLiteral(".GIF"),
                                     QStringLiteral(".PNG")};
    if (builtIn.contains(ext))
        return true;
    if (ext == QLatin1String(".KWD")) {
        report(QStringLiteral("TovrenKW編集データ(*.KWD)は複数枚同時の読込みは出来ません。"));
        return false;
    }
    if (!ext.isEmpty()) {
        for (const QString& masks : pluginFilterMasks)
            for (const QString& part : masks.split(QLatin1Char(';')))
                if (SameText(ExtractFileExt(part.trimmed()), ext))
                    return true;
    }
    report(CannotOpenMessage(fileName));
    return false;
}

TJpegDrawingScale DrawingScaleAt(int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    return [width, height](QSize source) { return JpegScaleFor(source.width(), source.height(), width, height); };
}

void CheckJpegScanData(TJPEGImage& jpeg, TJPEGScale scale) {
    // The header says nothing of the scan data, and a file cut short or damaged there
    // would otherwise fail only when it is first drawn, deep inside a put-down. The
    // decoder reads every coefficient at any scale, so any scale finds what a full
    // decode would; the picture is kept for the drawing that decodes at that scale.
    const TJPEGScale was = jpeg.Scale();
    jpeg.SetScale(scale);
    try {
        jpeg.Bitmap();
    } catch (...) {
        jpeg.SetScale(was);
        throw;
    }
    jpeg.SetScale(was);
}

namespace {

// The big bitmap gets the picture's size, white, and the picture drawn at 0, 0 over it.
void DrawOverWhite(TBigBitmap& bmp, const TGraphic& graphic) {
    bmp.SetSize(graphic.Width(), graphic.Height());
    if (graphic.Width() <= 0 || graphic.Height() <= 0)
        return;
    QPainter painter(&bmp.View());
    painter.fillRect(QRect(0, 0, graphic.Width(), graphic.Height()), Qt::white);
    graphic.Draw(painter, QRect(0, 0, graphic.Width(), graphic.Height()));
}

template <class T>
void LoadDrawn(TBigBitmap& bmp, T* copyTo, const QString& fileName) {
    T picture;
    picture.LoadFromFile(fileName);
    if (picture.Empty())
        throw EInvalidGraphic(QStringLiteral("empty picture"));
    // An opaque picture is already what drawing it over white would give: the bitmap
    // shares its pixels (until either is changed) instead of holding a second copy.
    if constexpr (requires { picture.HasTransparency(); }) {
        if (!picture.HasTransparency() && picture.Image().format() == QImage::Format_BGR888)
            bmp.Assign(picture.Image());
        else
            DrawOverWhite(bmp, picture);
    } else {
        DrawOverWhite(bmp, picture);
    }
    if (copyTo)
        *copyTo = picture;
}

void LoadOther(TBigBitmap& bmp, const QString& fileName) {
    std::unique_ptr<TGraphic> picture;
    if (ReaderKindOf(fileName) == TReaderKind::Mag)
        picture = std::make_unique<TMAGImage>();
    else
        picture = std::make_unique<TSPIBitmap>();
    picture->LoadFromFile(fileName);
    if (picture->Empty())
        throw EInvalidGraphic(QStringLiteral("empty picture"));
    // Taken as it is, without a white fill: these pictures are opaque 24-bit ones, and
    // the bitmap shares their pixels (until either is changed) instead of holding a
    // second copy.
    bmp.Assign(picture->ToImage());
}

} // namespace

bool LoadImageFile(TBigBitmap* bmp, TJPEGImage* jpeg, TMetafile* meta, TPNGObject* png, TGIFImage* gif,
                   const QString& fileName, const TReportError& report, const TJpegDrawingScale& drawingScale) {
    try {
        if (jpeg)
            ReleaseJpegImage(*jpeg);
        if (bmp) {
            bmp->SetSize(0, 0);
            bmp->SetPixelFormat(TBigBitmap::pf24bit);
        }
        const TReaderKind kind = ReaderKindOf(fileName);
        if (kind == TReaderKind::Jpeg) {
            if (!jpeg)
                throw EInvalidGraphic(QStringLiteral("no JPEG object"));
            jpeg->SetPerformance(TJPEGPerformance::jpBestSpeed);
            jpeg->LoadFromFile(fileName);
            CheckJpegScanData(*jpeg, drawingScale ? drawingScale(QSize(jpeg->Width(), jpeg->Height()))
                                                  : TJPEGScale::jsEighth);
            return true;
        }
        if (!bmp)
            throw EInvalidGraphic(QStringLiteral("no bitmap"));
        switch (kind) {
        case TReaderKind::Bmp:
            // One reader serves every BMP variant at any size and reads straight into the
            // 24-bit buffer; the header read first fails for a file that cannot be opened.
            GetBmpBitCount(fileName);
            bmp->LoadFromFile(fileName);
            break;
        case TReaderKind::Gif:
            LoadDrawn<TGIFImage>(*bmp, gif, fileName);
            break;
        case TReaderKind::Png:
            LoadDrawn<TPNGObject>(*bmp, png, fileName);
            break;
        case TReaderKind::Wmf:
        case TReaderKind::Emf:
            LoadDrawn<TMetafile>(*bmp, meta, fileName);
            break;
        case TReaderKind::Ico:
            LoadDrawn<TIcon>(*bmp, nullptr, fileName);
            break;
        default:
            LoadOther(*bmp, fileName);
            break;
        }
        return true;
    } catch (const std::exception&) {
        report(CannotOpenMessage(fileName));
        return false;
    }
}

namespace {
QImage To24BitOverWhite(const QImage& image) {
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("empty picture"));
    if (image.format() == QImage::Format_BGR888)
        return image;
    QImage out(image.size(), QImage::Format_BGR888);
    if (out.isNull())
        throw EOutOfMemory(QStringLiteral("picture"));
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}
} // namespace

QImage LoadImageFileAsBitmap(const QString& fileName) {
    const TReaderKind kind = ReaderKindOf(fileName);
    switch (kind) {
    case TReaderKind::Jpeg: {
        TJPEGImage jpeg;
        jpeg.SetPerformance(TJPEGPerformance::jpBestSpeed);
        jpeg.LoadFromFile(fileName);
        return jpeg.Bitmap();
    }
    case TReaderKind::Bmp:
        return To24BitOverWhite(ReadBmpFile(fileName));
    case TReaderKind::Gif: {
        TGIFImage gif;
        gif.LoadFromFile(fileName);
        return To24BitOverWhite(gif.ToImage());
    }
    case TReaderKind::Mag: {
        TMAGImage mag;
        mag.LoadFromFile(fileName);
        return To24BitOverWhite(mag.ToImage());
    }
    case TReaderKind::Png: {
        TPNGObject png;
        png.LoadFromFile(fileName);
        return To24BitOverWhite(png.ToImage());
    }
    case TReaderKind::Ico: {
        TIcon icon;
        icon.LoadFromFile(fileName);
        return To24BitOverWhite(icon.ToImage());
    }
    case TReaderKind::Wmf:
    case TReaderKind::Emf: {
        TMetafile picture;
        picture.LoadFromFile(fileName);
        if (picture.Empty())
            throw EInvalidGraphic(QStringLiteral("empty picture"));
        QImage out(picture.Width(), picture.Height(), QImage::Format_BGR888);
        if (out.isNull())
            throw EOutOfMemory(QStringLiteral("picture"));
        out.fill(Qt::white);
        QPainter painter(&out);
        picture.Draw(painter, out.rect());
        return out;
    }
    default: {
        TSPIBitmap picture;
        picture.LoadFromFile(fileName);
        return To24BitOverWhite(picture.ToImage());
    }
    }
}
