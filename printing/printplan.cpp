/*
 * Plans a print page: which layers lie outside the printable area, which layers an image or figure
 * layer overlaps, the box those candidates cover and the print order; then maps rectangles to
 * printer pixels, sizes text bands and their progress, and converts font heights with a rounding
 * MulDiv.
 */
#include "printing/printplan.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

QRect layerRect(const TLayer& l) { return QRect(l.ImgX, l.ImgY, l.ImgW, l.ImgH); }

// Layer 0 (image1) counts as in use whatever its Existence.
bool inUse(const TDocument& doc, int n) { return n == 0 || doc.Layers[n].Existence == 1; }

bool isCandidateKind(TLayerKind kind) { return kind == lkImage || kind == lkFigure; }

// Where x lies on the printer, whole pixels toward zero.
std::int32_t scaled(std::int32_t v, double scale) { return Trunc(static_cast<Real>(v) * static_cast<Real>(scale)); }

} // namespace

// Right and bottom may pass the printable rectangle by one pixel: with s at x 0, width 100, an
// element at x 0 of width 101 is inside, of width 102 outside.
bool LiesOutsidePrintable(const QRect& e, const QRect& s) {
    const std::int64_t x = e.x(), y = e.y(), w = e.width(), h = e.height();
    return x < s.x() || y < s.y() || x + w > std::int64_t(s.x()) + s.width() + 1 ||
           y + h > std::int64_t(s.y()) + s.height() + 1;
}

std::optional<int> FirstElementOutside(const TDocument& doc, int mode, const QRect& image1, bool image1Shown,
                                       const QRect& printable) {
    // In all-layers mode existing layers are checked in number order before image1, so such a
    // layer is reported even when image1 is outside too.
    if (mode == pmAllLayers)
        for (int n = 1; n <= LastLayer; ++n)
            if (doc.Layers[n].Existence == 1 && LiesOutsidePrintable(layerRect(doc.Layers[n]), printable))
                return n;
    if (image1Shown && LiesOutsidePrintable(image1, printable))
        return 0;
    return std::nullopt;
}

bool RectanglesTouch(const QRect& a, const QRect& b) {
    const auto overlap = [](std::int64_t p, std::int64_t len, std::int64_t q, std::int64_t qlen) {
        // Closed intervals: rectangles that only share an edge, such as x 0 width 10 and x 10,
        // count as touching.
        return p <= q + qlen && q <= p + len;
    };
    return overlap(a.x(), a.width(), b.x(), b.width()) && overlap(a.y(), a.height(), b.y(), b.height());
}

bool TPrintPlan::NeedsWorkBitmap() const {
    if (!Union)
        return false;
    return std::any_of(Order.begin(), Order.end(), [this](int u) { return Overlapped[size_t(u)]; });
}

TPrintPlan PlanPrintPage(const TDocument& doc, int mode, const QRect& image1, const QSize& pageBackground) {
    TPrintPlan plan;
    const auto rectOf = [&](int n) { return n == 0 ? image1 : layerRect(doc.Layers[n]); };

    if (mode == pmAllLayers)
        for (int n = 1; n <= LastLayer; ++n)
            if (doc.Layers[n].Existence == 1)
                ++plan.Total;

    bool any = false;
    for (int n = 0; n <= LastLayer; ++n) {
        // Candidates are image and figure layers in use; with none, Overlapped and Union stay
        // empty.
        plan.Candidate[size_t(n)] = inUse(doc, n) && isCandidateKind(doc.Layers[n].LayerType);
        any = any || plan.Candidate[size_t(n)];
    }

    if (any) {
        for (int u = 1; u <= LastLayer; ++u) {
            if (doc.Layers[u].Existence != 1)
                continue;
            for (int i = 0; i <= LastLayer && !plan.Overlapped[size_t(u)]; ++i) {
                if (i == u || !plan.Candidate[size_t(i)])
                    continue;
                // image1 counts for every layer; another candidate counts only when its
                // ImgPosition is greater than u's.
                const bool above = i == 0 || doc.Layers[u].ImgPosition < doc.Layers[i].ImgPosition;
                plan.Overlapped[size_t(u)] = above && RectanglesTouch(rectOf(u), rectOf(i));
            }
        }
        // Starting at the page's far corner and at 0, the union's left and top never exceed the
        // page's width and height, and its right and bottom never fall below 0.
        std::int64_t left = pageBackground.width(), top = pageBackground.height(), right = 0, bottom = 0;
        for (int n = 0; n <= LastLayer; ++n) {
            if (!plan.Candidate[size_t(n)])
                continue;
            const QRect r = rectOf(n);
            left = std::min<std::int64_t>(left, r.x());
            top = std::min<std::int64_t>(top, r.y());
            right = std::max<std::int64_t>(right, std::int64_t(r.x()) + r.width());
            bottom = std::max<std::int64_t>(bottom, std::int64_t(r.y()) + r.height());
        }
        const auto clamp32 = [](std::int64_t v) {
            return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                             std::numeric_limits<int>::max()));
        };
        plan.Union = QRect(clamp32(left), clamp32(top), clamp32(std::max<std::int64_t>(right - left, 0)),
                           clamp32(std::max<std::int64_t>(bottom - top, 0)));
    }

    if (mode == pmAllLayers) {
        // Positions are looked up from 1 upward and the order ends at the first position no layer
        // holds; layers holding a position but not existing are skipped.
        for (int k = 1; k <= LastLayer; ++k) {
            int found = 0;
            for (int n = 1; n <= LastLayer && found == 0; ++n)
                if (doc.Layers[n].ImgPosition == k)
                    found = n;
            if (found == 0)
                break;
            if (doc.Layers[found].Existence == 1)
                plan.Order.push_back(found);
        }
    }
    return plan;
}

TPrinterScales PrinterScalesFor(int dpiX, int dpiY, int printerScale, Real viewScale) {
    // A printer scale of 0 counts as 100 and a view scale of 0 or less as 1: 600 dpi at 100 and
    // view 1 gives 600 / 96 = 6.25 printer pixels a page pixel.
    const Real scale = printerScale != 0 ? printerScale : 100;
    const Real view = viewScale > 0 ? viewScale : 1;
    return {static_cast<double>(static_cast<Real>(dpiX) * 100 / scale / 96 / view),
            static_cast<double>(static_cast<Real>(dpiY) * 100 / scale / 96 / view)};
}

QRect MapToPrinter(const QRect& r, const TPrinterScales& s, const QPoint& offset) {
    // Each coordinate and size is truncated separately; the offset shifts the position only.
    return QRect(scaled(r.x(), s.X) - offset.x(), scaled(r.y(), s.Y) - offset.y(), scaled(r.width(), s.X),
                 scaled(r.height(), s.Y));
}

QRect WorkBitmapBox(const QRect& unionBox, const TPrinterScales& scales, const QPoint& offset,
                    const QSize& canvasSize) {
    const QRect mapped = MapToPrinter(unionBox, scales, offset);
    const QRect cut = mapped.intersected(QRect(QPoint(0, 0), canvasSize));
    return cut.isEmpty() ? QRect() : cut;
}

std::int32_t UsableLayerPartitionLine(std::int32_t setting) {
    return setting >= 1 ? setting : kDefaultLayerPartitionLine;
}

std::int32_t BandRowsFor(std::int32_t bandRows, std::int32_t height) {
    // A setting below 1 takes the default before clamping to 1 .. height; a height of 0 or less is
    // treated as 1.
    return std::clamp(UsableLayerPartitionLine(bandRows), 1, std::max(height, 1));
}

TTextBandPlan PlanTextBands(std::int32_t height, std::int32_t bandRows) {
    TTextBandPlan plan;
    if (height <= 0)
        return plan;
    const std::int32_t l = BandRowsFor(bandRows, height);
    plan.BandRows = l;
    // One band more than the whole bands: height 1000 with 300 rows gives 300, 300, 300, 100;
    // height 600 gives 300, 300 and a last band of 0 rows.
    const std::int32_t count = height / l + 1;
    // For 1000 and 300, Trunc(100 / 3.33 + 1) = 31, so the first percent is 31 and the bands
    // report 62, 93, 100, 100, capped at 100.
    const std::int32_t pct = Trunc(100.0L / (static_cast<Real>(height) / l) + 1);
    plan.FirstPercent = std::min(pct, 100);
    for (std::int32_t b = 0; b < count; ++b) {
        plan.Rows.push_back(b == count - 1 ? height % l : l);
        plan.Percents.push_back(std::min<std::int64_t>(std::int64_t(pct) * (b + 2), 100));
    }
    return plan;
}

QString PrintProgressText(int mode, std::int32_t counter, std::int32_t total) {
    if (mode == pmWorkingOnly)
        return QStringLiteral("印刷データを作成中");
    return QStringLiteral("印刷データを作成中(%1/%2)").arg(counter).arg(total);
}

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    // A zero divisor or a result outside int32 gives -1.
    if (c == 0)
        return -1;
    const std::int64_t product = std::int64_t(a) * b;
    const std::int64_t half = std::abs(std::int64_t(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    // The magnitude is rounded half away from zero: MulDiv(7, 1, 2) is 4 and MulDiv(-7, 1, 2) is
    // -4.
    const std::int64_t magnitude = (std::abs(product) + half) / std::abs(std::int64_t(c));
    const std::int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<std::int32_t>::max() || result < std::numeric_limits<std::int32_t>::min())
        return -1;
    return static_cast<std::int32_t>(result);
}

std::int32_t FontHeightAcross(std::int32_t height, std::int32_t fromPpi, std::int32_t toPpi) {
    if (fromPpi == toPpi)
        return height;
    // Goes through points: a height of -16 at 96 ppi is 12 points, and 12 points at 144 ppi give
    // -24.
    const std::int32_t points = -MulDiv(height, 72, fromPpi);
    return -MulDiv(points, toPpi, 72);
}
