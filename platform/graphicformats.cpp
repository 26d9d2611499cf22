/*
 * Keeps a process-wide list of picture formats behind a mutex, with each entry giving an
 * extension, a description for the dialog and a factory for the picture class. The entry points
 * normalise what they are given to a lower-case extension before they match it. Lookups return
 * copies of the entries, so the factories and the filter building run after the lock has been
 * released. GraphicFilter joins the list into the class library's filter string, and
 * QtFilterFromGraphicFilter turns such a string into Qt's form.
 */
#include "platform/graphicformats.h"
#include "platform/bitmapgraphic.h"
#include "platform/gifimage.h"
#include "platform/iconimage.h"
#include "platform/jpegimage.h"
#include "platform/magimage.h"
#include "platform/metafile.h"
#include "platform/pngimage.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// A factory for an empty picture of class T.
template <class T>
std::unique_ptr<TGraphic> Make() {
    return std::make_unique<T>();
}

struct Registry {
    QMutex mutex;
    std::vector<TGraphicFormat> formats;

    Registry() {
        // The class library's own formats first, then those of the picture packs.
        formats = {
            {QStringLiteral("jpg"), QStringLiteral("JPEG イメージファイル"), Make<TJPEGImage>},
            {QStringLiteral("jpeg"), QStringLiteral("JPEG イメージファイル"), Make<TJPEGImage>},
            {QStringLiteral("jpe"), QStringLiteral("JPEG イメージファイル"), Make<TJPEGImage>},
            {QStringLiteral("bmp"), QStringLiteral("ビットマップ"), Make<TBitmapGraphic>},
            {QStringLiteral("ico"), QStringLiteral("アイコン"), Make<TIcon>},
            {QStringLiteral("emf"), QStringLiteral("拡張メタファイル"), Make<TMetafile>},
            {QStringLiteral("wmf"), QStringLiteral("メタファイル"), Make<TMetafile>},
            {QStringLiteral("gif"), QStringLiteral("GIF イメージ"), Make<TGIFImage>},
            {QStringLiteral("png"), QStringLiteral("PNG イメージ"), Make<TPNGObject>},
            {QStringLiteral("mag"), QStringLiteral("MAG イメージ"), Make<TMAGImage>},
        };
    }
};

// Built on first use; a function-local static's initialisation runs once even with concurrent
// first callers.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

QString NormalExtension(const QString& text) {
    // Only the text after the last dot counts: "photo.JPG" and ".JPG" both give "jpg", and text
    // without a dot is lower-cased whole.
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    QString ext = dot >= 0 ? text.mid(dot + 1) : text;
    return ext.toLower();
}

} // namespace

void RegisterGraphicFormat(const QString& extension, const QString& description, TGraphicFactory create) {
    Registry& r = TheRegistry();
    QMutexLocker lock(&r.mutex);
    const QString ext = NormalExtension(extension);
    // An empty extension or an empty factory is ignored, so every entry in the list can create a
    // picture.
    if (ext.isEmpty() || !create)
        return;
    for (TGraphicFormat& f : r.formats)
        if (f.Extension == ext) {
            f.Description = description;
            f.Create = std::move(create);
            return;
        }
    r.formats.push_back({ext, description, std::move(create)});
}

void UnregisterGraphicFormat(const QString& extension) {
    Registry& r = TheRegistry();
    QMutexLocker lock(&r.mutex);
    const QString ext = NormalExtension(extension);
    // Removes the entry for the extension; an extension that is not registered leaves the list
    // unchanged.
    std::erase_if(r.formats, [&](const TGraphicFormat& f) { return f.Extension == ext; });
}

std::optional<TGraphicFormat> FindGraphicFormat(const QString& extensionOrFileName) {
    Registry& r = TheRegistry();
    QMutexLocker lock(&r.mutex);
    const QString ext = NormalExtension(extensionOrFileName);
    for (const TGraphicFormat& f : r.formats)
        if (f.Extension == ext)
            return f;
    return std::nullopt;
}

std::unique_ptr<TGraphic> CreateGraphicFor(const QString& fileName) {
    // The entry is a copy, so Create runs without the lock held, and a factory may call back into
    // the registry without blocking on the mutex.
    const std::optional<TGraphicFormat> f = FindGraphicFormat(fileName);
    return f ? f->Create() : nullptr;
}

std::vector<TGraphicFormat> GraphicFormats() {
    Registry& r = TheRegistry();
    QMutexLocker lock(&r.mutex);
    return r.formats;
}

// For jpg and png this gives "すべて (*.jpg;*.png)|*.jpg;*.png|JPEG イメージファイル (*.jpg)|*.jpg|PNG イメージ
// (*.png)|*.png"; with no formats registered, only the "すべて" pair remains, with empty masks.
QString GraphicFilter() {
    QStringList masks, entries;
    for (const TGraphicFormat& f : GraphicFormats()) {
        const QString mask = QStringLiteral("*.") + f.Extension;
        masks << mask;
        entries << QStringLiteral("%1 (%2)|%2").arg(f.Description, mask);
    }
    const QString all = masks.join(QLatin1Char(';'));
    return QStringLiteral("すべて (%1)|%1").arg(all) + (entries.isEmpty() ? QString() : QLatin1Char('|') + entries.join(QLatin1Char('|')));
}

QString QtFilterFromGraphicFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // The parts are read in pairs of name and masks; an odd part left over at the end is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // The masks shown in the name are cut off and written again from the mask part with
        // spaces, so "JPEG イメージファイル (*.jpg)|*.jpg" becomes "JPEG イメージファイル (*.jpg)". A name without
        // a parenthesis is kept whole.
        const qsizetype open = name.indexOf(QLatin1Char('('));
        if (open >= 0)
            name = name.left(open).trimmed();
        QString masks = parts[i + 1];
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(name, masks);
    }
    return out.join(QStringLiteral(";;"));
}
