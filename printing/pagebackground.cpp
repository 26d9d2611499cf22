#include "printing/pagebackground.h"

#include "document/pagebitmaps.h"
#include "printing/pagegrid.h"
#include "platform/canvasrules.h"
#include "platform/textout.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

// The grid's lines are one pixel wide and axis-parallel, and a large page has hundreds
// of them thousands of pixels long: they are set straight into the rows, the same pixels
// a line on the canvas covers.
void horizontalLine(QImage& image, int y, int x1, int x2, std::uint32_t colour) {
    if (y < 0 || y >= image.height())
        return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, image.width() - 1);
    std::uint8_t* p = image.scanLine(y) + std::int64_t(x1) * 3;
    for (int x = x1; x <= x2; ++x, p += 3) {
        p[0] = std::uint8_t(colour >> 16);
        p[1] = std::uint8_t(colour >> 8);
        p[2] = std::uint8_t(colour);
    }
}

void verticalLine(QImage& image, int x, int y1, int y2, std::uint32_t colour) {
    if (x < 0 || x >= image.width())
        return;
    y1 = std::max(y1, 0);
    y2 = std::min(y2, image.height() - 1);
    for (int y = y1; y <= y2; ++y) {
        std::uint8_t* p = image.scanLine(y) + std::int64_t(x) * 3;
        p[0] = std::uint8_t(colour >> 16);
        p[1] = std::uint8_t(colour >> 8);
        p[2] = std::uint8_t(colour);
    }
}

} // namespace

void DrawPageGrid(QImage& bitmap, Real viewScale) {
    FillWhite(bitmap);
    const int w = bitmap.width(), h = bitmap.height();
    if (w == 0 || h == 0)
        return;
    const bool fullScale = viewScale == 1.0L;
    QPainter painter;
    QFont font;
    int ascent = 0;
    if (fullScale) {
        font = FontWithWindowsHeight(QFont(), 10); // the canvas's default face
        ascent = QFontMetrics(font).ascent();
    }
    // Text is written between the lines in the order the rows and columns come, so a
    // later line crosses an earlier number as it did when drawn on one canvas.
    auto writeNumber = [&](int x, int y, int n) {
        painter.begin(&bitmap);
        painter.setFont(font);
        painter.setPen(ToQColor(GridNumberColour));
        painter.drawText(x, y + ascent, QString::number(n));
        painter.end();
    };
    for (const TGridLine& line : GridLines(h, fullScale)) {
        horizontalLine(bitmap, line.Position, 0, w, GridLineColour);
        if (line.Number >= 0)
            writeNumber(2, line.Position + 2, line.Number);
        if (line.HalfPosition >= 0)
            horizontalLine(bitmap, line.HalfPosition, 0, w, HalfGridLineColour);
    }
    for (const TGridLine& line : GridLines(w, fullScale)) {
        verticalLine(bitmap, line.Position, 0, h, GridLineColour);
        if (line.Number >= 0)
            writeNumber(line.Position + 3, 1, line.Number);
        if (line.HalfPosition >= 0)
            verticalLine(bitmap, line.HalfPosition, 0, h, HalfGridLineColour);
    }
}

void DrawPrintableAreaFrame(QImage& bitmap, const QRect& frame) {
    FrameRectOnBitmap(bitmap, frame.x(), frame.y(), frame.x() + frame.width(), frame.y() + frame.height(),
                      PrintableFrameColour);
}

bool BuildPageBackground(QImage& background, QImage& pageImage, const TPageBackgroundInput& input,
                         const std::function<QRect()>& applyPaperSize,
                         const std::function<void(const QString&)>& showError) {
    QImage newBackground, newPage;
    try {
        if (input.PagePixels.isEmpty())
            throw EOutOfMemory(QStringLiteral("No page to build"));
        // The grid is drawn on white of its own, and the page is a copy of the background:
        // into the page picture there is when it is of the page's size and no one else's
        // (the copy is made only once both are had, so a refusal leaves the page as it was).
        newBackground = NewPageBitmapUnfilled(input.PagePixels.width(), input.PagePixels.height());
        const bool reusable = pageImage.size() == input.PagePixels && pageImage.format() == QImage::Format_BGR888 &&
                              pageImage.isDetached();
        if (!reusable)
            newPage = NewPageBitmapUnfilled(input.PagePixels.width(), input.PagePixels.height());
    } catch (const Exception&) {
        showError(PageSizeRefusedMessage);
        return false;
    }
    DrawPageGrid(newBackground, input.ViewScale);
    const QRect frame = applyPaperSize();
    if (input.ShowPrinterLine)
        DrawPrintableAreaFrame(newBackground, frame);
    if (!newPage.isNull())
        pageImage = std::move(newPage);
    CopyRect24(pageImage, 0, 0, pageImage.width(), pageImage.height(), newBackground, 0, 0);
    background = std::move(newBackground);
    return true;
}
