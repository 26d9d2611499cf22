#pragma once
// The working image on the desktop clipboard and pictures and file lists pasted from it.
// Other programs here read pictures as "image/png" and "image/bmp", metafiles as their
// file's bytes under "image/x-emf" or "image/x-wmf", and copied files as "text/uri-list".
// A metafile copied by this program carries its Windows picture record (mapping mode and
// extents in hundredths of a millimetre) beside it under a type of its own, which also
// tells a paste that the metafile, not the bitmap offered with it, is the picture.

#include "document/elementui.h"
#include "document/layertable.h"
#include "platform/metafile.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QMimeData;

inline const QString PngMimeType = QStringLiteral("image/png");
inline const QString BmpMimeType = QStringLiteral("image/bmp");
inline const QString JpegMimeType = QStringLiteral("image/jpeg");
inline const QString EmfMimeType = QStringLiteral("image/x-emf");
inline const QString WmfMimeType = QStringLiteral("image/x-wmf");
inline const QString UriListMimeType = QStringLiteral("text/uri-list");
inline const QString MetafilePictMimeType = QStringLiteral("application/x-tovrenkw-metafilepict");

inline const QString ClipboardRefusedMessage = QStringLiteral("クリップボードに画像が入りません。");

// The Windows metafile picture record: MM_ANISOTROPIC and the picture's extents in
// hundredths of a millimetre, 26.4 to the pixel (not the exact 26.46).
struct TMetafilePict {
    std::int32_t MappingMode = 8;
    std::int32_t XExt = 0, YExt = 0;
    friend bool operator==(const TMetafilePict&, const TMetafilePict&) = default;
};
TMetafilePict MetafilePictFor(int widthPixels, int heightPixels);
// Three little-endian 32-bit integers in the record's order; nullopt for other bytes.
QByteArray EncodeMetafilePict(const TMetafilePict& pict);
std::optional<TMetafilePict> DecodeMetafilePict(const QByteArray& bytes);

// A picture as the clipboard offers it to other programs; null when it cannot be encoded.
std::unique_ptr<QMimeData> PictureMimeData(const QImage& picture);
// A metafile with its picture record and, for programs that read no metafiles, its
// picture at its own size over white; null when the metafile holds no picture.
std::unique_ptr<QMimeData> MetafileMimeData(const TMetafile& metafile);

// What Copy puts on the clipboard for a working image that is not a metafile: its source
// at the source's own pixel size with its changes, never the placed size (an unchanged
// JPEG decoded at full size, a PNG or GIF as its object holds it, else the working
// bitmap). Null when there is no picture.
QImage WorkingSourcePicture(const TDocument& doc);

// What a paste finds, read and decoded in full before anything on the page changes.
struct TClipboardContent {
    enum TKind { Nothing, FileList, Bitmap, Metafile } Kind = Nothing;
    QStringList Files;  // FileList: local paths in the list's order
    QImage Picture;     // Bitmap: 24 bits; Metafile: drawn over white at its own size
    TMetafile Meta;     // Metafile
};
// A list of local files comes first; then the metafile this program copied; then a
// bitmap (PNG, BMP or JPEG bytes, or a picture the toolkit converts); then a metafile
// from another program. Anything unreadable counts as nothing to paste.
TClipboardContent ReadClipboardContent(const QMimeData* mime);

// Puts a pasted picture down as the new working element "クリップボード" at its initial
// print size in the printable area's corner (the previous working element becomes a
// layer). Refuses with "レイヤー数が上限です。" at the layer limit and with
// "イメージサイズが大きすぎます。" when the picture at that print size would pass the
// size list's limits (PrintSizeTooLarge; a metafile as a transparent source); then
// nothing changes.
bool PasteClipboardPicture(TDocument& doc, TElementUi& ui, TClipboardContent& content);
