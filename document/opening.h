#pragma once
// Turning file names into page elements. OpenImageFile opens one file: a list file is
// expanded, an edit-data file goes to the edit-data reader, and a picture becomes the new
// working element (the previous one is put down as a layer first). OpenImageFiles opens
// several: all but the first become layers, the first the working element. The same
// OpenImageFile reopens a source in place for the program itself, steered by the
// document's reopen flags (ReopenInPlace, UndoRestoring, Reloading, PickingUp).
//
// A failed open changes nothing: the picture is read into temporary objects and only
// then does anything on the page move.

#include "document/elementui.h"
#include "document/layertable.h"

#include <QString>
#include <QStringList>
#include <optional>

inline const QString ListFileSiblingName = QStringLiteral("TEMPKW.LST");
inline const QString ListFileSiblingProgram = QStringLiteral("TovrenQD.exe");

// A list names files, one a line: far less than this even for every layer of a page.
inline constexpr qint64 MaxListFileBytes = qint64(1) << 20;

// The names in a list file, one a line (CR LF, CR or LF); blank lines name nothing.
// nullopt when it cannot be read: read as pictures are, it must be a regular file (no
// FIFO, no device) of at most MaxListFileBytes.
std::optional<QStringList> ReadListFile(const QString& fileName);
// The sibling program's hand-over list: named TEMPKW.LST (any case) with TovrenQD.exe in
// its own folder. Such a list is deleted once read.
bool IsSiblingListFile(const QString& fileName);

// Opens one file (see above). currentFileName: what CurrentFileName becomes once the
// open succeeded (nullopt: it stays). True when a picture was opened, a list file's
// pictures were, or an edit-data file was loaded.
bool OpenImageFile(TDocument& doc, TElementUi& ui, const QString& fileName,
                   const std::optional<QString>& currentFileName = std::nullopt);

// Opens two or more files: files[0] becomes the working element, the others layers (the
// last first, into the free slots 1..99). Nothing opens when any file is refused. While
// it runs the mode flag OpeningSeveral is set.
bool OpenImageFiles(TDocument& doc, TElementUi& ui, const QStringList& files);

// Files dropped on the window or pasted as a file list: one is opened (and becomes
// CurrentFileName), several as OpenImageFiles.
bool OpenDroppedFiles(TDocument& doc, TElementUi& ui, const QStringList& files);

// "ファイル読み込み中 i/n - Tovren Layzel"
QString OpeningProgressCaption(int i, int n);
