#include "document/figuredraw.h"

#include "document/layertable.h"
#include "imaging/figureblend.h"
#include "platform/canvasrules.h"
#include "platform/numeric.h"

#include <QScopeGuard>
#include <algorithm>
#include <cstdlib>

namespace {

// FigureDrawing is 1 for as long as a drawing runs, also when it ends by an exception.
[[nodiscard]] auto MarkFigureDrawing(TDocument& doc) {
    doc.FigureDrawing = 1;
    return qScopeGuard([&doc] { doc.FigureDrawing = 0; });
}

// The figure's shape once the rectangle is known: inset by half the pen, squared for
// squares and circles, with the pen, brush and corner it is drawn with.
struct TFigureShape {
    bool Known = true;  // BoxType 0..3; other values draw no shape
    TGdiShape Shape = TGdiShape::Rectangle;
    int X = 0, Y = 0, R = 0, B = 0;
    int Inset = 0;
    int Corner = 0;
    bool Blended = false;
    TGdiPen Pen;
    TGdiBrush Brush;
};

TFigureShape PrepareShape(const TFigureAttrs& a, int penWidth, int x, int y, int r, int b, long double zoom) {
    TFigureShape s;
    s.Inset = penWidth / 2;
    s.X = x + s.Inset;
    s.Y = y + s.Inset;
    s.R = r - s.Inset;
    s.B = b - s.Inset;
    s.Blended = a.BoxBrushStyle == 0 && (a.BoxPaintOp != 0 || a.BoxBrushTrans != 0);
    s.Pen = TGdiPen{a.BoxPenColor, std::max(penWidth, 1), penWidth < 1};
    s.Brush = TGdiBrush{a.BoxBrushColor, a.BoxBrushStyle != 0};
    if (a.BoxType == 1 || a.BoxType == 3)
        FitSquare(s.X, s.Y, s.R, s.B);
    if ((a.BoxType == 0 || a.BoxType == 1) && a.BoxRoundRect != 0) {
        // A corner wider than the shape draws as one as wide as the shape; kept there, it
        // stays a number at any zoom, however large the stored corner.
        const Real most = std::max(std::abs(s.R - s.X), std::abs(s.B - s.Y)) + 1;
        s.Corner = Trunc(std::min(static_cast<Real>(a.BoxRoundDegree) * zoom, most));
    }
    switch (a.BoxType) {
    case 0:
    case 1:
        s.Shape = a.BoxRoundRect != 0 ? TGdiShape::RoundRect : TGdiShape::Rectangle;
        break;
    case 2:
    case 3:
        s.Shape = TGdiShape::Ellipse;
        break;
    default:
        s.Known = false;
    }
    return s;
}

// The shape filled black without a pen on a white picture of width x height: the
// pixels the fill is blended into.
QImage FillMask(const TFigureShape& s, int left, int top, int right, int bottom, int width, int height) {
    QImage mask(width, height, QImage::Format_BGR888);
    mask.fill(Qt::white);
    QPainter painter(&mask);
    GdiDrawShape(painter, s.Shape, left, top, right, bottom, s.Corner, TGdiPen{0, 1, true}, TGdiBrush{0, false});
    return mask;
}

// The fill blended into the canvas where the shape lies, a band of rows at a time: a
// mask of the whole shape would be another picture as large as the canvas. Only the
// part of the shape on the canvas is blended; the mask of each band is the shape's
// mask over those rows.
void BlendFillInBands(const TDocument& doc, QImage& canvas, const TFigureShape& s, int slot) {
    const int w = s.R - s.X, h = s.B - s.Y;
    if (w <= 0 || h <= 0)
        return;
    const TFigureAttrs& a = doc.Layers[slot].Figure;
    const int left = std::max(s.X, 0), right = std::min(s.R, canvas.width());
    const int first = std::max(s.Y, 0), last = std::min(s.B, canvas.height());
    if (right <= left)
        return;
    const TBgrView whole = BgrViewOf(canvas);
    for (int top = first; top < last; top += kDefaultFigureBandRows) {
        const int rows = std::min(kDefaultFigureBandRows, last - top);
        // The band's mask, the shape in its coordinates.
        const QImage mask = FillMask(s, s.X - left, s.Y - top, s.X - left + w, s.Y - top + h, right - left, rows);
        const TBgrView band{whole.Row(top) + std::int64_t(left) * 3, right - left, rows, whole.Stride};
        BlendFigurePixels(band, BgrViewOf(mask), a.BoxBrushColor, a.BoxBrushTrans, a.BoxPaintOp);
    }
}

COLORREF FrameColourOf(int kind) {
    return kind == fkWorkingView ? WorkingElementFrameColour : LayerFrameColour;
}

const QImage* BackgroundOf(int kind, const TFigureSources& sources) {
    if (kind == fkWorkingView || kind == fkStoredLayer)
        return sources.PageImage;
    if (kind == fkPreview)
        return sources.PreviewPageImage;
    return nullptr;
}

}  // namespace

void BlendFigureFill(const TDocument& doc, QImage& target, const QImage& mask, int slot) {
    const TFigureAttrs& a = doc.Layers[slot].Figure;
    if (target.isNull() || mask.isNull())
        return;
    if (target.format() != QImage::Format_BGR888)
        target = target.convertToFormat(QImage::Format_BGR888);
    const QImage bgrMask = mask.format() == QImage::Format_BGR888 ? mask : mask.convertToFormat(QImage::Format_BGR888);
    BlendFigurePixels(BgrViewOf(target), BgrViewOf(bgrMask), a.BoxBrushColor, a.BoxBrushTrans, a.BoxPaintOp);
}

void BlendFigureFill(const TDocument& doc, TBigBitmap& target, const TBigBitmap& mask, int slot) {
    BlendFigureFill(doc, target.View(), mask.View(), slot);
}

void DrawFigure(TDocument& doc, QImage& canvas, int x, int y, int width, int height, int slot, double,
                double zoom, int kind, int srcX, int srcY, const TFigureSources& sources) {
    const auto drawing = MarkFigureDrawing(doc);
    if (canvas.isNull())
        return;
    if (canvas.format() != QImage::Format_BGR888)
        canvas = canvas.convertToFormat(QImage::Format_BGR888);
    const TFigureAttrs& a = doc.Layers[slot].Figure;
    const int pen = FigurePenWidth(a.BoxLine == 1, a.BoxPenWidthMm, zoom);

    int r = width, b = height;
    if (kind == fkWorkingView || kind == fkStoredLayer || kind == fkPreview) {
        if (const QImage* page = BackgroundOf(kind, sources); page != nullptr && !page->isNull()) {
            const QImage bgr = page->format() == QImage::Format_BGR888 ? *page
                                                                       : page->convertToFormat(QImage::Format_BGR888);
            BitBltBgr(BgrViewOf(canvas), x, y, width, height, BgrViewOf(bgr), srcX, srcY, 0, rop::SRCCOPY);
        }
        r = x + width;
        b = y + height;
        if (kind != fkPreview) {
            QPainter painter(&canvas);
            FrameRectOnCanvas(painter, x, y, r - 1, b - 1, FrameColourOf(kind));
            FrameRectOnCanvas(painter, x + 1, y + 1, r - 2, b - 2, 0xFFFFFF);
        }
    }

    const TFigureShape s = PrepareShape(a, pen, x, y, r, b, zoom);
    if (!s.Known)
        return;
    if (!s.Blended) {
        QPainter painter(&canvas);
        GdiDrawShape(painter, s.Shape, s.X, s.Y, s.R, s.B, s.Corner, s.Pen, s.Brush);
        return;
    }
    BlendFillInBands(doc, canvas, s, slot);
    QPainter painter(&canvas);
    GdiDrawShape(painter, s.Shape, s.X, s.Y, s.R, s.B, s.Corner, s.Pen, TGdiBrush{0, true});
}

void DrawFigure(TDocument& doc, TBigBitmap& canvas, int x, int y, int width, int height, int slot,
                double lineScale, double zoom, int kind, int srcX, int srcY, const TFigureSources& sources) {
    DrawFigure(doc, canvas.View(), x, y, width, height, slot, lineScale, zoom, kind, srcX, srcY, sources);
}

bool PrintFigure(TDocument& doc, TFigurePrintJob& job, int x, int y, int width, int height, int slot, double,
                 double zoom, int kind, int srcX, int srcY, bool toWorkBitmap, const TFigureSources& sources) {
    const auto drawing = MarkFigureDrawing(doc);
    const auto caption = [&](const QString& text) {
        if (job.ShowCaption)
            job.ShowCaption(job.ProgressText + text);
    };
    const auto aborted = [&] { return job.CheckAbort && job.CheckAbort(); };
    caption(QStringLiteral(" 図形処理中･･"));
    // Zoom is a double argument: the product is stored back into it.
    const double printZoom = static_cast<double>(static_cast<long double>(zoom) * job.ViewScale);
    const TFigureAttrs& a = doc.Layers[slot].Figure;
    const int pen = FigurePenWidth(a.BoxLine == 1, a.BoxPenWidthMm, printZoom);

    int r = width, b = height;
    if (kind == fkWorkingView || kind == fkStoredLayer || kind == fkPreview) {
        r = x + width;
        b = y + height;
        if (job.Printer != nullptr) {
            if (const QImage* page = BackgroundOf(kind, sources); page != nullptr && !page->isNull())
                job.Printer->drawImage(QPoint(x, y), *page, QRect(srcX, srcY, width, height));
            if (kind != fkPreview) {
                FrameRectOnCanvas(*job.Printer, x, y, r - 1, b - 1, FrameColourOf(kind));
                FrameRectOnCanvas(*job.Printer, x + 1, y + 1, r - 2, b - 2, 0xFFFFFF);
            }
        }
    }

    const TFigureShape s = PrepareShape(a, pen, x, y, r, b, printZoom);
    const int m = s.Inset;
    // A band height below one row (only a hand-edited settings file gives one) would
    // print nothing at all; the default height prints the figure.
    const int bandRows = job.BandRows >= 1 ? job.BandRows : kDefaultFigureBandRows;
    // The bands cover the shape's rectangle before the inset by half the pen (for a
    // square or circle, the square's), so that the shape lies in them where the screen
    // draws it: the outline's outer half stays inside the figure's rectangle, and the
    // figure prints as large as it shows. Bands of the inset rectangle would put the
    // outline a further half pen inside.
    const int left = s.X - m, bandsTop = s.Y - m;
    const int g = s.R + m - left, h = s.B + m - bandsTop;
    const std::vector<TFigureBand> bands = FigureBands(h, bandRows);
    for (int i = 0; i < static_cast<int>(bands.size()); ++i) {
        caption(QStringLiteral(" 図形処理中：%1%").arg(bands[size_t(i)].Percent));
        const int rows = bands[size_t(i)].Rows;
        const int top = bandsTop + i * bandRows;  // the band's place on the printer page
        const QRect inWork(left - job.WorkOrigin.x(), top - job.WorkOrigin.y(), g, rows);
        TBigBitmap band(std::max(g, 0), rows);
        band.SetDrawMode(1);
        if (job.WorkBitmap != nullptr)
            band.Canvas().CopyRect(QRect(0, 0, g, rows), *job.WorkBitmap, inWork);
        if (aborted())
            return false;
        if (band.View().isNull())
            continue;  // a band of no rows prints nothing
        // The shape in band coordinates.
        const int l = m, t = m - i * bandRows, rr = g - m, bb = h - m - i * bandRows;
        const auto copyBack = [&] {
            if (toWorkBitmap && job.WorkBitmap != nullptr)
                job.WorkBitmap->Canvas().CopyRect(inWork, band, QRect(0, 0, g, rows));
        };
        const auto print = [&] {
            if (job.Printer != nullptr)
                band.StretchDrawTo(*job.Printer, QRect(left, top, g, rows));
        };
        if (!s.Blended) {
            if (s.Known) {
                QPainter painter(&band.View());
                GdiDrawShape(painter, s.Shape, l, t, rr, bb, s.Corner, s.Pen, s.Brush);
            }
            if (aborted())
                return false;
            print();
            if (aborted())
                return false;
            copyBack();
            if (aborted())
                return false;
        } else {
            if (s.Known) {
                const QImage mask = FillMask(s, l, t, rr, bb, g, rows);
                BlendFigureFill(doc, band.View(), mask, slot);
                QPainter painter(&band.View());
                GdiDrawShape(painter, s.Shape, l, t, rr, bb, s.Corner, s.Pen, TGdiBrush{0, true});
            }
            copyBack();
            if (aborted())
                return false;
            print();
        }
    }
    return true;
}
