/*
 * Decides where the working element is reloaded from, reopens its source in its own place, and
 * writes a copy of the working image for the desktop viewer. ChooseReloadSource judges only the
 * facts it is handed. ReloadFromSourceFile checks the element's own path, then passes to
 * ReopenForReload, which clears the caption and raises Reloading around OpenImageFile, putting the
 * caption back when the open fails.
 */
#include "document/reload.h"

#include "document/opening.h"
#include "document/pagemouse.h"
#include "document/workfiles.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

TReloadSource ChooseReloadSource(const TReloadFacts& facts) {
    // The clipboard name is tested first, so a pasted picture is never reloaded, whatever the
    // other facts say.
    if (facts.FileName == ClipboardSourceName)
        return TReloadSource::None;
    if (facts.FileName.isEmpty())
        return !facts.EditDataFileName.isEmpty() && facts.EditDataReloadable ? TReloadSource::EditData
                                                                             : TReloadSource::None;
    return facts.FileExists ? TReloadSource::SourceFile : TReloadSource::None;
}

bool ReloadFromSourceFile(TDocument& doc, TElementUi& ui) {
    const QString fileName = doc.Layers[0].FileName;
    // The empty name is ruled out before FileExists is asked about it.
    if (fileName.isEmpty() || fileName == ClipboardSourceName || !FileExists(fileName)) {
        ui.ShowError(ReloadMissingMessage);
        return false;
    }
    return ReopenForReload(doc, ui, fileName, fileName);
}

bool ReopenForReload(TDocument& doc, TElementUi& ui, const QString& fileName,
                     const std::optional<QString>& currentFileName) {
    // Without a caption the open replaces the working element instead of putting it down.
    const QString caption = doc.ElementCaption;
    doc.ElementCaption.clear();
    bool opened = false;
    {
        doc.Reloading = 1;
        // The guard lowers Reloading again even when OpenImageFile throws.
        const auto reloaded = qScopeGuard([&doc] { doc.Reloading = 0; });
        opened = OpenImageFile(doc, ui, fileName, currentFileName);
    }
    if (!opened)
        doc.ElementCaption = caption;
    return opened;
}

QString CopyWorkingElementForWindow(const TDocument& doc, const QString& workFolder) {
    const TLayer& working = doc.Layers[0];
    // A JPEG element is handed over through CopyLayerForWindow whatever its flagged extension.
    if (working.CgType == fkJpeg || FlaggedSourceExt(working) != TSourceExt::Bmp)
        return CopyLayerForWindow(workFolder, 0, working);
    // The picture's changes live only in the working bitmap until it is put down or saved.
    const QString copy = WindowCopyFileName(workFolder, QStringLiteral(".bmp"));
    // Deleting first means a failed save leaves no older copy under this name.
    DeleteWorkFile(copy);
    try {
        doc.WorkingImage.Bmp.SaveToScratchFile(copy);
    } catch (const std::exception&) {
        // An empty path tells the caller the copy could not be written.
        return {};
    }
    return copy;
}
