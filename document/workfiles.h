#pragma once
// Names of the per-element files in the work folder, built here and nowhere else.
// n = 0 is the working element, 1..102 the layers. Each name is built by one function
// that takes the folder; TWorkFiles gives the same names in the program's own work folder.

#include "settings/appfolders.h"

#include "platform/bigbitmap.h"
#include "platform/filereplace.h"

#include <QImage>
#include <QString>

// Hs<n>.bmp: the element's picture at its placed size, as composed onto the page.
QString LayerCacheFileName(const QString& workFolder, int n);

struct TLayer;

// The kinds of an image element's source file Img<n>.<ext>.
enum class TSourceExt { Jpg, Bmp, Emf, Png, Gif };

// Img<n><ext> with ext ".jpg", ".bmp", ".emf" (a WMF too), ".png" or ".gif".
QString ImgFileName(const QString& workFolder, int n, const QString& ext);
QString SourceFileName(const QString& workFolder, int n, TSourceExt ext);
// The source file that an element's flags name beside a JPEG: Img<n>.gif when HsGif,
// .png when HsPng, .emf when MetaData, else .bmp.
TSourceExt FlaggedSourceExt(const TLayer& layer);
// The file a layer's picture is reopened from: Img<n>.jpg for an unchanged JPEG
// (CgType 1), otherwise the flagged file.
QString ReopenSourceFileName(const QString& workFolder, int n, const TLayer& layer);

// Wz<n>.bmp: the wizard's thumbnail of an image element.
QString ThumbnailFileName(const QString& workFolder, int n);
// <n>.bmp: a plain image layer resampled to its placed size at view scale 1.
QString PlacedBitmapFileName(const QString& workFolder, int n);
// Pt<n>.dat: a transparent layer's source drawn at its placed size over nothing, kept
// for the page's recomposition when memory holds no more such pictures.
QString PlacedTransparentFileName(const QString& workFolder, int n);
// Image1.bmp: the working element's view as rendered, before its frame.
QString WorkingViewFileName(const QString& workFolder);
// Sample.bmp: the whole page picture.
QString PageSampleFileName(const QString& workFolder);
// Text<n>.txt: the lines of text element n (edit-data files only).
QString TextFileName(const QString& workFolder, int n);
// Save.ini and Save.dat: an edit-data file's layer table and the compound file a save
// builds before it goes to its target.
QString LayerTableFileName(const QString& workFolder);
QString EditDataWorkFileName(const QString& workFolder);
// TmpKwdImg0.jpg or TmpKwdImg0.bmp: one image taken out of an edit-data file to reload.
QString ReloadImageFileName(const QString& workFolder, bool jpeg);
// <k>.bmp in the undo folder: the picture of colour-undo step k (numbered across the
// whole document).
QString UndoFileName(const QString& undoFolder, int fileNo);
// TovrenKwdTemp<ext>: the copy of a source handed to the desktop's viewer (ext ".jpg"...).
QString WindowCopyFileName(const QString& workFolder, const QString& ext);

// A file of the folder whose name equals name without regard to case; the exact spelling
// is tried first. Empty when there is none. Names read from files go through here.
QString FindFileIgnoringCase(const QString& folder, const QString& name);

// Moves a work file to another name; an existing target is deleted first. Returns false
// when the source is missing or the move failed (the work files report nothing).
bool MoveWorkFile(const QString& from, const QString& to);
// Deletes a work file if it exists.
void DeleteWorkFile(const QString& fileName);
// Writes bytes to a work file, replacing it once everything is written; the copy is a
// plain file the user may write (no read-only or hidden state comes with it). Work files
// are rebuilt or thrown away at the next start, so none of them is synced to disk.
// failure, when given, holds the system's error number when the file was not written.
bool WriteWorkFile(const QString& fileName, const QByteArray& bytes, int* failure = nullptr);
// A name in the work folder for a copy written ahead of its turn (see TScratchCopy),
// different at each call.
QString AheadCopyName(const QString& workFolder);
// Gives a copy written ahead its work file's name, counted as a write of that file.
bool PlaceWorkFile(TScratchCopy& copy, const QString& fileName);
// Saves a decoded source (Img<n>.bmp) the same way.
bool SaveSourceBitmap(const TBigBitmap& bitmap, const QString& fileName);
// Writes a picture that is drawn again from its element's source whenever it is
// missing (Hs<n>.bmp, Wz<n>.bmp, <n>.bmp, Image1.bmp): replaced whole, not synced.
// False when it could not be written, or for a null picture (nothing is written).
bool WriteCacheBitmap(const QString& fileName, const QImage& image);

// How many work-file writes have failed since the program started. An open compares
// the count before and after, so that it can tell the user once.
int WorkFileWriteFailures();

// A work folder that does not exist or that we cannot write: nothing can be opened, for
// every picture on the page lives on in its work files.
QString WorkFolderUnusableMessage(const QString& workFolder);
// Some work files of an open could not be written (the disk full, the folder gone).
QString WorkFilesNotWrittenMessage(const QString& workFolder);

namespace TWorkFiles {

// Img<n><ext>: the element's source as loaded (ext ".jpg", ".bmp", ".emf", ".png", ".gif").
inline QString Img(int n, const QString& ext) { return ImgFileName(AppFolders().WorkFolder, n, ext); }
// Hs<n>.bmp: the layer at its placed size as the page shows it.
inline QString Hs(int n) { return LayerCacheFileName(AppFolders().WorkFolder, n); }

} // namespace TWorkFiles
