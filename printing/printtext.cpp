#include "printing/printtext.h"

#include "document/pagebitmaps.h"
#include "document/textrender.h"
#include "platform/canvasrules.h"
#include "platform/numeric.h"
#include "platform/textout.h"
#include "printing/printplan.h"

#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace {

// Room for glyphs that reach past the element's right edge, as an 80-bit constant.
constexpr long double kBandOverhang = 1.06L;

struct TPrintedLines {
    QStringList Lines;
    TTextAlignment Alignment = TTextAlignment::Left;
    bool Vertical = false;
    bool Underline = false;
    QFont Font;  // as the lines are written ("@" face, no underline, when vertical)
    QColor Color;
    std::int32_t Step = 0;
    qreal Emboldening = 0;
    std::vector<int> Columns;  // PrintedColumnOffsets
};

// Writes the lines with (x, y) the element's top-left corner on `canvas`; a vertical
// underline bar is `barWidth` pixels wide and ends at the column's right edge less
// `barShift`.
void writeLines(QPainter& canvas, const TPrintedLines& p, int x, int y, int width, int barShift) {
    if (!p.Vertical) {
        canvas.save();
        canvas.translate(x, y);
        DrawHorizontalLines(canvas, p.Font, p.Lines, width, p.Alignment, p.Step, p.Color, p.Emboldening);
        canvas.restore();
        return;
    }
    canvas.save();
    canvas.setFont(p.Font);
    canvas.setPen(p.Color);
    canvas.setBrush(Qt::NoBrush);
    canvas.setBackgroundMode(Qt::TransparentMode);
    for (int i = 0; i < p.Lines.size(); ++i) {
        const QString& line = p.Lines[i];
        const int column = x + width - p.Columns[size_t(i)];
        if (p.Underline && !line.isEmpty())
            DrawVerticalUnderline(canvas, column - barShift, y, VerticalTextWidth(p.Font, line), p.Color);
        TextOutVertical(canvas, column, y, line, p.Emboldening);
    }
    canvas.restore();
}

}  // namespace

TPrinterTextFont PrinterTextFont(const TLayer& layer, const TWorkingText& working, int slot, double scale,
                                 long double viewScale, const TTextPrintDevice& device) {
    const Real ratio = static_cast<Real>(device.ScreenPpi) / 96;
    const Real scaleY = static_cast<Real>(scale);
    const TFontAttrs& attrs = slot == 0 ? working.Font : layer.Text.Font;
    const std::int32_t unscaled = slot == 0 ? working.UnscaledHeight : layer.Text.Font.Height;
    const std::int32_t moved = FontHeightAcross(attrs.Height, device.ScreenPpi, device.PrinterPpi);
    TPrinterTextFont f;
    f.LineStep = Trunc(static_cast<Real>(std::abs(unscaled)) * scaleY * viewScale);
    f.Height = slot == 0 ? Trunc(static_cast<Real>(moved) / viewScale * ratio) : Trunc(static_cast<Real>(moved) * ratio);
    f.Font = FontWithWindowsHeight(FontOfAttrs(attrs), f.Height);
    f.Color = ToQColor(attrs.Color);
    // The page at 100 % shows the text at its unscaled height, whatever the view's scale.
    f.PageFont = FontWithWindowsHeight(FontOfAttrs(attrs), unscaled);
    if (SyntheticBold(f.Font)) {
        // The screen's thickening at the size the view shows the text, scaled to the printer.
        const std::int32_t shown = slot == 0 ? attrs.Height : Trunc(static_cast<Real>(attrs.Height) * viewScale);
        const int viewPixels = FontWithWindowsHeight(FontOfAttrs(attrs), shown).pixelSize();
        if (viewPixels > 0)
            f.Emboldening = ScreenEmboldening(viewPixels) * f.Font.pixelSize() / viewPixels;
        f.Font.setBold(false);
    }
    return f;
}

std::vector<int> PrintedColumnOffsets(const QFont& pageFont, int columns, double scale) {
    std::vector<int> offsets;
    for (int i = 0; i < columns; ++i)
        offsets.push_back(static_cast<int>(std::lround(-VerticalColumnRight(pageFont, 0, i) * scale)));
    return offsets;
}

std::int32_t PrepareVerticalPrinterFont(QFont& font, const QString&) {
    // The height of the first line is the font's cell height: every line has it.
    const std::int32_t step = CanvasTextHeight(font);
    if (!IsVerticalFaceName(font.family()))
        font.setFamily(QLatin1Char('@') + font.family());
    font.setUnderline(false);
    return step;
}

void DrawVerticalUnderline(QPainter& canvas, int x, int y, int length, const QColor& color) {
    if (length > 0)
        canvas.fillRect(QRect(x - 1, y, 2, length), color);
}

bool PrintTextLayer(TFigurePrintJob& job, TDocument& doc, const TWorkingText& working,
                    const TTextPrintDevice& device, int slot, int x, int y, int width, int height, double scale,
                    bool overlapped) {
    TLayer& layer = doc.Layers[slot];
    if ((slot != 0 && layer.Text.TextLines.isEmpty()) || width <= 0 || height <= 0)
        return true;
    const auto caption = [&](const QString& words) {
        if (job.ShowCaption)
            job.ShowCaption(job.ProgressText + words);
    };
    const auto aborted = [&] { return job.CheckAbort && job.CheckAbort(); };

    const TTextBandPlan bands = PlanTextBands(height, job.BandRows);
    if (overlapped)
        caption(QStringLiteral(" 文字処理中：%1%").arg(bands.FirstPercent));
    else
        caption(QStringLiteral(" 文字処理中･･"));

    const TPrinterTextFont printerFont = PrinterTextFont(layer, working, slot, scale, job.ViewScale, device);
    if (slot == 0) {
        layer.Text.TextLines = working.Lines;
        layer.Text.Alignment = working.Alignment;
    }
    TPrintedLines lines;
    lines.Lines = layer.Text.TextLines;
    lines.Alignment = static_cast<TTextAlignment>(layer.Text.Alignment);
    lines.Vertical = layer.Text.Vertical == 1;
    lines.Font = printerFont.Font;
    lines.Color = printerFont.Color;
    lines.Step = printerFont.LineStep;
    lines.Emboldening = printerFont.Emboldening;
    if (lines.Lines.isEmpty())
        return true;
    if (lines.Vertical) {
        lines.Underline = lines.Font.underline();
        lines.Step = PrepareVerticalPrinterFont(lines.Font, lines.Lines.front());
        // scale is per view pixel; the page at 100 % has 1 / ViewScale of them per pixel.
        lines.Columns = PrintedColumnOffsets(printerFont.PageFont, int(lines.Lines.size()),
                                             scale * static_cast<double>(job.ViewScale));
    }

    // On paper the underline bar covers the columns x - 1 and x.
    if (job.Printer != nullptr)
        writeLines(*job.Printer, lines, x, y, width, 0);
    if (!overlapped || job.WorkBitmap == nullptr)
        return true;
    if (aborted())
        return false;

    const int bandWidth = Trunc(static_cast<Real>(width) * kBandOverhang);
    QImage band(std::max(bandWidth, 1), bands.BandRows, QImage::Format_BGR888);
    const QPoint origin = job.WorkOrigin;
    for (int b = 0; b < static_cast<int>(bands.Rows.size()); ++b) {
        if (aborted())
            return false;
        caption(QStringLiteral(" 文字処理中：%1%").arg(bands.Percents[size_t(b)]));
        const int rows = bands.Rows[size_t(b)];
        if (rows <= 0)
            continue;
        const int top = y + b * bands.BandRows;
        band.fill(Qt::white);
        CopyRect24(band, 0, 0, band.width(), rows, *job.WorkBitmap, x - origin.x(), top - origin.y());
        if (aborted())
            return false;
        {
            QPainter painter(&band);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.setClipRect(QRect(0, 0, band.width(), rows));
            // In the band the bar lies one column further left than on paper.
            writeLines(painter, lines, 0, y - top, width, 1);
        }
        if (aborted())
            return false;
        CopyRect24(*job.WorkBitmap, x - origin.x(), top - origin.y(), band.width(), rows, band, 0, 0);
    }
    return true;
}
