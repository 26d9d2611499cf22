#pragma once
// A picture read, and drawn at its sizes, ahead of its turn on a worker thread (see
// imaging/prefetch.h): what a several-file open and an edit-data load hand to the
// put-down in their order. Only the readers of the program's own that need nothing of
// the window run there; a file another reader takes (a metafile, an icon, a plug-in's
// format) is read at its turn on the calling thread as before.

#include "document/layertable.h"
#include "document/putdown.h"
#include "imaging/imagefiles.h"
#include "platform/filereplace.h"

#include <QIODevice>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

struct TPreparedSource {
    // False: not read ahead; the caller reads the file itself at its turn.
    bool Prepared = false;
    bool Loaded = false;               // the reader took the file
    QStringList Messages;              // what the reader would have shown, in order
    std::unique_ptr<TWorkingImage> Image = std::make_unique<TWorkingImage>();
    TLayerPictures Pictures;           // drawn where asked and the file was read
    // A layer's JPEG work file, its bytes as read, written ahead (Image's bytes are let
    // go of then): named at the item's turn.
    TScratchCopy SourceCopy;

};

// The reader's turn for fileName: a source read ahead shows the reader's messages
// through report, as the reader would have at this point; any other is read now into
// the source's objects. True when the reader took the file. drawingScale: see
// LoadImageFile.
bool ReadSourceAtItsTurn(TPreparedSource& source, const QString& fileName, const TReportError& report,
                         const TJpegDrawingScale& drawingScale = {});

// Whether fileName's reader may run on a worker thread.
bool CanPrepareOffThread(const QString& fileName);

// Width, height and bytes a pixel of the picture a file's header declares.
struct TDeclaredPicture {
    std::int64_t Width = 0, Height = 0;
    int BytesPerPixel = 0;
};
// The picture the header of file (open, at its start; its reader of kind) declares, by
// the reader's own reading of the header: a JPEG's or a PNG's read part by part, passing
// over their metadata unread; none when the header cannot be read.
std::optional<TDeclaredPicture> DeclaredPicture(QIODevice& file, TReaderKind kind);

// About the most memory PrepareSource(fileName, drawingScale) and drawing its pictures
// take, for the prefetch's budget: nothing for a file read at its turn.
std::int64_t PreparedSourceCost(const QString& fileName, const TJpegDrawingScale& drawingScale = {});

// Reads fileName as LoadImageFile does, its messages kept. Nothing is read (Prepared
// false) when its reader must run on the calling thread.
TPreparedSource PrepareSource(const QString& fileName, const TJpegDrawingScale& drawingScale = {});

// The source's size as the layer's placed size and thumbnail take it.
QSize PreparedSourceSize(const TWorkingImage& image, bool fromJpeg);

// Draws a read source's thumbnail and, unless transparent (drawn over the page at its
// turn), its placed pictures at width x height. True when all of them were drawn.
bool PrepareLayerPictures(TPreparedSource& source, const TElementSettings& settings, bool fromJpeg,
                          bool transparent, int width, int height);

// Writes a layer's JPEG work file ahead once PrepareLayerPictures drew all its pictures
// (see SourceCopy), so that the item holds the bytes no longer.
void WriteSourceCopyAhead(TPreparedSource& source, const QString& workFolder);

// Decodes a read JPEG at the scale the working element's thumbnail is drawn from, so that
// drawing it later finds the picture decoded (its view's decode is the load's check).
void PrepareWorkingDecodes(TPreparedSource& source, const TElementSettings& settings);
