#include "document/layercommands.h"

#include "document/putdown.h"
#include "document/workfiles.h"

#include <QFile>
#include <algorithm>

bool IsHiddenLayer(const QRect& working, const TLayer& layer, int mode) {
    const int wl = working.x(), wt = working.y();
    const int wr = wl + working.width(), wb = wt + working.height();
    const int lx = layer.ImgX, ly = layer.ImgY;
    const int lr = lx + layer.ImgW, lb = ly + layer.ImgH;
    if (mode == hlContained)
        return lx >= wl && lr <= wr && ly >= wt && lb <= wb;

    // Each rule that applies sets or clears the flag; later rules override earlier ones.
    bool h = false;
    if (lx <= wl && wl <= lr && lr <= wr && ly >= wt && lb <= wb)
        h = true;
    if (ly <= wt && wt <= lb && lb <= wb && lx >= wl && lr <= wr)
        h = true;
    if (lx <= wl && ly <= wt) {
        if ((wl <= lr && lr <= wr) || (wt <= lb && lb <= wb))
            h = true;
        if (lr <= wl || lb <= wt)
            h = false;
    }
    if (lr >= wr && ly <= wt) {
        h = true;
        if (lx >= wr || ly >= wb || lb <= wt)
            h = false;
    }
    if (lx <= wl && lb >= wb) {
        h = true;
        if (lr <= wl || ly >= wb)
            h = false;
    }
    if (wl <= lx && lx <= wr && wt <= ly && ly <= wb)
        h = true;
    if (lx <= wl && lr >= wr && ly <= wt && lb >= wb)
        h = false;
    return h;
}

int HiddenLayerMode(int setting, bool shift) {
    if (!shift)
        return setting;
    return setting == hlOverlapping ? hlContained : hlOverlapping;
}

int FirstHiddenLayer(const TLayerTable& layers, const QRect& working, int mode) {
    for (int n = 1; n <= LastLayer; ++n)
        if (layers[n].Existence == 1 && IsHiddenLayer(working, layers[n], mode))
            return n;
    return 0;
}

std::vector<int> HiddenLayersInZOrder(const TLayerTable& layers, const QRect& working, int mode) {
    std::vector<int> hidden;
    for (int n = 1; n <= LastLayer; ++n)
        if (layers[n].Existence == 1 && IsHiddenLayer(working, layers[n], mode))
            hidden.push_back(n);
    std::stable_sort(hidden.begin(), hidden.end(),
                     [&layers](int a, int b) { return layers[a].ImgPosition < layers[b].ImgPosition; });
    return hidden;
}

int BringHiddenLayersUp(TDocument& doc, TElementUi& ui, const QRect& working, int mode) {
    if (FirstFreeSlot(doc.Layers) == 0) {
        ui.ShowError(LayerLimitMessage);
        return -1;
    }
    // The list is taken before anything moves: every put-down below appends on top and
    // may reuse a freed slot, so that slots and positions no longer name the same layers.
    const std::vector<int> hidden = HiddenLayersInZOrder(doc.Layers, working, mode);
    for (int n = 1; n <= LastLayer; ++n)
        if (doc.Layers[n].Existence == 0)
            doc.Layers[n].ImgPosition = 0;
    doc.PickingUp = 1;
    int broughtUp = 0;
    for (const int n : hidden) {
        TLayer& layer = doc.Layers[n];
        ui.SetBusyCursor(true);
        const QString caption = layer.LayerType == lkText     ? QStringLiteral("文字レイヤー")
                                : layer.LayerType == lkFigure ? QStringLiteral("図形レイヤー")
                                                              : QStringLiteral("ＣＧレイヤー");
        // The working element's caption is kept until the reopening has filed it; a
        // layer that cannot be reopened leaves both where they are.
        if (ReopenLayerSource(doc, ui, n)) {
            doc.ElementCaption = caption;
            ChangeZOrder(doc.Layers, 3, n);
            PickUpLayer(doc, ui, n);
            ++broughtUp;
        }
        ui.SetBusyCursor(false);
    }
    doc.PickingUp = 0;
    if (broughtUp > 0)
        doc.PageChanged = true;
    return broughtUp;
}

void ReplaceWorkingElementByLayer(TDocument& doc, TElementUi& ui, int n) {
    const TLayer& layer = doc.Layers[n];
    // Nothing is filed: the working element is being deleted, and its undo steps with it.
    // No element is added either, so a full page does not stop it.
    doc.ElementCaption.clear();
    ClearWorkingUndoRow(doc, ui);
    doc.PickingUp = 1;
    if (!ReopenLayerSource(doc, ui, n)) {
        ui.MoveImage1(layer.ImgX, layer.ImgY);
        ui.ResizeImage1(layer.ImgW, layer.ImgH);
    }
    PickUpReopenedLayer(doc, ui, n);
    doc.PickingUp = 0;
    doc.PageChanged = true;
}

int DuplicateOffset(Real viewScale) { return Trunc(10 * viewScale); }

void CopyLayerSourcesToWorkingElement(const QString& workFolder, int n) {
    const auto copy = [](const QString& from, const QString& to) {
        if (!QFile::exists(from))
            return;
        DeleteWorkFile(to);
        QFile::copy(from, to);
    };
    for (TSourceExt ext : {TSourceExt::Jpg, TSourceExt::Bmp, TSourceExt::Emf, TSourceExt::Png, TSourceExt::Gif})
        copy(SourceFileName(workFolder, n, ext), SourceFileName(workFolder, 0, ext));
    copy(ThumbnailFileName(workFolder, n), ThumbnailFileName(workFolder, 0));
}
