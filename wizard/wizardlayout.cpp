/*
 * Computes where the wizard puts each used image element on the page at view scale 1, and draws
 * the quarter-size preview of that layout. MarkWizardImages and TakeWizardPage must run before
 * LayoutWizardImages, which reads WzUsed, PageSize and PrintableArea, and sizes its tiles by the
 * preview's height. Elements are placed in their layers' WzPrint order, left to right and row by
 * row. A row holds either a fixed column count or as many images as fit the printable width. The
 * remaining functions derive default settings and check magnifications and typed numbers.
 */
#include "wizard/wizardlayout.h"

#include "settings/layerlimits.h"

#include "document/pagebitmaps.h"
#include "document/workfiles.h"
#include "imaging/smoothstretch.h"
#include "platform/bmpcodec.h"
#include "platform/canvasrules.h"
#include "platform/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <QLocale>

namespace {

// The widest and highest a placed image may be; a larger magnification is refused.
constexpr std::int32_t MaxPlacedSide = MaxPrintedSide;
// The basic gap the initialise command sets, in millimetres.
constexpr std::int32_t DefaultBaseSpace = 4;

std::int32_t mm(std::int32_t millimetres) { return MmToPixels(millimetres); }

// For each order number k the lowest element with WzPrint = k, -1 when none.
std::array<int, ElementCount> ElementsByOrder(const TLayerTable& layers) {
    std::array<int, ElementCount> byOrder;
    byOrder.fill(-1);
    // Walking downwards lets a lower element overwrite a higher one with the same number. So if
    // layers 3 and 7 both have WzPrint 2, only 3 is ever placed.
    for (int e = LastLayer; e >= 0; --e) {
        const std::int32_t k = layers[e].WzPrint;
        if (k >= 0 && k < ElementCount)
            byOrder[std::size_t(k)] = e;
    }
    return byOrder;
}

// In aligned mode the count is WzRow as set. Otherwise, used elements from order slot placed
// onwards are added while the running width stays below the printable width less the header-left
// margin. Each adds right space, scaled width and basic gap: with 1000 available and 300 each,
// three fit. A gap in the order ends the row, and the result is at least 1.
std::int32_t RowColumnCount(const TWizardData& data, const TLayerTable& layers, const TWizardLayout& layout,
                            const std::array<int, ElementCount>& byOrder, int placed) {
    if (layout.WzRowCollect == 1)
        return layout.WzRow;
    const std::int32_t avail = data.PrintableArea.width() - mm(layout.WzHeaderLeft);
    const Real mag = layout.WzStretch;
    std::int32_t count = 0;
    std::int64_t sum = 0;
    for (int k = std::max(placed, 0); k < ElementCount; ++k) {
        const int e = byOrder[std::size_t(k)];
        if (e < 0)
            break;
        if (data[e].WzUsed != 1)
            continue;
        const std::int32_t w =
            Trunc(mm(layout.WzRightSpace) + layers[e].OrigWidth * mag + mm(layout.WzBaseSpace));
        if (sum + w >= avail)
            break;
        sum += w;
        ++count;
    }
    return count == 0 ? 1 : count;
}

// Returns the tallest unscaled OrigHeight among slots placed to placed+columns-1. An unused
// element still takes up its slot. The end is summed in 64 bits so that a huge WzRow cannot
// overflow.
std::int32_t RowMaxHeight(const TWizardData& data, const TLayerTable& layers,
                          const std::array<int, ElementCount>& byOrder, int placed, int columns) {
    std::int32_t highest = 0;
    const std::int64_t end = std::int64_t(placed) + columns;
    for (std::int64_t k = std::max(placed, 0); k < end && k < ElementCount; ++k) {
        const int e = byOrder[std::size_t(k)];
        if (e < 0)
            break;
        if (data[e].WzUsed == 1)
            highest = std::max(highest, layers[e].OrigHeight);
    }
    return highest;
}

// Draws element e's tile into the preview and records whether the preview holds all of it.
void DrawTile(TWizardData& data, int e, float r, const TThumbnailLoader& thumbnails) {
    TWizardElement& el = data[e];
    // Page pixels map to preview pixels by r. For example, a 250-high preview of a 1000-high page
    // gives 0.25, so WzX 800 becomes tx 200.
    const std::int32_t tx = Trunc(el.WzX * Real(r));
    const std::int32_t ty = Trunc(el.WzY * Real(r));
    const std::int32_t tw = std::max(Trunc(el.WzW * Real(r)), 2);
    const std::int32_t th = std::max(Trunc(el.WzH * Real(r)), 2);
    QImage& preview = data.WizardPreview;
    if (el.WzY <= data.PageSize.height()) {
        // A cached tile is copied from WizardPreviewCopy, the previous finished preview, at its
        // recorded place, instead of stretching its thumbnail again.
        if (el.WzTileValid == 1) {
            CopyRect24(preview, tx, ty, tw, th, data.WizardPreviewCopy, el.WzTileX, el.WzTileY);
        } else {
            QImage tile = thumbnails ? thumbnails(e) : QImage();
            if (tile.isNull() || tile.width() < 1 || tile.height() < 1) {
                tile = QImage(tw, th, QImage::Format_BGR888);
                tile.fill(QColor(0x80, 0x80, 0x80));
            } else {
                SmoothStretch(tile, tw, th);
            }
            CopyRect24(preview, tx, ty, tw, th, tile, 0, 0);
        }
    }
    // Only a tile lying wholly inside the preview, without touching the right or bottom edge, is
    // recorded as reusable.
    if (tx >= 0 && ty >= 0 && tx + tw < preview.width() && ty + th < preview.height()) {
        el.WzTileX = tx;
        el.WzTileY = ty;
        el.WzTileValid = 1;
    } else {
        el.WzTileValid = 0;
    }
}

} // namespace

void TWizardData::EmptyTileCache() {
    for (TWizardElement& el : Elements)
        el.WzTileValid = 0;
}

void MarkWizardImages(TWizardData& data, const TDocument& doc) {
    data.EmptyTileCache();
    // An empty caption means there is no working element, whatever its kind says.
    data.WzImageCount = doc.Layers[0].LayerType == lkImage && !doc.ElementCaption.isEmpty() ? 1 : 0;
    // Element 0 is the working element. Each layer 1..LastLayer counts when Existence is 1 and it
    // is an image.
    data[0].WzUsed = data.WzImageCount;
    for (int n = 1; n <= LastLayer; ++n) {
        const TLayer& layer = doc.Layers[n];
        data[n].WzUsed = layer.Existence == 1 && layer.LayerType == lkImage ? 1 : 0;
        data.WzImageCount += data[n].WzUsed;
    }
}

void TakeWizardPage(TWizardData& data, const TWizardPage& page) {
    // Screen figures divided by the view scale give scale-1 pixels, and a scale of zero or below
    // is taken as 1. For example, 500 pixels at scale 0.5 give 1000.
    const Real s = page.ViewScale > 0 ? page.ViewScale : 1;
    data.PageSize = QSize(Trunc(page.OnScreen.width() / s), Trunc(page.OnScreen.height() / s));
    data.PrintableArea = QRect(Trunc(page.Printable.left() / s), Trunc(page.Printable.top() / s),
                               Trunc(page.Printable.width() / s), Trunc(page.Printable.height() / s));
}

QSize WizardPreviewSize(const TWizardPage& page) {
    const Real s = page.ViewScale > 0 ? page.ViewScale : 1;
    // For example, a scale-1 page of 1000 by 1400 gives a 250 by 350 preview.
    return QSize(Trunc(page.OnScreen.width() / s / 4), Trunc(page.OnScreen.height() / s / 4));
}

std::int32_t WizardMaxWidth(const TWizardData& data, const TLayerTable& layers) {
    std::int32_t widest = 0;
    for (int e = 0; e <= LastLayer; ++e)
        if (data[e].WzUsed == 1)
            widest = std::max(widest, layers[e].OrigWidth);
    return widest;
}

std::int32_t GetRowColumnCount(const TWizardData& data, const TLayerTable& layers, const TWizardLayout& layout,
                               int placed) {
    return RowColumnCount(data, layers, layout, ElementsByOrder(layers), placed);
}

std::int32_t GetRowMaxHeight(const TWizardData& data, const TLayerTable& layers, int placed, int columns) {
    return RowMaxHeight(data, layers, ElementsByOrder(layers), placed, columns);
}

TThumbnailLoader WorkFolderThumbnails(const QString& workFolder) {
    struct TRead {
        bool Tried = false;
        QImage Picture;
    };
    // Copies of the loader share one results array. Each thumbnail file is read at most once, and
    // a failed read stays an empty picture.
    auto read = std::make_shared<std::array<TRead, ElementCount>>();
    return [workFolder, read](int n) {
        if (n < 0 || n > LastLayer)
            return QImage();
        TRead& r = (*read)[std::size_t(n)];
        if (!r.Tried) {
            r.Tried = true;
            try {
                r.Picture = ReadBmpFile(ThumbnailFileName(workFolder, n));
            } catch (const Exception&) {
                r.Picture = QImage();
            }
        }
        return r.Picture;
    };
}

void LayoutWizardImages(TWizardData& data, const TLayerTable& layers, const TWizardLayout& layout,
                        const TThumbnailLoader& thumbnails) {
    const std::array<int, ElementCount> byOrder = ElementsByOrder(layers);
    const Real mag = layout.WzStretch;
    const bool aligned = layout.WzRowCollect == 1;
    // Whole-block centring needs aligned columns, WzCenter and no header-left margin. Per-element
    // centring needs only aligned columns and WzCenterColumn.
    const bool centreAll = aligned && layout.WzCenter == 1 && layout.WzHeaderLeft == 0;
    const bool centreEach = aligned && layout.WzCenterColumn == 1;
    const int pageW = data.PageSize.width();
    const int pageH = data.PageSize.height();
    Real left = data.PrintableArea.left() + mm(layout.WzHeaderLeft);
    const std::int32_t top = data.PrintableArea.top();
    const std::int32_t topPx = mm(layout.WzHeader);
    // When the page has no height, r is zero and every tile falls back to two pixels.
    const float r = pageH > 0 ? float(Real(data.WizardPreview.height()) / pageH) : 0.0f;
    data.WzMaxWidth = WizardMaxWidth(data, layers);
    const auto columnsFrom = [&](int placed) { return RowColumnCount(data, layers, layout, byOrder, placed); };
    const auto highestFrom = [&](int placed, int columns) {
        return RowMaxHeight(data, layers, byOrder, placed, columns);
    };

    // The block is centred on the whole page width; the right spaces are not counted.
    float xOff = 0;
    if (centreAll) {
        const std::int32_t cols0 = columnsFrom(0);
        // For example, page width 1000, widest 200, magnification 0.5, three columns and gap 4
        // give a block of 300 + 4 × 3.78 × 2 = 330.24, so xOff is 334. With left cleared, the
        // printable edge does not count.
        xOff = float(Trunc(pageW / 2.0L -
                           (data.WzMaxWidth * mag * cols0 + layout.WzBaseSpace * 3.78L * (cols0 - 1)) / 2));
        left = 0;
    }

    data.WizardPreview.fill(Qt::white);
    int placed = 0, col = 0, row = 0;
    float rowY = 0;
    std::int32_t rowMaxH = 0, rowShift = 0, rowMaxOrigH = 0;
    std::int64_t xAcc = 0;
    std::int32_t cols = columnsFrom(0);
    if (centreEach)
        rowMaxOrigH = highestFrom(0, cols);

    for (int k = 0; k < ElementCount; ++k) {
        const int e = byOrder[std::size_t(k)];
        if (e < 0)
            break;
        if (data[e].WzUsed != 1)
            continue;
        const TLayer& layer = layers[e];
        TWizardElement& el = data[e];
        std::int32_t xc = 0;
        float yc = 0;
        if (centreEach) {
            // Each image is centred in a cell as wide as the widest image and as high as the row's
            // tallest, both scaled. yc is also raised by half of rowShift.
            xc = Trunc((data.WzMaxWidth * mag - layer.OrigWidth * mag) / 2);
            yc = float((rowMaxOrigH * mag - layer.OrigHeight * mag) / 2 - rowShift / 2.0L);
        }
        // Aligned columns are each as wide as the widest image. Otherwise xAcc sums the unscaled
        // widths already placed in this row.
        if (aligned)
            xAcc = std::int64_t(data.WzMaxWidth) * col;
        // For example, unaligned at column 2 after widths 100 and 150, with magnification 0.5 and
        // gap 4: 125 + 30.24, plus left, xOff, xc and two right spaces.
        el.WzX = Trunc(xAcc * mag + layout.WzBaseSpace * col * 3.78L + left + xOff + xc +
                       mm(layout.WzRightSpace * col));
        // The row index itself is added: each further row lies one pixel lower.
        el.WzY = Trunc(row + Real(rowY) + top + yc + topPx);
        // A tiny image at a small magnification still covers a pixel.
        el.WzW = std::max(Trunc(layer.OrigWidth * mag), 1);
        el.WzH = std::max(Trunc(layer.OrigHeight * mag), 1);
        DrawTile(data, e, r, thumbnails);
        rowMaxH = std::max(rowMaxH, Trunc(layer.OrigHeight * mag));
        ++col;
        ++placed;
        if (!aligned)
            xAcc += layer.OrigWidth;
        // A row break moves down by the tallest scaled image plus basic gap and down space, and
        // recounts the columns from order slot placed. With per-element centring it also finds the
        // new tallest, grows rowShift and adds half a gap.
        if (col >= cols) {
            col = 0;
            ++row;
            rowY = float(Real(rowY) + mm(layout.WzBaseSpace) + rowMaxH + mm(layout.WzDownSpace));
            rowMaxH = 0;
            cols = columnsFrom(placed);
            if (centreEach) {
                rowMaxOrigH = highestFrom(placed, cols);
                rowShift = mm(layout.WzBaseSpace) * row;
                rowY = float(Real(rowY) + mm(layout.WzBaseSpace) / 2.0L);
            }
            if (!aligned)
                xAcc = 0;
        }
    }
    data.WizardPreviewCopy = data.WizardPreview.copy();
}

QString WizardStretchText(double stretch, TSizeUnits units) {
    // For example, 0.257 gives 25; a product TryTrunc refuses gives 0.
    const std::optional<std::int32_t> p = TryTrunc(Real(stretch) * 100);
    return SizeTextForPercent(p.value_or(0), units);
}

TWizardDefaults DefaultWizardValues(const TWizardData& data, const TWizardPage& page, TSizeUnits units) {
    const Real s = page.ViewScale > 0 ? page.ViewScale : 1;
    // The magnification makes the widest image plus the basic gap fit in half the printable width,
    // less 0.01. For example, 800 over 1000 gives 0.79, which is clamped to 0.5. WzMaxWidth is
    // read as LayoutWizardImages stored it.
    const std::int32_t halfW = Trunc(page.Printable.width() / s / 2);
    TWizardDefaults d;
    d.WzStretch = double(halfW / Real(mm(DefaultBaseSpace) + data.WzMaxWidth) - 0.01L);
    d.WzStretch = std::clamp(d.WzStretch, 0.01, 0.5);
    d.WzStretchText = WizardStretchText(d.WzStretch, units);
    // The whole page width counts here, not the printable width.
    d.WzRow = data.PageSize.width() / (Trunc(data.WzMaxWidth * Real(d.WzStretch)) + mm(DefaultBaseSpace));
    // One image, or a page too narrow for a single column, gives one column.
    if (data.WzImageCount == 1 || d.WzRow < 1)
        d.WzRow = 1;
    return d;
}

bool WizardMagnificationFits(const TWizardData& data, const TLayerTable& layers, Real q) {
    // q is a percentage. For example, OrigWidth 4000 at q 300 gives 12000, which must truncate and
    // stay within MaxPlacedSide.
    if (!std::isfinite(double(q)))
        return false;
    for (int e = 0; e <= LastLayer; ++e) {
        if (data[e].WzUsed != 1)
            continue;
        const std::optional<std::int32_t> w = TryTrunc(layers[e].OrigWidth * q / 100);
        const std::optional<std::int32_t> h = TryTrunc(layers[e].OrigHeight * q / 100);
        if (!w || !h || *w > MaxPlacedSide || *h > MaxPlacedSide)
            return false;
    }
    return true;
}

TStretchProblem CheckWizardStretch(const TWizardData& data, const TLayerTable& layers, double stretch) {
    // Non-finite values and those truncating below 1, such as 0.009 or any negative stretch, are
    // below one percent. A finite percent that cannot be truncated, or that fails the size check,
    // is too large.
    const std::optional<std::int32_t> percent = TryTrunc(Real(stretch) * 100);
    if (!std::isfinite(stretch) || (percent && *percent < 1))
        return TStretchProblem::BelowOnePercent;
    if (!percent || !WizardMagnificationFits(data, layers, Real(stretch) * 100))
        return TStretchProblem::TooLarge;
    return TStretchProblem::None;
}

bool WizardLayoutUsable(const TWizardData& data, const TLayerTable& layers, const TWizardLayout& layout) {
    for (std::int32_t v : {layout.WzRow, layout.WzHeader, layout.WzHeaderLeft, layout.WzDownSpace,
                           layout.WzRightSpace, layout.WzBaseSpace})
        if (v < -WizardNumberLimit || v > WizardNumberLimit)
            return false;
    return CheckWizardStretch(data, layers, layout.WzStretch) == TStretchProblem::None;
}

TWizardNumber CheckWizardNumber(const QString& text) {
    TWizardNumber number;
    if (text.isEmpty())
        return number;
    const std::optional<std::int32_t> value = TryStrToInt(text);
    // Unparseable text, -1 and anything beyond WizardNumberLimit are refused. The absolute value
    // is taken in 64 bits so that the lowest int32 cannot overflow.
    if (!value || *value == -1 || std::abs(std::int64_t(*value)) > WizardNumberLimit) {
        number.Result = TWizardNumber::Refused;
        return number;
    }
    number.Result = TWizardNumber::Accepted;
    number.Value = *value;
    return number;
}

std::optional<Real> WizardChoicePercent(const QString& text, TSizeUnits units) {
    // The last character is dropped and the rest is read in the C locale, so "12.5" plus one
    // character gives 12.5.
    if (units == TSizeUnits::Percent) {
        if (text.size() < 2)
            return std::nullopt;
        bool ok = false;
        const double q = QLocale::c().toDouble(text.chopped(1), &ok);
        return ok ? std::optional<Real>(q) : std::nullopt;
    }
    // In the other units, the last three characters are dropped and the rest must be an integer
    // dpi.
    if (text.size() < 4)
        return std::nullopt;
    const std::optional<std::int32_t> dpi = TryStrToInt(text.chopped(3));
    if (!dpi)
        return std::nullopt;
    return DpiToRealPercent(*dpi);
}
