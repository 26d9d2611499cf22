#pragma once
// Reading the working image's source again, and handing a copy of it to the desktop's
// viewer. Where a reload comes from is decided afresh at each use from the element's own
// source path, never from a name remembered elsewhere: after a layer was picked up or a
// picture pasted, the file last opened is not the working element's source.

#include "document/elementui.h"
#include "document/layertable.h"

#include <QString>
#include <optional>

// The display and source name of a pasted picture.
inline const QString ClipboardSourceName = QStringLiteral("クリップボード");
inline const QString ReloadMissingMessage = QStringLiteral("読込みﾌｧｲﾙが存在しません。");

enum class TReloadSource { None, SourceFile, EditData };

struct TReloadFacts {
    QString FileName;                // FileName of the working element
    bool FileExists = false;         // it names an existing file
    QString EditDataFileName;        // the edit-data file the page came from
    bool EditDataReloadable = false; // that file exists and its SaveVer is above 1
};

// A pasted picture has nothing to reload. An element with a source path is read from
// that file while it exists; one without (it came out of an edit-data file) from the
// edit-data file while that can serve.
TReloadSource ChooseReloadSource(const TReloadFacts& facts);

// Opens the working image's own source file again in its place (the flags the caller has
// set, such as an undo's ReopenInPlace, apply too). Refuses with "読込みﾌｧｲﾙが存在しません。"
// when the element has no source file or the file is gone. False when nothing changed:
// refused, or the file could not be read, in which case the element stays as it was.
bool ReloadFromSourceFile(TDocument& doc, TElementUi& ui);
// The reopen both reloads share: fileName opened in the working element's place (it is
// replaced, not put down, and keeps its position); on failure it stays as it was.
bool ReopenForReload(TDocument& doc, TElementUi& ui, const QString& fileName,
                     const std::optional<QString>& currentFileName);

// The copy of the working image handed to the desktop: TovrenKwdTemp.<ext> in the work
// folder, of the kind its flags name (an unchanged JPEG as its bytes, a metafile, PNG or
// GIF as its file, anything else as a BMP of the picture as it now is, changes included).
// Returns the copy's path, or empty when it could not be written (no older copy is left
// under the name then).
QString CopyWorkingElementForWindow(const TDocument& doc, const QString& workFolder);
