#pragma once
// An element's source picture at a requested size: the working element's own objects for
// element 0, the layer's work file Img<n>.<ext> otherwise.

#include "document/layertable.h"
#include "imaging/imagefiles.h"

#include <QImage>
#include <QSize>
#include <QString>

// Fills bitmap (24 bits) with element n's source and returns the source's pixel size in
// sourceSize. width > 0: bitmap becomes width x height and the source is drawn into it
// smoothly; width -1: the source at its full size; width below -1: the source reduced by
// |width| (integer division); width 0: drawn into the bitmap at the size it has.
// The source of a layer is the work file its flags name: Img<n>.jpg for an unchanged
// JPEG, else Img<n>.gif, .png, .emf or .bmp. A source that cannot be read is reported
// through report (the loader's message) and raises EInvalidGraphic.
void LoadLayerSource(TDocument& doc, const QString& workFolder, bool smoothZoom, QImage& bitmap, int n,
                     int width, int height, QSize& sourceSize, const TReportError& report);
