#pragma once
// The two moves between the working element and the layers. Putting down files the
// working element as a layer: its fields, undo row and work files go to the first free
// slot, its picture is drawn at its placed size onto the page picture and it goes on
// top. Picking up makes a layer the working element again: its source is reopened in
// place, then its fields and files move back to element 0. Files follow the element:
// they carry its number and are moved, never copied, between 0 and n.

#include "document/elementui.h"
#include "document/layertable.h"
#include "settings/sizetext.h"

#include <QObject>
#include <QRect>
#include <QSize>

#include <exception>

// The first slot 1..102 with Existence 0, or 0 when all are used.
int FirstFreeSlot(const TLayerTable& layers);

// The input of the initial-size rule for a source of w x h under the settings.
TInitialSizeInput InitialSizeInput(const TElementSettings& settings, int w, int h);
// The initial print percent of a new element's source; never below 1, so that a placed
// size and its text exist.
std::int32_t InitialPercent(const TElementSettings& settings, QSize source);
// The units of the size texts under the settings: dpi when CgScale is 1, else percent.
TSizeUnits SizeUnitsOf(const TElementSettings& settings);

// Files the working element as a layer and returns its slot, or -1 when there is no
// working element (ElementCaption empty) or, which the commands' element limit prevents,
// no free slot.
int PutDownWorkingElement(TDocument& doc, TElementUi& ui);

// Entry 0 as an empty image, a slot that takes a new element (StartNewElement), with no
// changed picture.
// The changes of the element that was there went with it (into its layer's files, or
// away with the page), so that nothing saves or files them as the next element's.
void EmptyWorkingElement(TDocument& doc);

enum class TStoreMode { Rebuild = 0, PutDown = 1, NewImage = 2 };

// A picture drawn ahead, or the failure its drawing raised, raised again where the
// picture is wanted.
struct TDrawnPicture {
    QImage Image;
    std::exception_ptr Failure;
    bool Drawn = false;
    const QImage& Get() const;
};

// What StoreLayerImage draws of an image layer from its source: the thumbnail, and
// for a source not drawn over the page the placed picture at view scale 1 and the
// layer's framed picture at its size. They depend only on the source, the settings and
// the size, so they may be drawn on another thread before the layer is stored.
struct TLayerPictures {
    TDrawnPicture Thumbnail;
    TDrawnPicture Placed;
    // Drawn with Placed where it is of another size; null where it is Placed framed,
    // framed in place once Placed is written, so that one picture of that size is held.
    QImage Picture;
};

// The thumbnail of a source of sourceSize (Wz<n>.bmp): at half the initial print size.
// A JPEG's thumbnail is drawn from the decode of a picture twice its size, the one the
// picture at the initial size is drawn from, so that one decode serves both.
QSize ThumbnailDecodeSize(QSize thumbnail);
QImage DrawLayerThumbnail(const TElementSettings& settings, const TBigBitmap* bmp, TJPEGImage* jpeg, bool fromJpeg,
                          QSize sourceSize);
// The size the placed picture of a layer width x height on the view is drawn at: its
// size at view scale 1.
QSize PlacedSourceSize(const TElementSettings& settings, int width, int height);
// The placed picture (at width x height over the view scale) and the framed picture at
// width x height of a source that is not drawn over the page.
void DrawPlacedPictures(const TElementSettings& settings, const TBigBitmap* bmp, TJPEGImage* jpeg, bool fromJpeg,
                        int width, int height, TLayerPictures& pictures);
// The layer's framed picture, taken out of pictures: Picture, or Placed framed where
// Picture is null. Pictures holds neither afterwards.
QImage TakeFramedPicture(TLayerPictures& pictures);

// Writes layer n's work files from the given picture objects (null where the mode does
// not need them) and draws it at width x height onto the page picture at (ImgX, ImgY)
// of n. kind: the layer's TLayerKind; fromEditData while an edit-data file loads.
// drawn: the layer's pictures drawn ahead from the same objects, where they were; each
// is let go of once written.
void StoreLayerImage(TDocument& doc, TElementUi& ui, TBigBitmap* bmp, TJPEGImage* jpeg, TMetafile* meta,
                     TPNGObject* png, TGIFImage* gif, int n, int width, int height, TLayerKind kind,
                     bool fromEditData, TStoreMode mode, TLayerPictures* drawn = nullptr);

// The layers whose pixels the next recomposition may copy from the current page
// picture when layer n leaves it: every used layer clear of n's rectangle (touching
// edges are not clear), except the topmost and any that a figure layer at or above it
// overlaps. Sets ReusePixels of those to 1 (others are left alone).
void FlagReusableLayers(TLayerTable& layers, int n);
// The layers whose pixels may be copied from the current page picture while figure layer
// n is redrawn in place: those clear of it, except any that a figure at or above it
// overlaps.
void FlagLayersAroundFigure(TLayerTable& layers, int n);
// Rectangles (left, top, width, height) with a gap between them; touching is not clear.
bool RectsClear(const QRect& a, const QRect& b);

// Reopens layer n's stored source into the working-image objects at n's geometry, as
// the first half of making it the working element: the opening files the current working
// element first (unless ElementCaption is empty) and renders nothing. False, and layer n
// as it was, when the source cannot be opened.
bool ReopenLayerSource(TDocument& doc, TElementUi& ui, int n);

// Makes stored layer n the working element (n = 0 does nothing). Refuses with
// "レイヤー数が上限です。" when the page holds 102 layers and a working element, since the
// put-down that begins the move would find no slot. Returns false when nothing changed
// (refused, or the source could not be reopened: the layer then stays as it was).
// The layer comes to the front, which changes the page unless it was topmost already.
bool SelectLayer(TDocument& doc, TElementUi& ui, int n);

// Moves layer n's fields, files and undo row into element 0 after its source has been
// reopened into the working-image objects.
void PickUpLayer(TDocument& doc, TElementUi& ui, int n);
// PickUpLayer after ReopenLayerSource: an image is rendered once its fields are in place.
void PickUpReopenedLayer(TDocument& doc, TElementUi& ui, int n);

// Empties the working element's undo row: every filled entry's picture in the undo
// folder deleted, entries emptied with the orientation (0, 1, 2, 3), menus hidden and
// disabled, position -1.
void ClearWorkingUndoRow(TDocument& doc, TElementUi& ui);
