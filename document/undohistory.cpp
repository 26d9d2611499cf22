#include "document/undohistory.h"

#include "document/imageoperation.h"
#include "document/reload.h"
#include "document/workfiles.h"

#include <algorithm>

namespace {

const QString RestoredCaption = QStringLiteral("CGレイヤー");

bool Filled(const TUndoEntry& entry) { return entry.FileNo != 0; }

// Reopens the working element's picture in place through `open`, then turns it from
// the orientation it was recorded in into the element's current one. The opener keeps
// the element's place, names and history while UndoRestoring is set; when it fails,
// the element is left as it was.
bool ReopenTurned(TDocument& doc, TElementUi& ui, const TCornerMap& recorded, const std::function<bool()>& open) {
    TLayer& working = doc.Layers[0];
    const QRect geometry = ui.Image1Bounds();
    const QString caption = doc.ElementCaption;
    doc.ReopenInPlace = 1;
    doc.ReopenGeometry = geometry;
    doc.UndoRestoring = 1;
    ui.SetImage1Visible(false);
    const bool opened = open();
    if (opened) {
        TCornerMap reached = recorded;
        for (TImageOperation op : OrientationCommands(recorded, working.Corners)) {
            if (!TurnWorkingImage(doc, ui, op)) {
                // The map must describe the pixels as they are.
                working.Corners = reached;
                break;
            }
            reached = TurnedCorners(reached, op);
        }
        ui.ResizeImage1(geometry.width(), geometry.height());
    }
    doc.UndoRestoring = 0;
    doc.ReopenInPlace = 0;
    doc.ElementCaption = opened ? RestoredCaption : caption;
    if (!opened)
        ui.SetImage1Visible(true);
    return opened;
}

void FinishRestore(TDocument& doc, TElementUi& ui, int position) {
    doc.Layers[0].Undo.Position = position;
    doc.PageChanged = true;
    ShowUndoRow(doc, ui);
    ui.DrawPreviewWindow();
    ui.RefreshWorkingElement();
    ui.SetImage1Visible(true);
    // The status bar describes a shown element only; the reopening left it empty.
    ui.UpdateStatusBar();
}

} // namespace

QString UndoCaption(TUndoKind kind) {
    switch (kind) {
    case ukBrightnessContrast: return QStringLiteral("明るさ・コントラスト");
    case ukColourBalance: return QStringLiteral("カラーバランス");
    case ukHueSaturation: return QStringLiteral("色相・彩度");
    case ukGamma: return QStringLiteral("ガンマ補正");
    case ukRasterOperation: return QStringLiteral("ラスタオペレーション");
    case ukGrayscale: return QStringLiteral("グレースケール");
    case ukInvert: return QStringLiteral("階調の反転");
    }
    return {};
}

int UndoLimit(const TElementSettings& settings) { return std::clamp(settings.UndoMax, 0, UndoEntryCount - 1); }

void ShowUndoRow(const TDocument& doc, TElementUi& ui) {
    const TUndoHistory& row = doc.Layers[0].Undo;
    ui.HideUndoMenuItems();
    bool any = false;
    for (int k = 1; k <= UndoLimit(ui.Settings()); ++k) {
        const TUndoEntry& entry = row.Entries[std::size_t(k)];
        if (!Filled(entry))
            continue;
        ui.ShowUndoMenuItem(k, entry.Caption, row.Position == k);
        any = true;
    }
    ui.CheckOriginalUndoItems(any && row.Position == 0);
    ui.SetUndoMenusEnabled(any);
}

bool AddUndoStep(TDocument& doc, TElementUi& ui, TUndoKind kind) {
    const TElementSettings settings = ui.Settings();
    const int limit = UndoLimit(settings);
    if (limit < 1)
        return false;
    TLayer& working = doc.Layers[0];
    TUndoHistory& row = working.Undo;
    const std::int32_t n = doc.NextUndoNumber;
    try {
        doc.WorkingImage.Bmp.SaveToScratchFile(UndoFileName(settings.UndoFolder, n));
    } catch (const Exception& e) {
        ui.ShowError(e.Message());
        return false;
    }

    // The steps after the current one are dropped.
    const int next = row.Position + 1;
    if (next >= 1 && next <= limit && Filled(row.Entries[std::size_t(next)])) {
        for (int i = next; i <= limit; ++i) {
            TUndoEntry& entry = row.Entries[std::size_t(i)];
            if (Filled(entry))
                DeleteWorkFile(UndoFileName(settings.UndoFolder, entry.FileNo));
            entry = TUndoEntry{};
        }
    }
    int c = 0;
    for (int i = 1; i <= limit && c == 0; ++i)
        if (!Filled(row.Entries[std::size_t(i)]))
            c = i;
    if (c == 0) {
        // Full: the oldest step is forgotten.
        DeleteWorkFile(UndoFileName(settings.UndoFolder, row.Entries[1].FileNo));
        for (int i = 1; i < limit; ++i)
            row.Entries[std::size_t(i)] = row.Entries[std::size_t(i) + 1];
        c = limit;
    }
    row.Entries[std::size_t(c)] = TUndoEntry{n, UndoCaption(kind), working.Corners};
    row.Position = c;
    doc.NextUndoNumber = n + 1;
    ShowUndoRow(doc, ui);
    return true;
}

bool RestoreUndoStep(TDocument& doc, TElementUi& ui, int k) {
    const TElementSettings settings = ui.Settings();
    TLayer& working = doc.Layers[0];
    if (k < 1 || k > UndoLimit(settings) || k == working.Undo.Position)
        return false;
    const TUndoEntry step = working.Undo.Entries[std::size_t(k)];
    if (!Filled(step))
        return false;
    const TFileKind kindBefore = working.CgType;
    const bool restored = ReopenTurned(doc, ui, step.Corners, [&] {
        if (!ReopenForReload(doc, ui, UndoFileName(settings.UndoFolder, step.FileNo), std::nullopt))
            return false;
        // The step's picture is the source now; one of JPEG origin stays marked so, to
        // be re-encoded when saved, and its old JPEG bytes are no longer the picture.
        if (kindBefore != fkBitmap) {
            if (kindBefore != fkJpegChanged)
                DeleteWorkFile(SourceFileName(settings.WorkFolder, 0, TSourceExt::Jpg));
            working.CgType = fkJpegChanged;
        }
        return true;
    });
    if (restored)
        FinishRestore(doc, ui, k);
    return restored;
}

bool RestoreLoadedPicture(TDocument& doc, TElementUi& ui, const std::function<bool()>& reload) {
    if (doc.Layers[0].Undo.Position == 0)
        return false;
    // The picture as loaded is in the orientation of a fresh source.
    const bool restored = ReopenTurned(doc, ui, TCornerMap{}, reload);
    if (restored)
        FinishRestore(doc, ui, 0);
    return restored;
}
