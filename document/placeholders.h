#pragma once
// Routines of other parts of the program that are being written elsewhere, called here
// by their real names. Each does nothing until its own part replaces it; delete this
// file's entry when that part lands.

#include "platform/jpegimage.h"

#include <QImage>
#include <cstdint>

// Drawing a JPEG source at a placed size (the drawing of sources at size).
void StretchJpeg(QImage& target, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                 const TJPEGImage& jpeg, std::uint32_t rop, bool smooth, bool smoothZoom);

// The frame around a stored layer's picture (page composition).
void DrawLayerFrame(QImage& bitmap);

// A text working element drawn at its placed size over the page for its put-down into
// slot n (text-layer rendering); until then a white picture of the size.
QImage RenderTextLayer(int n, int width, int height);
// A figure working element drawn as a framed stored layer (figure rendering); until
// then a white picture of the size.
QImage DrawFigure(int n, int width, int height);
