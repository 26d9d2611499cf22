#pragma once
// Copying the source of every image element out to a folder of the user's, each under
// its own display name with the extension of its kind. Each display name is copied once;
// a file already in the folder is replaced only when the user agrees, and a name that
// holds no regular file (a folder, a FIFO, a device) never. A copy that cannot be made
// is told in the error box with its cause.

#include "document/layertable.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The extension of element's copy: "jpg" for an unchanged JPEG, then "emf", "png" or
// "gif" by its flags (the later one wins), else "bmp".
QString SplitSaveExtension(const TLayer& element);

// The file an element with display name nameL is copied to in folder (ending in "/").
// Only the last part of the name counts, so a name from an edit-data file cannot point
// outside the folder; a name whose last part is empty, "." or ".." or has nothing before
// its extension gives no target.
std::optional<QString> SplitSaveTarget(const QString& folder, const QString& nameL, const QString& extension);

struct TSplitSaveUi {
    // The error box.
    std::function<void(const QString& message)> ShowError;
    // Asked when the target exists; true to replace it.
    std::function<bool(const QString& question)> AskOverwrite;
};

// Copies the elements 0..102 in order into folder (ending in "/") and returns the display
// names copied, in element order.
QStringList SplitAndSave(const TDocument& doc, const QString& workFolder, const QString& folder,
                         const TSplitSaveUi& ui);

// "<n>枚の画像をコピーしました。\r<names joined by " / ">"
QString SplitSaveResultMessage(const QStringList& names);
