/*
 * Builds white 24-bit pictures, resets and copies figure attributes through the document's single
 * held copy, counts used slots and keeps the layers' z-positions. A slot counts as used only when
 * its Existence is 1. ImgPosition 0 means not placed, and the z-order routines renumber the other
 * used layers so a removal leaves no hole. RestoreFigureAttrs gives back whatever SaveFigureAttrs
 * last put into HeldFigureAttrs.
 */
#include "document/layertable.h"

#include "platform/systemerror.h"

#include <cstring>

TDocument::TDocument() : WorkBitmap(WhiteBitmap(40, 40)) {}

QImage WhiteBitmap(int width, int height) {
    QImage image(width, height, QImage::Format_BGR888);
    // A null image for a positive size means the allocation failed; a zero or negative size
    // returns the null image without throwing.
    if (image.isNull() && width > 0 && height > 0)
        throw EOutOfMemory(PictureMemoryText(width, height));
    if (!image.isNull())
        std::memset(image.bits(), 0xFF, size_t(image.sizeInBytes()));
    return image;
}

void StartNewElement(TLayer& layer) {
    // Only what belonged to the old element is cleared; geometry, names, text and figure
    // attributes stay for the caller to set.
    layer.LoadedImgW = layer.LoadedImgH = 0;
    layer.Corners = TCornerMap{};
    layer.EditDataMember = -1;
    layer.WzPrint = -1;
    layer.CgType = fkBitmap;
    layer.MetaData = layer.HsPng = layer.HsGif = 0;
}

void ResetFigureAttrs(TDocument& doc, int n) {
    TLayer& layer = doc.Layers[n];
    layer.Figure = TFigureAttrs{};
    layer.Text.Font.Name = DefaultFigureFontName;
    layer.Text.Font.Color = 0;
    layer.Text.Font.Style = 0;
}

void SaveFigureAttrs(TDocument& doc, int n) {
    const TLayer& layer = doc.Layers[n];
    doc.HeldFigureAttrs.Attrs = layer.Figure;
    doc.HeldFigureAttrs.FontName = layer.Text.Font.Name;
    doc.HeldFigureAttrs.FontColor = layer.Text.Font.Color;
    doc.HeldFigureAttrs.FontStyle = layer.Text.Font.Style;
}

void RestoreFigureAttrs(TDocument& doc, int n) {
    TLayer& layer = doc.Layers[n];
    layer.Figure = doc.HeldFigureAttrs.Attrs;
    layer.Text.Font.Name = doc.HeldFigureAttrs.FontName;
    layer.Text.Font.Color = doc.HeldFigureAttrs.FontColor;
    layer.Text.Font.Style = doc.HeldFigureAttrs.FontStyle;
}

std::int32_t GetLayerCount(const TDocument& doc) {
    // An uncaptioned image working element means nothing is loaded, so this gives 0 even when
    // slots are used.
    if (doc.Layers[0].LayerType == lkImage && doc.ElementCaption.isEmpty())
        return 0;
    std::int32_t count = 1;
    for (int n = 1; n <= LastLayer; ++n)
        if (doc.Layers[n].Existence == 1)
            ++count;
    return count;
}

bool PageHasUnsavedChanges(const TDocument& doc) {
    // AnyLayerStored covers stored layers that GetLayerCount reports as 0.
    return doc.PageChanged && (GetLayerCount(doc) > 0 || AnyLayerStored(doc));
}

bool AnyLayerStored(const TDocument& doc) {
    for (int n = 1; n <= LastLayer; ++n)
        if (doc.Layers[n].Existence == 1)
            return true;
    return false;
}

int TopmostLayer(const TLayerTable& layers) {
    int top = 0;
    for (int n = 1; n <= LastLayer; ++n)
        if (layers[n].Existence == 1 && (top == 0 || layers[n].ImgPosition > layers[top].ImgPosition))
            top = n;
    return top;
}

QString GetLayerCountText(const TDocument& doc) {
    const std::int32_t count = GetLayerCount(doc);
    return count == 0 ? QString() : QStringLiteral("レイヤー数") + QString::number(count);
}

std::int32_t ChangeZOrder(TLayerTable& layers, int op, int layerNo) {
    auto used = [&](int n) { return layers[n].Existence == 1; };
    auto highestPosition = [&] {
        std::int32_t highest = 0;
        for (int n = 1; n <= LastLayer; ++n)
            if (used(n) && layers[n].ImgPosition > highest)
                highest = layers[n].ImgPosition;
        return highest;
    };

    if (op == 2 && layerNo == 0) {
        // Any used layer is a candidate, even one without a position (a loaded file can
        // bring one): 0 must mean that no layer is used at all.
        const int top = TopmostLayer(layers);
        if (top != 0)
            layers[top].ImgPosition = 0;
        return top;
    }
    if (layerNo < 1 || layerNo > LastLayer)
        return -1;

    switch (op) {
    case 1: {
        std::int32_t count = 0;
        for (int n = 1; n <= LastLayer; ++n)
            if (used(n) || n == layerNo)
                ++count;
        layers[layerNo].ImgPosition = count;
        break;
    }
    case 2:
    case 3: {
        const std::int32_t p = layers[layerNo].ImgPosition;
        layers[layerNo].ImgPosition = 0;
        if (p <= 0)
            break;
        // Every used layer above the gap moves down one place, so the positions stay
        // 1..count without a hole.
        for (int n = 1; n <= LastLayer; ++n)
            if (used(n) && layers[n].ImgPosition > p)
                --layers[n].ImgPosition;
        break;
    }
    case 6:
        layers[layerNo].ImgPosition = 0;
        // The reset comes first so layerNo's own old position is not counted: at 4 with the others
        // at most 3, it gets 4, not 5.
        layers[layerNo].ImgPosition = highestPosition() + 1;
        break;
    default:
        break;
    }
    return -1;
}
