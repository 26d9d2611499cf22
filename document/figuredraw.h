#pragma once
// Drawing a figure element (rectangle, square, ellipse, circle; optional outline and
// an optional fill that may be blended with what lies below) onto every target: the
// working element's view, the preview window, a stored layer's picture, and the
// printer, where the figure is composed in bands so that no page-sized picture is
// needed.

#include "platform/bigbitmap.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>

class TDocument;

// The pictures the kinds take their background from.
struct TFigureSources {
    const QImage* PageImage = nullptr;         // kinds 0 and 2: the composed page
    const QImage* PreviewPageImage = nullptr;  // kind 1: the preview window's page picture
};

inline constexpr std::int32_t kDefaultFigureBandRows = 800;

// What a running print job gives the figure: the printer's canvas, the work bitmap at
// printer resolution that holds the layers below (its top-left at WorkOrigin on the
// printer page), the band height, and the progress and abort hooks of the job.
struct TFigurePrintJob {
    QPainter* Printer = nullptr;
    TBigBitmap* WorkBitmap = nullptr;  // may be absent: bands then start white
    QPoint WorkOrigin;
    std::int32_t BandRows = kDefaultFigureBandRows;  // LayerPartitionLine
    long double ViewScale = 1;
    QString ProgressText;
    std::function<void(const QString&)> ShowCaption;  // the main window's caption
    std::function<bool()> CheckAbort;                  // true: the user asked to stop
};

// The drawing targets.
enum TFigureKind : int {
    fkWorkingView = 0,  // page background under it, frame in WorkingElementFrameColour
    fkPreview = 1,      // the preview page picture under it, no frame
    fkStoredLayer = 2,  // page background under it, frame in LayerFrameColour
    fkDirect = 3,       // nothing under it, no frame; width and height are the right and bottom edges
};

// Draws figure element `slot` on Canvas in the rectangle at (x, y) of width x height;
// zoom is the pixels per page pixel at view scale 1 (pen widths and corners), (srcX,
// srcY) where the rectangle lies on the page picture the background comes from.
// lineScale is not used by the figure kinds. Canvas is made 24 bits when it is not.
void DrawFigure(TDocument& doc, QImage& canvas, int x, int y, int width, int height, int slot, double lineScale,
                double zoom, int kind, int srcX, int srcY, const TFigureSources& sources = {});
void DrawFigure(TDocument& doc, TBigBitmap& canvas, int x, int y, int width, int height, int slot,
                double lineScale, double zoom, int kind, int srcX, int srcY, const TFigureSources& sources = {});

// The banded printer path: zoom is multiplied by the job's view scale; toWorkBitmap
// also writes the printed figure into the work bitmap. Returns false when the job's
// abort hook stopped it.
bool PrintFigure(TDocument& doc, TFigurePrintJob& job, int x, int y, int width, int height, int slot,
                 double lineScale, double zoom, int kind, int srcX, int srcY, bool toWorkBitmap,
                 const TFigureSources& sources = {});

// Blends element `slot`'s fill colour, transparency and operation into the target's
// pixels wherever the mask is black (red byte 0). The two overloads are the big-bitmap
// and the bitmap pair of the figure's screen and printer paths.
void BlendFigureFill(const TDocument& doc, TBigBitmap& target, const TBigBitmap& mask, int slot);
void BlendFigureFill(const TDocument& doc, QImage& target, const QImage& mask, int slot);
