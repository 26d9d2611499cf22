#pragma once
// Drawing the transparent kinds of image layers (metafile, PNG, GIF) over what already
// lies on the target: the callers copy the page picture under the layer there first.
// Each routine loads the layer's work file anew, draws it stretched into the rectangle
// and frees it; a missing or broken file raises the picture class's EInvalidGraphic.

#include "platform/bigbitmap.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>

#include <cstdint>

class TDocument;
class TGraphic;
class TPNGObject;

// The kinds of layer n, in this order: metafile (MetaData), PNG (HsPng), GIF (HsGif).
void DrawTransparentLayer(const TDocument& doc, QPainter& canvas, int n, int left, int top, int width, int height);
void DrawTransparentLayerBig(const TDocument& doc, TBigBitmap& bitmap, int n, int left, int top, int width,
                             int height);

// The single kinds: Img<n>.emf (records only), Img<n>.png (blended by its alpha),
// Img<n>.gif (its transparent colour leaves the pixels alone; first frame only).
void DrawEmfLayer(QPainter& canvas, int n, int left, int top, int width, int height);
void DrawPngLayer(QPainter& canvas, int n, int left, int top, int width, int height);
void DrawGifLayer(QPainter& canvas, int n, int left, int top, int width, int height);
void DrawEmfLayerBig(TBigBitmap& bitmap, int n, int left, int top, int width, int height);
void DrawPngLayerBig(TBigBitmap& bitmap, int n, int left, int top, int width, int height);
void DrawGifLayerBig(TBigBitmap& bitmap, int n, int left, int top, int width, int height);

// A PNG or GIF layer's source drawn at its placed size (width x height) over nothing,
// its transparency kept, from the picture in hand where the layer is stored (sourceFile:
// the layer's work file, as written): the page's recomposition and the preview window
// draw the layer from it instead of reading and decoding that file again. It serves only
// while the file is unchanged and the layer keeps that size. Memory keeps a few pages'
// pixels for all layers together; the pictures past that are written to the work folder
// (PlacedTransparentFileName) up to a bound of their own, and read from there.
void KeepPlacedPicture(int n, const QString& sourceFile, const TGraphic& source, int width, int height);
// Every kept picture let go of (those written to the work folder deleted).
void ForgetKeptPictures();
// Stored layer n of a transparent kind drawn into (left, top, width, height): from its
// kept placed picture while that serves (at the placed size exactly what its file gives
// there; smaller for the preview), else from its file as DrawTransparentLayer.
void DrawStoredTransparentLayer(const TDocument& doc, QPainter& canvas, int n, int left, int top, int width,
                                int height);

// The working element's PNG object stretched over the rectangle of a 24-bit bitmap.
void DrawWorkingPng(const TPNGObject& png, QImage& bitmap, int left, int top, int width, int height);

// Prints PNG layer n at printer position (x, y), width x height printer pixels, over
// what the print work bitmap (whose top-left lies at workOrigin on the printer page)
// holds under it. Without a work bitmap the PNG is composed over white. bandRows >= 1:
// composed and printed that many rows at a time. keepInWork: each composed band also
// goes back into the work bitmap, which then holds the PNG as DrawPngLayerBig would draw
// it there, without the file being read a second time.
void PrintPngLayer(QPainter& printer, TBigBitmap* printWorkBitmap, QPoint printWorkOrigin, int n, int x, int y,
                   int width, int height, int bandRows = 0, bool keepInWork = false);
