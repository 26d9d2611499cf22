/*
 * Returns the document to empty. Slots 1 to LastLayer are freed, the working element becomes a
 * blank 40×40 image, and the kept pictures and work folders are cleared. Every slot's element
 * state and undo entries are reset, and the window is told through TDocumentUi which controls to
 * hide, refill and disable. The page is repainted only once start-up is done.
 */
#include "document/deleteall.h"

#include "document/layersources.h"
#include "document/putdown.h"

QStringList DeleteAllDisabledMenuItems() {
    return {QStringLiteral("R5"),  QStringLiteral("ReLoad1"), QStringLiteral("Copy1"), QStringLiteral("I2"),
            QStringLiteral("Save1"), QStringLiteral("Save2"), QStringLiteral("S3"),    QStringLiteral("V3"),
            QStringLiteral("V4"),  QStringLiteral("N40"),     QStringLiteral("N41"),   QStringLiteral("D3"),
            QStringLiteral("R8"),  QStringLiteral("Z1"),      QStringLiteral("R1"),    QStringLiteral("C2"),
            QStringLiteral("B1"),  QStringLiteral("N6"),      QStringLiteral("M1"),    QStringLiteral("O2"),
            QStringLiteral("G1"),  QStringLiteral("N5"),      QStringLiteral("U1"),    QStringLiteral("U2")};
}

void DeleteAll(TDocument& doc, TDocumentUi& ui, const TDeleteAllSettings& settings) {
    TLayer& working = doc.Layers[0];

    // Slot 0, the working element, is not freed here; the freed slots also lose their previews.
    for (int n = 1; n <= LastLayer; ++n) {
        doc.Layers[n].Existence = 0;
        doc.Layers[n].PreviewValid = 0;
    }

    // A 40×40 white placeholder, with Image1 moved out of sight.
    doc.WorkBitmap = WhiteBitmap(40, 40);
    ui.MoveImage1(-100, -100);

    // A vertical text box gets the horizontal option word back before the working element stops
    // being a text.
    if (working.LayerType == lkText && working.Text.Vertical == 1)
        ui.SetRichEditOptions(doc.HorizontalEditOptions);

    // The size list is refilled as for a text, so it is not derived from the old
    // working image.
    working.ImgSize = settings.CgDefaultSize;
    working.LayerType = lkText;
    ui.RefillSizeCombo(settings.CgScale, settings.CgDefaultSize);
    working.LayerType = lkImage;
    ui.SelectSizeText(working.ImgSize);

    ui.SelectFirstPosition();
    doc.EditDataFileName.clear();
    // The pictures kept of the layers go with them, in memory and in the work folder.
    ForgetKeptPictures();
    // Null Folders means the program's own work folders.
    if (settings.Folders)
        ClearWorkFolders(*settings.Folders);
    else
        ClearWorkFolders();

    ui.ResizeImage1(40, 40);
    EmptyWorkingElement(doc);
    doc.WorkingImage.Bmp.SetSize(40, 40);
    ui.RenderWorkingElement();
    ui.SetImage1Visible(false);

    doc.WzOkOne = 0;
    ui.UpdateStatusBar();
    doc.ElementCaption.clear();
    ui.ParkRichEdit();

    // Runs from slot 0, so the working slot is reset too; undo entries stay in place but lose
    // their file numbers and corners.
    for (int n = 0; n <= LastLayer; ++n) {
        TLayer& layer = doc.Layers[n];
        StartNewElement(layer);
        ResetFigureAttrs(doc, n);
        for (TUndoEntry& entry : layer.Undo.Entries) {
            entry.FileNo = 0;
            entry.Corners = TCornerMap{};
        }
    }

    ui.HideUndoMenuItems();
    doc.NextUndoNumber = 1;
    doc.DocumentLoaded = 0;

    ui.SetEditModeMenus(1);
    ui.DisableMenuItems(DeleteAllDisabledMenuItems());
    ui.ShowLayerToolbar(false);

    ui.ShowProgramTitle();
    ui.ClearStatusPanels();

    // DeleteAll also runs during start-up, before the page can be recomposed or focused.
    if (ui.StartupDone()) {
        ui.RecomposePage();
        ui.DrawPreviewWindow();
        ui.FocusPage();
    }
}
