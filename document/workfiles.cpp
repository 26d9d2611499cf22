/*
 * Builds the names of the work-folder files and runs the work-file writes, so that each write
 * failure adds to one count kept for the whole process. Each name builder joins the folder, a
 * fixed prefix, the element number and an extension. SourceFileName and ReopenSourceFileName
 * choose an Img<n> extension from a TSourceExt or from a layer's flags. WriteWorkFile,
 * PlaceWorkFile, SaveSourceBitmap and WriteCacheBitmap pass each write they attempt through
 * counted. WorkFileWriteFailures reads that count, so a caller can compare it before and after an
 * open.
 */
#include "document/workfiles.h"

#include "document/layertable.h"
#include "platform/bmpcodec.h"
#include "platform/filereplace.h"
#include "platform/messagetext.h"

#include <QDir>
#include <atomic>
#include <QFile>
#include <QFileInfo>

// The folder is joined as it stands, so it must already end in a separator. For n = 3 this gives
// <folder>Hs3.bmp.
QString LayerCacheFileName(const QString& workFolder, int n) {
    return workFolder + QStringLiteral("Hs%1.bmp").arg(n);
}

QString ImgFileName(const QString& workFolder, int n, const QString& ext) {
    return workFolder + QStringLiteral("Img") + QString::number(n) + ext;
}

QString SourceFileName(const QString& workFolder, int n, TSourceExt ext) {
    // The ".bmp" start value is kept when ext holds a value that no case names.
    const char* suffix = ".bmp";
    switch (ext) {
    case TSourceExt::Jpg: suffix = ".jpg"; break;
    case TSourceExt::Bmp: suffix = ".bmp"; break;
    case TSourceExt::Emf: suffix = ".emf"; break;
    case TSourceExt::Png: suffix = ".png"; break;
    case TSourceExt::Gif: suffix = ".gif"; break;
    }
    return ImgFileName(workFolder, n, QLatin1String(suffix));
}

// The first flag that is set wins, in the order GIF, PNG, EMF. A layer with both HsPng and
// MetaData set names Img<n>.png.
TSourceExt FlaggedSourceExt(const TLayer& layer) {
    if (layer.HsGif == 1)
        return TSourceExt::Gif;
    if (layer.HsPng == 1)
        return TSourceExt::Png;
    if (layer.MetaData == 1)
        return TSourceExt::Emf;
    return TSourceExt::Bmp;
}

QString ReopenSourceFileName(const QString& workFolder, int n, const TLayer& layer) {
    // Only CgType fkJpeg picks the .jpg file; any other CgType falls back to the flagged source.
    return SourceFileName(workFolder, n, layer.CgType == fkJpeg ? TSourceExt::Jpg : FlaggedSourceExt(layer));
}

QString ThumbnailFileName(const QString& workFolder, int n) { return workFolder + QStringLiteral("Wz%1.bmp").arg(n); }
QString PlacedBitmapFileName(const QString& workFolder, int n) { return workFolder + QStringLiteral("%1.bmp").arg(n); }
QString PlacedTransparentFileName(const QString& workFolder, int n) {
    return workFolder + QStringLiteral("Pt%1.dat").arg(n);
}
QString WorkingViewFileName(const QString& workFolder) { return workFolder + QStringLiteral("Image1.bmp"); }
QString PageSampleFileName(const QString& workFolder) { return workFolder + QStringLiteral("Sample.bmp"); }
QString TextFileName(const QString& workFolder, int n) { return workFolder + QStringLiteral("Text%1.txt").arg(n); }
QString LayerTableFileName(const QString& workFolder) { return workFolder + QStringLiteral("Save.ini"); }
QString EditDataWorkFileName(const QString& workFolder) { return workFolder + QStringLiteral("Save.dat"); }
QString ReloadImageFileName(const QString& workFolder, bool jpeg) {
    return workFolder + (jpeg ? QStringLiteral("TmpKwdImg0.jpg") : QStringLiteral("TmpKwdImg0.bmp"));
}
QString UndoFileName(const QString& undoFolder, int fileNo) { return undoFolder + QStringLiteral("%1.bmp").arg(fileNo); }
QString WindowCopyFileName(const QString& workFolder, const QString& ext) {
    return workFolder + QStringLiteral("TovrenKwdTemp") + ext;
}

// The exact spelling is tried first. After that, the first entry of the listing that matches
// without case is taken, hidden and system files included.
QString FindFileIgnoringCase(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

// When from equals to, success only means the file is there. For other names the target is deleted
// first, because QFile::rename does not overwrite an existing file.
bool MoveWorkFile(const QString& from, const QString& to) {
    if (from == to)
        return QFileInfo::exists(from);
    if (!QFileInfo::exists(from))
        return false;
    DeleteWorkFile(to);
    return QFile::rename(from, to);
}

void DeleteWorkFile(const QString& fileName) {
    if (QFileInfo::exists(fileName))
        QFile::remove(fileName);
}

namespace {
// Counts failed writes since start-up. It is only ever increased, never reset.
int writeFailures = 0;

// Passes the result through unchanged, adding one to writeFailures when it is false.
bool counted(bool written) {
    if (!written)
        ++writeFailures;
    return written;
}
} // namespace

int WorkFileWriteFailures() { return writeFailures; }

bool WriteWorkFile(const QString& fileName, const QByteArray& bytes, int* failure) {
    return counted(WriteScratchFile(fileName, bytes, failure));
}

// The counter is atomic, so callers on different threads get different names: Ahead0.tmp, then
// Ahead1.tmp, and so on.
QString AheadCopyName(const QString& workFolder) {
    static std::atomic<int> made{0};
    return workFolder + QStringLiteral("Ahead%1.tmp").arg(made++);
}

bool PlaceWorkFile(TScratchCopy& copy, const QString& fileName) {
    return counted(copy.Place(fileName));
}

// Any std::exception from the save is turned into false and counted as one failure.
bool SaveSourceBitmap(const TBigBitmap& bitmap, const QString& fileName) {
    try {
        bitmap.SaveToScratchFile(fileName);
        return true;
    } catch (const std::exception&) {
        return counted(false);
    }
}

bool WriteCacheBitmap(const QString& fileName, const QImage& image) {
    // A null image returns false before counted runs, so it writes nothing and does not add to the
    // count.
    return !image.isNull() && counted(WriteBmp24CacheFile(fileName, image));
}

QString WorkFolderUnusableMessage(const QString& workFolder) {
    // The folder is appended after a line break, in the shortened form ShortenedForMessage gives.
    return QStringLiteral("作業フォルダに書き込めないため、画像を開けません。\r") + ShortenedForMessage(workFolder);
}

QString WorkFilesNotWrittenMessage(const QString& workFolder) {
    return QStringLiteral("作業ファイルを書き込めませんでした。\r") + ShortenedForMessage(workFolder) +
           QStringLiteral("\r開いた画像の一部が表示されないことがあります。");
}
