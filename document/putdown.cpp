/*
 * Moves elements between the working slot 0 and the stored layers 1..LastLayer, and writes each
 * layer's work files and page pixels. PutDownWorkingElement copies slot 0's fields into the first
 * free slot and hands the working picture objects to StoreLayerImage. StoreLayerImage moves or
 * writes the source files, the thumbnail and the placed picture, then paints the framed picture
 * onto the page picture; only after that is slot 0 emptied. SelectLayer runs the reverse:
 * ReopenLayerSource opens layer n's source with the document's reopen flags raised, and
 * PickUpLayer moves its fields, files and undo row back to slot 0 before asking the UI to
 * recompose. The ReusePixels flags tell that recomposition which layers it may copy from the
 * current page picture.
 */
#include "document/putdown.h"

#include "document/layersources.h"
#include "document/opening.h"
#include "document/pagedisplay.h"
#include "document/pagebitmaps.h"
#include "document/undohistory.h"
#include "document/workfiles.h"
#include "imaging/resample.h"
#include "platform/bmpcodec.h"
#include "platform/canvasrules.h"
#include "platform/numeric.h"

#include <QPainter>
#include <algorithm>

namespace {

// A picture of width x height drawn from a source at size, smooth; nothing for an
// empty target or source. decodedFor: see SmoothJpegAtSize.
QImage DrawSourceAtSize(const TElementSettings& settings, const TBigBitmap* bmp, TJPEGImage* jpeg, bool fromJpeg,
                        int width, int height, QSize decodedFor = QSize()) {
    // A non-positive size gives a null image, and DrawPlacedPictures then skips its resampled
    // picture.
    if (width <= 0 || height <= 0)
        return QImage();
    // The source covers the whole picture; white only where there is none.
    if (fromJpeg && jpeg && !jpeg->Empty())
        return SmoothJpegAtSize(*jpeg, width, height, settings.SmoothZoom, decodedFor);
    // The bitmap branch needs a non-empty bitmap; a missing or empty JPEG or bitmap falls through
    // to the white picture below.
    if (!fromJpeg && bmp && bmp->Width() > 0 && bmp->Height() > 0)
        return SmoothGraphicAtSize(bmp->View(), width, height, settings.SmoothZoom);
    // The fallback is a white picture of the requested size, so the caller still has something to
    // frame and write.
    QImage blank(width, height, QImage::Format_BGR888);
    blank.fill(Qt::white);
    return blank;
}

} // namespace

// A failure recorded while drawing ahead, possibly on another thread, is rethrown here at the
// point of use. Image is returned only when no failure was stored.
const QImage& TDrawnPicture::Get() const {
    if (Failure)
        std::rethrow_exception(Failure);
    return Image;
}

QImage DrawLayerThumbnail(const TElementSettings& settings, const TBigBitmap* bmp, TJPEGImage* jpeg, bool fromJpeg,
                          QSize sourceSize) {
    const int w = sourceSize.width(), h = sourceSize.height();
    // At exactly 100 percent the source picture itself becomes the thumbnail and nothing is
    // resampled. Any other percent is drawn at WorkingThumbnailSize.
    const std::int32_t p = GetInitialPercent(InitialSizeInput(settings, w, h));
    if (p == 100)
        return fromJpeg ? (jpeg ? jpeg->Bitmap() : QImage()) : (bmp ? bmp->ToImage() : QImage());
    const QSize size = WorkingThumbnailSize(w, h, p);
    return DrawSourceAtSize(settings, bmp, jpeg, fromJpeg, size.width(), size.height(), ThumbnailDecodeSize(size));
}

// For example, a 150x100 thumbnail is drawn from a 300x200 JPEG decode.
QSize ThumbnailDecodeSize(QSize thumbnail) {
    return thumbnail * 2;
}

QSize PlacedSourceSize(const TElementSettings& settings, int width, int height) {
    // Undoes the view scale with truncation. At ViewScale 0.5 a 300x200 rectangle gives 600x400;
    // at 1.5 it gives 200x133.
    return QSize(Trunc(width / settings.ViewScale), Trunc(height / settings.ViewScale));
}

void DrawPlacedPictures(const TElementSettings& settings, const TBigBitmap* bmp, TJPEGImage* jpeg, bool fromJpeg,
                        int width, int height, TLayerPictures& pictures) {
    const QSize size = PlacedSourceSize(settings, width, height);
    QImage full = DrawSourceAtSize(settings, bmp, jpeg, fromJpeg, size.width(), size.height());
    QImage picture;
    // The framed picture is resampled now only at view scale 0.5 and only from a non-null placed
    // picture. Otherwise Picture stays null, and TakeFramedPicture frames Placed itself.
    if (settings.ViewScale == 0.5L && !full.isNull() && !full.size().isEmpty()) {
        ResampleBitmap(picture, width, height, full, true, settings.SmoothZoom);
        DrawLayerFrame(picture);
    }
    // Otherwise the framed picture is the placed one once that is written (TakeFramedPicture).
    pictures.Placed.Image = std::move(full);
    // Drawn is set even when the picture is null, so StoreLayerImage uses these pictures and does
    // not draw them again.
    pictures.Placed.Drawn = true;
    pictures.Picture = std::move(picture);
}

QImage TakeFramedPicture(TLayerPictures& pictures) {
    QImage picture = std::move(pictures.Picture);
    pictures.Picture = QImage();
    // When Placed carries a failure, the result stays null. Picture and Placed.Image are emptied
    // on every path, so the caller holds the only copy.
    if (picture.isNull() && !pictures.Placed.Failure) {
        picture = std::move(pictures.Placed.Image);
        pictures.Placed.Image = QImage();
        DrawLayerFrame(picture);
    }
    pictures.Placed.Image = QImage();
    return picture;
}

int FirstFreeSlot(const TLayerTable& layers) {
    // The scan starts at 1, because slot 0 is the working element; this lets 0 mean "no free
    // slot".
    for (int n = 1; n <= LastLayer; ++n)
        if (layers[n].Existence == 0)
            return n;
    return 0;
}

TInitialSizeInput InitialSizeInput(const TElementSettings& settings, int w, int h) {
    TInitialSizeInput in;
    in.Width = w;
    in.Height = h;
    in.PrintableWidth = settings.PrintableArea.width();
    in.PrintableHeight = settings.PrintableArea.height();
    in.ViewScale = settings.ViewScale;
    in.DefaultSize = settings.CgDefaultSize;
    // Only the value 1 turns load resizing on; any other LoadResize value counts as off.
    in.LoadResize = settings.LoadResize == 1;
    in.LoadResizeSize = settings.LoadResizeSize;
    in.LoadPaperPercent = settings.LoadPaperPercent;
    return in;
}

std::int32_t InitialPercent(const TElementSettings& settings, QSize source) {
    // A rule result of 0 or below is raised to 1.
    return std::max(GetInitialPercent(InitialSizeInput(settings, source.width(), source.height())), 1);
}

TSizeUnits SizeUnitsOf(const TElementSettings& settings) {
    return settings.CgScale == 1 ? TSizeUnits::Dpi : TSizeUnits::Percent;
}

int PutDownWorkingElement(TDocument& doc, TElementUi& ui) {
    // An empty caption means there is no working element to file.
    if (doc.ElementCaption.isEmpty())
        return -1;
    const int n = FirstFreeSlot(doc.Layers);
    if (n == 0)
        return -1; // the element limit keeps a slot free; never write past the table
    // The settings are read once and used for the view scale and the undo limit below.
    const TElementSettings settings = ui.Settings();
    TLayer& working = doc.Layers[0];
    TLayer& layer = doc.Layers[n];

    // The frame is hidden before Image1Bounds is read; those bounds become the layer's position
    // and size.
    ui.HideFigureFrame();
    const QRect bounds = ui.Image1Bounds();
    layer.ImgX = bounds.left();
    layer.ImgY = bounds.top();
    layer.ImgW = bounds.width();
    layer.ImgH = bounds.height();
    layer.LoadedImgW = working.LoadedImgW;
    layer.LoadedImgH = working.LoadedImgH;
    layer.Existence = 1;
    layer.ImgSize = working.ImgSize;
    layer.LayerType = working.LayerType;

    // Texts and figures are rendered again into WorkingImage.Bmp at the slot's size, and
    // StoreLayerImage takes that bitmap as the layer's picture.
    switch (working.LayerType) {
    case lkText: {
        layer.Text.TextLines = ui.RichEditLines();
        layer.Text.Font = ui.RichEditFont();
        layer.Text.Alignment = ui.RichEditAlignment();
        layer.Text.Vertical = working.Text.Vertical;
        layer.Text.EditBackColor = working.Text.EditBackColor;
        // The stored font height is scaled to the view and truncated: a height of 20 at view scale
        // 0.5 gives 10.
        ui.SetRichEditFontHeight(Trunc(layer.Text.Font.Height * settings.ViewScale));
        doc.WorkingImage.Bmp.Assign(ui.RenderTextElement(n, layer.ImgW, layer.ImgH));
        // After a vertical text is filed, the editor is switched back to the horizontal options.
        if (working.Text.Vertical == 1)
            ui.SetRichEditOptions(doc.HorizontalEditOptions);
        break;
    }
    case lkFigure:
        // Slot 0's figure attributes are saved and then restored under n, before the figure is
        // rendered for n.
        SaveFigureAttrs(doc, 0);
        RestoreFigureAttrs(doc, n);
        doc.WorkingImage.Bmp.Assign(ui.RenderFigureElement(n, layer.ImgW, layer.ImgH));
        break;
    default: {
        layer.FileName = working.FileName;
        layer.FileNameL = working.FileNameL;
        layer.EditDataMember = working.EditDataMember;
        layer.WzPrint = working.WzPrint;
        layer.Corners = working.Corners;
        // The undo row moves, and is not shared. Entries 1..UndoLimit go to the layer and are
        // cleared in slot 0, and slot 0's position becomes -1, so that later undo steps cannot
        // reach the filed layer's pictures.
        for (int k = 1; k <= UndoLimit(settings); ++k) {
            layer.Undo.Entries[size_t(k)] = working.Undo.Entries[size_t(k)];
            working.Undo.Entries[size_t(k)] = TUndoEntry{};
        }
        ui.HideUndoMenuItems();
        ui.SetUndoMenusEnabled(false);
        layer.Undo.Position = working.Undo.Position;
        working.Undo.Position = -1;
        break;
    }
    }

    // Opaque sources reuse the working preview kept at index ElementCount and are marked valid.
    // Metafile, PNG and GIF sources are marked stale so that the preview rebuilds them.
    if (working.MetaData == 0 && working.HsPng == 0 && working.HsGif == 0) {
        doc.PreviewBitmap[size_t(n)] = doc.PreviewBitmap[size_t(ElementCount)];
        layer.PreviewValid = 1;
    } else {
        layer.PreviewValid = 0;
    }
    // The z-order change comes before StoreLayerImage, which paints the layer over the page
    // picture as the top layer.
    ChangeZOrder(doc.Layers, 1, n);
    TWorkingImage& image = doc.WorkingImage;
    StoreLayerImage(doc, ui, &image.Bmp, &image.Jpeg, &image.Meta, &image.Png, &image.Gif, n, bounds.width(),
                    bounds.height(), layer.LayerType, false, TStoreMode::PutDown);

    // Slot 0 is emptied only now, because StoreLayerImage reads its CgType, its flags,
    // ImageModified and its work files.
    EmptyWorkingElement(doc);
    return n;
}

void EmptyWorkingElement(TDocument& doc) {
    TLayer& working = doc.Layers[0];
    working.LayerType = lkImage;
    // LayerType is set to image before StartNewElement sets up the slot.
    StartNewElement(working);
    // Clearing ImageModified stops the next put-down from saving a fresh bitmap for an element
    // that was never changed.
    doc.ImageModified = 0;
}

void StoreLayerImage(TDocument& doc, TElementUi& ui, TBigBitmap* bmp, TJPEGImage* jpeg, TMetafile* meta,
                     TPNGObject* png, TGIFImage* gif, int n, int width, int height, TLayerKind kind,
                     bool fromEditData, TStoreMode mode, TLayerPictures* drawn) {
    const TElementSettings settings = ui.Settings();
    const QString& folder = settings.WorkFolder;
    TLayer& working = doc.Layers[0];
    TLayer& layer = doc.Layers[n];

    // 1. The source files.
    if (fromEditData) {
        // While edit data loads, only texts and figures get a source file here, taken from their
        // rendered bitmap.
        if ((kind == lkText || kind == lkFigure) && bmp)
            SaveSourceBitmap(*bmp, SourceFileName(folder, n, TSourceExt::Bmp));
    } else if (mode == TStoreMode::PutDown) {
        // A JPEG source keeps its file: it is only renamed from slot 0 to slot n. A bitmap that
        // was changed is saved again instead of moved. A saved change to a JPEG also moves the
        // .jpg that lies beside it.
        if (working.CgType == fkJpeg) {
            MoveWorkFile(SourceFileName(folder, 0, TSourceExt::Jpg), SourceFileName(folder, n, TSourceExt::Jpg));
        } else {
            if (doc.ImageModified == 1 && bmp) {
                SaveSourceBitmap(*bmp, SourceFileName(folder, n, TSourceExt::Bmp));
            } else {
                const TSourceExt ext = FlaggedSourceExt(working);
                MoveWorkFile(SourceFileName(folder, 0, ext), SourceFileName(folder, n, ext));
            }
            if (working.CgType == fkJpegChangedSaved)
                MoveWorkFile(SourceFileName(folder, 0, TSourceExt::Jpg), SourceFileName(folder, n, TSourceExt::Jpg));
        }
        // The format flags are copied from slot 0 only when putting down; the other modes use the
        // layer's own flags.
        layer.CgType = working.CgType;
        layer.MetaData = working.MetaData;
        layer.HsPng = working.HsPng;
        layer.HsGif = working.HsGif;
    } else if (mode == TStoreMode::NewImage && layer.CgType != fkJpeg) {
        // The first set flag wins: metafile, then PNG, then GIF; otherwise the bitmap is saved.
        if (layer.MetaData == 1 && meta)
            WriteWorkFile(SourceFileName(folder, n, TSourceExt::Emf), meta->SaveToStream());
        else if (layer.HsPng == 1 && png)
            WriteWorkFile(SourceFileName(folder, n, TSourceExt::Png), png->SaveToStream());
        else if (layer.HsGif == 1 && gif)
            WriteWorkFile(SourceFileName(folder, n, TSourceExt::Gif), gif->SaveToStream());
        else if (bmp)
            SaveSourceBitmap(*bmp, SourceFileName(folder, n, TSourceExt::Bmp));
    }

    // 2. Source size and thumbnail.
    const bool fromJpeg = layer.CgType == fkJpeg;
    // If neither source object is given, OrigWidth and OrigHeight keep their earlier values.
    if (kind == lkImage) {
        if (fromJpeg && jpeg) {
            layer.OrigWidth = jpeg->Width();
            layer.OrigHeight = jpeg->Height();
        } else if (bmp) {
            layer.OrigWidth = bmp->Width();
            layer.OrigHeight = bmp->Height();
        }
        // A thumbnail drawn ahead is preferred, and Get rethrows its failure. A put-down only
        // renames slot 0's thumbnail file.
        if (fromEditData || mode == TStoreMode::NewImage) {
            const QImage thumbnail =
                drawn && drawn->Thumbnail.Drawn
                    ? drawn->Thumbnail.Get()
                    : DrawLayerThumbnail(settings, bmp, jpeg, fromJpeg, QSize(layer.OrigWidth, layer.OrigHeight));
            WriteCacheBitmap(ThumbnailFileName(folder, n), thumbnail);
            if (drawn)
                drawn->Thumbnail.Image = QImage(); // written: the pictures after it need the room
        } else if (mode == TStoreMode::PutDown) {
            MoveWorkFile(ThumbnailFileName(folder, 0), ThumbnailFileName(folder, n));
        }
    }

    // 3. The layer's picture at its placed size.
    layer.ImgW = width;
    layer.ImgH = height;
    // The size is stored even when it is empty; after that, no picture, page change or cache is
    // made.
    if (width <= 0 || height <= 0)
        return; // nothing to draw for an empty rectangle
    // Texts and figures use their rendered bitmap directly; other images are drawn here.
    QImage picture;
    if (kind == lkText || kind == lkFigure) {
        // Only read from here on: the bitmap's pixels, not a copy of them.
        picture = bmp ? std::as_const(*bmp).View() : QImage();
    } else if (HasTransparentSource(layer)) {
        // A transparent source is drawn over a copy of the page beneath it. For a layer at
        // (100,50) of 200x80, the page rectangle (100,50,200,80) is copied first and the source is
        // drawn over it.
        picture = QImage(width, height, QImage::Format_BGR888);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        if (const QImage* page = ui.PagePicture(); page && !page->isNull())
            painter.drawImage(0, 0, *page, layer.ImgX, layer.ImgY, width, height);
        // The metafile is chosen first, then the PNG, and any other case takes the GIF.
        const TGraphic* source = layer.MetaData == 1 ? static_cast<const TGraphic*>(meta)
                                 : layer.HsPng == 1  ? static_cast<const TGraphic*>(png)
                                                     : static_cast<const TGraphic*>(gif);
        if (source && !source->Empty())
            source->Draw(painter, QRect(0, 0, width, height));
        painter.end();
        DrawLayerFrame(picture);
        // A placed picture is kept for PNG and GIF sources only, not for metafiles.
        if (source && layer.MetaData == 0)
            KeepPlacedPicture(n, SourceFileName(folder, n, FlaggedSourceExt(layer)), *source, width, height);
    } else {
        TLayerPictures own;
        // The pictures drawn ahead are used only when their placed picture was drawn; otherwise
        // they are drawn here. Get rethrows a stored failure before anything is written.
        TLayerPictures& pictures = drawn && drawn->Placed.Drawn ? *drawn : own;
        if (&pictures == &own)
            DrawPlacedPictures(settings, bmp, jpeg, fromJpeg, width, height, own);
        WriteCacheBitmap(PlacedBitmapFileName(folder, n), pictures.Placed.Get());
        picture = TakeFramedPicture(pictures);
    }

    // 4. Onto the page, and the layer's cache.
    if (picture.isNull())
        return;
    if (QImage* page = ui.PagePicture(); page && !page->isNull()) {
        QPainter painter(page);
        // Source mode replaces the page pixels in the rectangle instead of blending over them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(layer.ImgX, layer.ImgY, picture);
    }
    // The layer cache is written even when there is no page picture to paint.
    WriteCacheBitmap(LayerCacheFileName(folder, n), picture);
}

// For example, a=(0,0,10,10) and b=(10,0,5,5) gives 0+10 < 10, which is false, so the two only
// touch and are not clear; with b.x=11 they are clear.
bool RectsClear(const QRect& a, const QRect& b) {
    // Right and bottom edges at left + width, top + height: touching edges are not clear.
    return a.x() + a.width() < b.x() || a.x() > b.x() + b.width() || a.y() + a.height() < b.y() ||
           a.y() > b.y() + b.height();
}

namespace {

QRect RectOf(const TLayer& l) { return QRect(l.ImgX, l.ImgY, l.ImgW, l.ImgH); }

// A layer that a figure at or above it overlaps keeps no old pixels: the figure is
// blended over what lies beneath it, and would be blended over itself.
void DropReuseUnderFigures(TLayerTable& layers) {
    // Each flagged layer is checked against every other existing figure; the first overlapping
    // figure drops the flag.
    for (int m = 1; m <= LastLayer; ++m) {
        if (layers[m].Existence != 1 || layers[m].ReusePixels != 1)
            continue;
        for (int k = 1; k <= LastLayer; ++k) {
            const TLayer& figure = layers[k];
            if (k == m || figure.Existence != 1 || figure.LayerType != lkFigure)
                continue;
            // A figure at an equal ImgPosition counts as above.
            if (figure.ImgPosition >= layers[m].ImgPosition && !RectsClear(RectOf(figure), RectOf(layers[m]))) {
                layers[m].ReusePixels = 0;
                break;
            }
        }
    }
}

// Every used layer clear of n's rectangle gets ReusePixels 1.
void FlagLayersClearOf(TLayerTable& layers, int n) {
    // Flags are only raised here, never cleared. Layer n has a non-empty rectangle, and such a
    // rectangle is never clear of itself, so n is not flagged.
    const QRect around = RectOf(layers[n]);
    for (int m = 1; m <= LastLayer; ++m)
        if (layers[m].Existence == 1 && RectsClear(RectOf(layers[m]), around))
            layers[m].ReusePixels = 1;
}

} // namespace

void FlagReusableLayers(TLayerTable& layers, int n) {
    // The steps run in this order: flag every clear layer, unflag the topmost, then unflag any
    // layer under an overlapping figure.
    FlagLayersClearOf(layers, n);
    if (const int top = TopmostLayer(layers); top != 0)
        layers[top].ReusePixels = 0;
    DropReuseUnderFigures(layers);
}

void FlagLayersAroundFigure(TLayerTable& layers, int n) {
    // Unlike FlagReusableLayers, this keeps the topmost layer's flag when it is clear.
    FlagLayersClearOf(layers, n);
    DropReuseUnderFigures(layers);
}

bool ReopenLayerSource(TDocument& doc, TElementUi& ui, int n) {
    const TElementSettings settings = ui.Settings();
    TLayer& layer = doc.Layers[n];
    const bool image = layer.LayerType == lkImage;
    // The reopen flags stay raised only during OpenImageFile and are lowered whether or not it
    // succeeds.
    doc.ReopenInPlace = 1;
    doc.ReopenGeometry = QRect(layer.ImgX, layer.ImgY, layer.ImgW, layer.ImgH);
    doc.PickUpOpening = 1;
    const TFileKind oldCgType = layer.CgType;
    const QString placeholder = SourceFileName(settings.WorkFolder, n, TSourceExt::Bmp);
    // A text or figure is forced to a bitmap kind, and a 40x40 white file is written under n's
    // bitmap name for the opening; that file is deleted afterwards.
    if (!image) {
        // Texts and figures have no source: a small white picture stands in for the reopening.
        layer.CgType = fkBitmap;
        WriteCacheBitmap(placeholder, WhiteBitmap(40, 40));
    }
    const bool opened = OpenImageFile(doc, ui, ReopenSourceFileName(settings.WorkFolder, n, layer), layer.FileName);
    if (!image)
        DeleteWorkFile(placeholder);
    doc.ReopenInPlace = 0;
    doc.PickUpOpening = 0;
    // Only CgType needs restoring on failure; the geometry and flags above are document fields.
    if (!opened)
        layer.CgType = oldCgType;
    return opened;
}

bool SelectLayer(TDocument& doc, TElementUi& ui, int n) {
    // Slot 0, out-of-range numbers and empty slots are refused before anything changes.
    if (n <= 0 || n > LastLayer || doc.Layers[n].Existence != 1)
        return false;
    // The reopening first puts the working element down; with every slot in use there is
    // nowhere to put it, and no stored layer may be overwritten.
    if (!doc.ElementCaption.isEmpty() && FirstFreeSlot(doc.Layers) == 0) {
        ui.ShowError(LayerLimitMessage);
        return false;
    }
    TLayer& layer = doc.Layers[n];
    const bool image = layer.LayerType == lkImage;
    // The layer comes to the front: the page's order changes unless nothing lay above it.
    const bool reorders = !doc.ElementCaption.isEmpty() || TopmostLayer(doc.Layers) != n;
    // reorders is computed before the reopening, which files the working element and clears its
    // caption.
    doc.PickingUp = 1;

    TLayer& working = doc.Layers[0];
    // A vertical text being edited is hidden and the editor set back to horizontal before the
    // reopening files it.
    if (working.LayerType == lkText && working.Text.Vertical == 1) {
        ui.HideRichEdit();
        ui.SetRichEditOptions(doc.HorizontalEditOptions);
    }
    const bool opened = ReopenLayerSource(doc, ui, n);
    if (!opened) {
        // The layer stays where it was and the working element as it was.
        doc.PickingUp = 0;
        return false;
    }
    if (!image)
        doc.ElementCaption = layer.LayerType == lkText ? QStringLiteral("文字レイヤー") : QStringLiteral("図形レイヤー");
    else
        doc.ElementCaption = QStringLiteral("ＣＧレイヤー");

    // The threshold is raised to the layer's ImgPosition for the recomposition in PickUpLayer,
    // which sets it back to 0.
    ui.SetRecomposeThreshold(layer.ImgPosition);
    // The reuse flags are computed before ChangeZOrder, against the ImgPosition values and topmost
    // layer as they stand.
    FlagReusableLayers(doc.Layers, n);
    ChangeZOrder(doc.Layers, 3, n);

    // Painting during recomposition is suppressed while the pickup runs, and allowed again
    // afterwards.
    doc.SuppressRecomposePaint = 1;
    PickUpReopenedLayer(doc, ui, n);
    doc.SuppressRecomposePaint = 0;
    doc.PickingUp = 0;
    if (reorders)
        doc.PageChanged = true;
    return true;
}

void PickUpReopenedLayer(TDocument& doc, TElementUi& ui, int n) {
    const bool image = doc.Layers[n].LayerType == lkImage;
    // PickUpOpening is raised only around an image's pickup; the image is rendered after its
    // fields are in slot 0.
    if (image)
        doc.PickUpOpening = 1;
    PickUpLayer(doc, ui, n);
    if (image) {
        doc.PickUpOpening = 0;
        ui.RenderWorkingElement();
    }
}

void PickUpLayer(TDocument& doc, TElementUi& ui, int n) {
    const TElementSettings settings = ui.Settings();
    const QString& folder = settings.WorkFolder;
    TLayer& working = doc.Layers[0];
    TLayer& layer = doc.Layers[n];
    // Existence is cleared first, so the layer is out of the table before the UI calls below run,
    // and it is cleared again before the recomposition.
    layer.Existence = 0;

    switch (layer.LayerType) {
    case lkText: {
        ui.ParkRichEdit();
        ui.SetImage1Visible(false);
        working.Text = layer.Text;
        // The editor is loaded with the font height scaled to the view and truncated, the same as
        // in put-down.
        ui.LoadRichEdit(layer.Text, Trunc(layer.Text.Font.Height * settings.ViewScale), ui.Image1Bounds());
        ui.SetDocumentCaption(QStringLiteral("文字入力中"));
        ui.SetEditModeMenus(0);
        doc.ElementCaption = QStringLiteral("文字レイヤー");
        working.CgType = fkBitmap;
        ui.RefreshTextBoxAfterRecompose();
        break;
    }
    case lkFigure:
        working.LayerType = lkFigure;
        SaveFigureAttrs(doc, n);
        RestoreFigureAttrs(doc, 0);
        ui.SetDocumentCaption(QStringLiteral("図形編集中"));
        ui.SetEditModeMenus(2);
        doc.ElementCaption = QStringLiteral("図形レイヤー");
        working.CgType = fkBitmap;
        break;
    default: {
        ui.SetImage1Visible(true);
        working.FileName = layer.FileName;
        working.FileNameL = layer.FileNameL;
        working.EditDataMember = layer.EditDataMember;
        working.WzPrint = layer.WzPrint;
        working.Corners = layer.Corners;
        working.OrigWidth = layer.OrigWidth;
        working.OrigHeight = layer.OrigHeight;
        // JPEG files go back to slot 0 first. For other kinds, slot 0's files of every format are
        // deleted before the flagged one moves, so no file of another format stays behind under
        // slot 0.
        if (layer.CgType == fkJpeg || layer.CgType == fkJpegChangedSaved)
            MoveWorkFile(SourceFileName(folder, n, TSourceExt::Jpg), SourceFileName(folder, 0, TSourceExt::Jpg));
        working.CgType = layer.CgType;
        if (layer.CgType != fkJpeg) {
            for (TSourceExt ext : {TSourceExt::Emf, TSourceExt::Png, TSourceExt::Gif, TSourceExt::Bmp})
                DeleteWorkFile(SourceFileName(folder, 0, ext));
            const TSourceExt ext = FlaggedSourceExt(layer);
            MoveWorkFile(SourceFileName(folder, n, ext), SourceFileName(folder, 0, ext));
        }
        working.MetaData = layer.MetaData;
        working.HsPng = layer.HsPng;
        working.HsGif = layer.HsGif;
        doc.ElementCaption = QStringLiteral("CGレイヤー");
        ui.SetDocumentCaption(working.FileNameL);
        MoveWorkFile(ThumbnailFileName(folder, n), ThumbnailFileName(folder, 0));

        // This mirrors put-down: the row moves back, the layer keeps empty entries, and its
        // position is set to -1.
        for (int k = 1; k <= UndoLimit(settings); ++k) {
            working.Undo.Entries[size_t(k)] = layer.Undo.Entries[size_t(k)];
            layer.Undo.Entries[size_t(k)] = TUndoEntry{};
        }
        working.Undo.Position = layer.Undo.Position;
        layer.Undo.Position = -1;
        ShowUndoRow(doc, ui);
        ui.SetEditModeMenus(1);
        break;
    }
    }

    working.LayerType = layer.LayerType;
    working.LoadedImgW = layer.LoadedImgW;
    working.LoadedImgH = layer.LoadedImgH;
    // This runs for every kind: n's figure attributes are saved, restored into slot 0, then reset
    // for n.
    SaveFigureAttrs(doc, n);
    RestoreFigureAttrs(doc, 0);
    ResetFigureAttrs(doc, n);
    // The layer's preview is marked stale, since slot n no longer holds a stored layer.
    layer.PreviewValid = 0;

    if (layer.LayerType == lkImage) {
        working.ImgSize = layer.ImgSize;
        ui.UpdateSizeCombo();
    } else {
        ui.SelectFirstSize();
    }
    ui.SelectFirstPosition();
    layer.Existence = 0;

    ui.UpdateHiddenLayerMenus();
    // The page is recomposed without the layer, and only then is the threshold set back to 0.
    ui.RecomposePage();
    ui.SetRecomposeThreshold(0);
    if (layer.LayerType == lkFigure) {
        // A figure is rendered only after the recomposition, and then shown.
        ui.RenderWorkingElement();
        ui.SetImage1Visible(true);
    }
    ui.ShowLayerToolbar(true);
    ui.DrawPreviewWindow();
    ui.UpdateStatusBar();
}

void ClearWorkingUndoRow(TDocument& doc, TElementUi& ui) {
    const TElementSettings settings = ui.Settings();
    TUndoHistory& row = doc.Layers[0].Undo;
    for (int k = 1; k <= UndoLimit(settings); ++k) {
        TUndoEntry& entry = row.Entries[size_t(k)];
        // A FileNo of 0 marks an entry without a file in the undo folder.
        if (entry.FileNo != 0)
            DeleteWorkFile(UndoFileName(settings.UndoFolder, entry.FileNo));
        entry = TUndoEntry{};
    }
    ui.HideUndoMenuItems();
    ui.SetUndoMenusEnabled(false);
    row.Position = -1;
}
