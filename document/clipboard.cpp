/*
 * Converts between clipboard MIME data and the document. Outgoing pictures are encoded as PNG plus
 * a 24-bit BMP, and a metafile adds its own bytes and a 12-byte picture record. Incoming data is
 * decoded in full into a TClipboardContent by ReadClipboardContent, and only then does
 * PasteClipboardPicture turn that content into a new working element. Decoding failures of type
 * EInvalidGraphic become empty results here instead of leaving these functions.
 */
#include "document/clipboard.h"

#include "document/putdown.h"
#include "document/reload.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "platform/errors.h"
#include "platform/jpegimage.h"
#include "platform/numeric.h"
#include "platform/pngimage.h"
#include "settings/layerlimits.h"
#include "settings/sizecombo.h"
#include "settings/sizetext.h"

#include <QBuffer>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QtEndian>
#include <array>

namespace {

// Metafile types other programs use besides the ones this program writes.
const std::array<QString, 4> MetafileMimeTypes{EmfMimeType, WmfMimeType, QStringLiteral("image/emf"),
                                               QStringLiteral("image/wmf")};

// A picture with transparent parts laid on white, for the formats without transparency
// and for a paste, as it would lie on the page.
QImage opaque(const QImage& picture) {
    // A null picture comes back null, so callers need only one isNull test.
    if (picture.isNull())
        return picture;
    if (!picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_BGR888);
    // A size too large to allocate gives a null image, which is returned as it is so the caller
    // sees the failure.
    QImage on(picture.size(), QImage::Format_BGR888);
    if (on.isNull())
        return on;
    // White is filled first so that pixels drawn over it with partial or no alpha end up blended
    // with white.
    on.fill(Qt::white);
    QPainter painter(&on);
    painter.drawImage(0, 0, picture);
    return on;
}

QByteArray encodeBmp(const QImage& picture) {
    const QImage rgb = opaque(picture);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // WriteBmp24 asks for each row by index through the callback, reading straight from the
    // converted picture; a failed write gives an empty array.
    const bool written = WriteBmp24(buffer, rgb.width(), rgb.height(),
                                    [&rgb](std::int32_t y) { return rgb.constScanLine(y); });
    return written ? bytes : QByteArray();
}

// The first format found in the order PNG, BMP, JPEG decides; if its bytes fail to decode, the
// result is null and the later formats are not tried.
QImage decodeBitmap(const QMimeData& mime) {
    const QStringList formats = mime.formats();
    try {
        if (formats.contains(PngMimeType))
            return DecodePng(mime.data(PngMimeType));
        if (formats.contains(BmpMimeType))
            return ReadBmp(mime.data(BmpMimeType));
        if (formats.contains(JpegMimeType))
            return DecodeJpeg(mime.data(JpegMimeType), 1, false);
    } catch (const EInvalidGraphic&) {
        return {};
    }
    // Another format the toolkit reads, or a picture handed over within the process.
    return mime.hasImage() ? qvariant_cast<QImage>(mime.imageData()) : QImage();
}

// Tests the same formats that decodeBitmap reads, so the bitmap branch is taken exactly when
// decodeBitmap has something to try.
bool hasBitmap(const QMimeData& mime) {
    const QStringList formats = mime.formats();
    return formats.contains(PngMimeType) || formats.contains(BmpMimeType) || formats.contains(JpegMimeType) ||
           mime.hasImage();
}

// The first type in MetafileMimeTypes order wins: this program's EMF and WMF names before the
// other two.
QString metafileType(const QMimeData& mime) {
    const QStringList formats = mime.formats();
    for (const QString& type : MetafileMimeTypes)
        if (formats.contains(type))
            return type;
    return {};
}

// The metafile must load, have a positive width and height, and draw to a non-null picture; any
// failure gives an empty content of kind Nothing, never a partial one.
TClipboardContent readMetafile(const QMimeData& mime, const QString& type) {
    TClipboardContent content;
    try {
        content.Meta.LoadFromStream(mime.data(type));
    } catch (const EInvalidGraphic&) {
        return {};
    }
    if (content.Meta.Width() <= 0 || content.Meta.Height() <= 0)
        return {};
    content.Kind = TClipboardContent::Metafile;
    content.Picture = content.Meta.ToImage();
    return content.Picture.isNull() ? TClipboardContent{} : std::move(content);
}

} // namespace

// Each pixel is 26.4 hundredths of a millimetre, truncated: 100 pixels give 2640 and 37 pixels
// give 976.8, stored as 976.
TMetafilePict MetafilePictFor(int widthPixels, int heightPixels) {
    TMetafilePict pict;
    pict.XExt = Trunc(widthPixels * 26.4L);
    pict.YExt = Trunc(heightPixels * 26.4L);
    return pict;
}

// Mapping mode at offset 0, XExt at 4 and YExt at 8, little-endian whatever the host's byte order.
QByteArray EncodeMetafilePict(const TMetafilePict& pict) {
    QByteArray bytes(12, '\0');
    qToLittleEndian<std::int32_t>(pict.MappingMode, bytes.data());
    qToLittleEndian<std::int32_t>(pict.XExt, bytes.data() + 4);
    qToLittleEndian<std::int32_t>(pict.YExt, bytes.data() + 8);
    return bytes;
}

std::optional<TMetafilePict> DecodeMetafilePict(const QByteArray& bytes) {
    // Only exactly 12 bytes are accepted; empty or any other length gives nullopt, and the values
    // read are not checked.
    if (bytes.size() != 12)
        return std::nullopt;
    TMetafilePict pict;
    pict.MappingMode = qFromLittleEndian<std::int32_t>(bytes.constData());
    pict.XExt = qFromLittleEndian<std::int32_t>(bytes.constData() + 4);
    pict.YExt = qFromLittleEndian<std::int32_t>(bytes.constData() + 8);
    return pict;
}

// Both encodings must succeed, otherwise the result is null and the clipboard gets neither format.
std::unique_ptr<QMimeData> PictureMimeData(const QImage& picture) {
    if (picture.isNull())
        return nullptr;
    QByteArray png, bmp;
    try {
        png = EncodePng(picture);
    } catch (const Exception&) {
        return nullptr;
    }
    // The BMP lays transparent parts on white, while the PNG keeps them.
    bmp = encodeBmp(picture);
    if (png.isEmpty() || bmp.isEmpty())
        return nullptr;
    auto mime = std::make_unique<QMimeData>();
    mime->setData(PngMimeType, png);
    mime->setData(BmpMimeType, bmp);
    return mime;
}

std::unique_ptr<QMimeData> MetafileMimeData(const TMetafile& metafile) {
    if (metafile.Empty())
        return nullptr;
    // The rendered metafile supplies the PNG and BMP for readers without metafile support.
    std::unique_ptr<QMimeData> mime = PictureMimeData(metafile.ToImage());
    if (!mime)
        return nullptr;
    mime->setData(metafile.Enhanced() ? EmfMimeType : WmfMimeType, metafile.Data());
    // The record's presence is what makes ReadClipboardContent prefer this metafile to the bitmap
    // offered with it.
    mime->setData(MetafilePictMimeType,
                  EncodeMetafilePict(MetafilePictFor(metafile.Width(), metafile.Height())));
    return mime;
}

// Slot 0 is the working element; its source is chosen by testing in order the JPEG type, the PNG
// flag, the GIF flag, and otherwise the working bitmap.
QImage WorkingSourcePicture(const TDocument& doc) {
    const TLayer& working = doc.Layers[0];
    const TWorkingImage& image = doc.WorkingImage;
    try {
        if (working.CgType == fkJpeg)
            return DecodeJpeg(image.Jpeg.Data(), 1, false);
        if (working.HsPng == 1)
            return image.Png.ToImage();
        if (working.HsGif == 1)
            return image.Gif.ToImage();
    } catch (const EInvalidGraphic&) {
        return {};
    }
    return image.Bmp.ToImage();
}

TClipboardContent ReadClipboardContent(const QMimeData* mime) {
    TClipboardContent content;
    if (!mime)
        return content;
    // Non-local URLs are dropped; if none is local, the picture formats are tried next.
    if (mime->hasUrls()) {
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                content.Files.append(url.toLocalFile());
        if (!content.Files.isEmpty()) {
            content.Kind = TClipboardContent::FileList;
            return content;
        }
    }
    const QString metafile = metafileType(*mime);
    if (!metafile.isEmpty() && mime->hasFormat(MetafilePictMimeType))
        return readMetafile(*mime, metafile);
    // A bitmap outranks a metafile from another program, which is read only when no bitmap format
    // is offered.
    if (hasBitmap(*mime)) {
        // A decode failure leaves Picture null, and the kind becomes Nothing.
        content.Picture = opaque(decodeBitmap(*mime));
        content.Kind = content.Picture.isNull() ? TClipboardContent::Nothing : TClipboardContent::Bitmap;
        return content;
    }
    if (!metafile.isEmpty())
        return readMetafile(*mime, metafile);
    return content;
}

// Every refusal is checked before PutDownWorkingElement, so a refused paste leaves the document
// and window as they were.
bool PasteClipboardPicture(TDocument& doc, TElementUi& ui, TClipboardContent& content) {
    if (content.Kind != TClipboardContent::Bitmap && content.Kind != TClipboardContent::Metafile)
        return false;
    if (GetLayerCount(doc) >= MaxLayerCount) {
        ui.ShowError(LayerLimitMessage);
        return false;
    }
    if (content.Picture.isNull())
        return false;
    // The limits are those of the print size, as the size list checks them: the picture
    // is placed at its initial percent, which is what an open of the same picture gives.
    const TElementSettings settings = ui.Settings();
    const int w = content.Picture.width(), h = content.Picture.height();
    const std::int32_t p = InitialPercent(settings, QSize(w, h));
    if (PrintSizeTooLarge(w, h, p, content.Kind == TClipboardContent::Metafile)) {
        ui.ShowError(ImageTooLargeMessage);
        return false;
    }

    // The current working element goes into a layer before slot 0 is reused for the paste.
    PutDownWorkingElement(doc, ui);
    TLayer& working = doc.Layers[0];
    TWorkingImage& image = doc.WorkingImage;
    StartNewElement(working);
    working.LayerType = lkImage;
    image.Bmp.Assign(content.Picture);
    if (content.Kind == TClipboardContent::Metafile) {
        image.Meta = content.Meta;
        working.MetaData = 1;
        WriteWorkFile(SourceFileName(settings.WorkFolder, 0, TSourceExt::Emf), image.Meta.Data());
    } else {
        SaveSourceBitmap(image.Bmp, SourceFileName(settings.WorkFolder, 0, TSourceExt::Bmp));
    }
    // The pasted picture counts as an unchanged source.
    doc.ImageModified = 0;

    // View size is pixels × percent / 100 × ViewScale, truncated: 800 pixels at 50 percent and
    // ViewScale 0.5 give 200.
    ui.ResizeImage1(Trunc(Real(w) * p / 100 * settings.ViewScale), Trunc(Real(h) * p / 100 * settings.ViewScale));
    // The picture starts at the printable area's top-left; ApplyPositionChoice below may move it.
    ui.MoveImage1(settings.PrintableArea.left(), settings.PrintableArea.top());

    working.OrigWidth = w;
    working.OrigHeight = h;
    working.FileName = working.FileNameL = ClipboardSourceName;
    doc.ElementCaption = ClipboardSourceName;
    doc.CurrentFileName = ClipboardSourceName;
    ClearWorkingUndoRow(doc, ui);
    ui.RenderNewWorkingElement();
    ui.SetDocumentCaption(ClipboardSourceName);

    // The size text is derived from the same percent that passed the size check, in the settings'
    // unit, then inserted and selected in the list.
    working.ImgSize = SizeTextForPercent(p, SizeUnitsOf(settings));
    ui.InsertSizeText(working.ImgSize);
    ui.SelectSizeText(working.ImgSize);
    ui.ApplyPositionChoice();

    doc.DocumentLoaded = 1;
    doc.PageChanged = true;
    ui.SetEditModeMenus(1);
    ui.DisableMenuItems({QStringLiteral("ReLoad1")});
    ui.SetImage1Visible(true);
    ui.RaiseImage1();
    return true;
}
