#include "printing/printtext.h"

#include "platform/textout.h"
#include "testapp.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The bounding box of every pixel that is not white within `area`.
QRect inkBox(const QImage& image, const QRect& area) {
    QRect box;
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), image.height() - 1); ++y)
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), image.width() - 1); ++x)
            if (image.pixelColor(x, y) != Qt::white)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The largest difference of one pixel's three channels added up, within `area`.
int largestDifference(const QImage& a, const QImage& b, const QRect& area) {
    int worst = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            worst = std::max(worst, std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                                        std::abs(p.blue() - q.blue()));
        }
    return worst;
}

// A "printer" that is a picture, and a work bitmap over the whole of it.
class PrintTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication<QGuiApplication>(); }

    TDocument doc;
    TWorkingText working;
    TTextPrintDevice device{96, 600};
    QImage paper{1200, 900, QImage::Format_BGR888};
    TBigBitmap work{1200, 900};

    void SetUp() override { paper.fill(Qt::white); }

    TLayer& text(int slot, const QStringList& lines, std::uint8_t style = 0, int alignment = 0, bool vertical = false) {
        TLayer& l = doc.Layers[slot];
        l.Existence = 1;
        l.LayerType = lkText;
        l.Text.TextLines = lines;
        l.Text.Font = {QStringLiteral("IPAGothic"), style, -12, 0x00000000};
        l.Text.Alignment = std::uint8_t(alignment);
        l.Text.Vertical = vertical ? 1 : 0;
        return l;
    }

    // Prints slot at (x, y, w, h) with PrinterScaleY 6.25 (600 dpi at view scale 1).
    bool print(int slot, const QRect& r, bool overlapped, int bandRows = 800, std::function<bool()> abort = {}) {
        QPainter printer(&paper);
        TFigurePrintJob job;
        job.Printer = &printer;
        job.WorkBitmap = &work;
        job.BandRows = bandRows;
        job.CheckAbort = std::move(abort);
        return PrintTextLayer(job, doc, working, device, slot, r.x(), r.y(), r.width(), r.height(), 6.25, overlapped);
    }
};

TEST_F(PrintTextTest, ThePrinterFontKeepsItsSizeInWholePoints) {
    TLayer& l = text(1, {"a"});
    l.Text.Font.Height = -20;
    TPrinterTextFont f = PrinterTextFont(l, working, 1, 6.25, 1, device);
    EXPECT_EQ(f.Height, -125);
    EXPECT_EQ(f.LineStep, 125);
    EXPECT_EQ(f.Font.pixelSize(), 125);
    // The working text in reduced mode: the box shows half the height, the step comes from
    // the unscaled height, and the font grows back by the view scale.
    working.Font = l.Text.Font;
    working.Font.Height = -10;
    working.UnscaledHeight = -20;
    f = PrinterTextFont(l, working, 0, 12.5, 0.5L, device);
    EXPECT_EQ(f.LineStep, 125);
    EXPECT_EQ(f.Height, -134);  // -10 px is 8 pt (7.5 rounded), 67 px at 600 dpi, doubled
    // A screen of 120 pixels per inch: the points come out smaller, the ratio makes up for it.
    f = PrinterTextFont(l, working, 1, 6.25, 1, TTextPrintDevice{120, 600});
    EXPECT_EQ(f.Height, -125);
}

TEST_F(PrintTextTest, NothingForAnEmptyLayerOrAnEmptyBox) {
    text(1, {});
    EXPECT_TRUE(print(1, QRect(10, 10, 300, 200), true));
    text(2, {"abc"});
    EXPECT_TRUE(print(2, QRect(10, 10, 0, 200), true));
    EXPECT_TRUE(inkBox(paper, paper.rect()).isNull());
}

TEST_F(PrintTextTest, RightAlignedLinesEndAtTheRightEdge) {
    text(1, {"Tovren", "Layzel long line"}, 0, 1);
    const QRect box(100, 50, 900, 300);
    print(1, box, false);
    const QRect ink = inkBox(paper, paper.rect());
    ASSERT_FALSE(ink.isNull());
    EXPECT_LE(ink.right(), box.x() + box.width());
    EXPECT_GE(ink.right(), box.x() + box.width() - 15);
    // Two lines one step (75 printer pixels for -12 at 600 dpi) apart.
    EXPECT_GT(ink.height(), 75);
}

TEST_F(PrintTextTest, VerticalWritingIgnoresTheAlignment) {
    text(1, {"縦書き", "二行目"}, 0, 1, true);
    print(1, QRect(100, 50, 600, 500), false);
    const QImage right = paper.copy();
    paper.fill(Qt::white);
    text(1, {"縦書き", "二行目"}, 0, 2, true);
    print(1, QRect(100, 50, 600, 500), false);
    EXPECT_EQ(paper, right);
    const QRect ink = inkBox(paper, paper.rect());
    EXPECT_LE(ink.right(), 700);  // the first column ends at the box's right edge
    EXPECT_GT(ink.height(), ink.width());
}

TEST_F(PrintTextTest, AnUnderlinedVerticalTextHasABarBesideEachColumn) {
    QFont font = FontWithWindowsHeight(QFont(QStringLiteral("IPAGothic")), -75);
    const int step = CanvasTextHeight(font);
    text(1, {"下線", "二"}, fsUnderline, 0, true);
    const QRect box(100, 50, 600, 500);
    print(1, box, false);
    // The first column moves left by step div 15 + 1; its bar covers that column's x - 1 and x.
    const int x = box.right() + 1 - (step / 15 + 1);
    const int length = VerticalTextWidth(font, QStringLiteral("下線"));
    for (const int column : {x - 1, x})
        for (const int y : {box.y(), box.y() + length / 2, box.y() + length - 1})
            EXPECT_EQ(paper.pixelColor(column, y), Qt::black) << column << "," << y;
    EXPECT_EQ(paper.pixelColor(x + 1, box.y() + length / 2), Qt::white);
    EXPECT_EQ(paper.pixelColor(x - 1, box.y() + length + 1), Qt::white);
    // The second column's bar lies a step and the shift further left.
    const int x2 = x - step - (step / 15 + 1);
    EXPECT_EQ(paper.pixelColor(x2, box.y() + 5), Qt::black);
}

TEST_F(PrintTextTest, TheFaceTakesOneAt) {
    QFont font(QStringLiteral("IPAGothic"));
    font.setUnderline(true);
    font.setBold(true);
    font.setStrikeOut(true);
    PrepareVerticalPrinterFont(font, QStringLiteral("x"));
    EXPECT_EQ(font.family(), QStringLiteral("@IPAGothic"));
    EXPECT_FALSE(font.underline());
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.strikeOut());
    PrepareVerticalPrinterFont(font, QStringLiteral("x"));
    EXPECT_EQ(font.family(), QStringLiteral("@IPAGothic"));
}

// The work bitmap gets the text the printer got, band by band, over what lay there.
TEST_F(PrintTextTest, BandsComposeTheSameTextIntoTheWorkBitmap) {
    const QRect box(100, 60, 700, 283);
    work.Canvas().Brush.Color = 0x0000FFFF;  // yellow under the text
    work.Canvas().Pen.Style = psClear;
    work.Canvas().Rectangle(0, 0, 1200, 900);
    for (const bool vertical : {false, true}) {
        for (const int bandRows : {7, 100, 283, 800, 0}) {
            paper.fill(Qt::yellow);
            work.Canvas().Rectangle(0, 0, 1201, 901);
            text(1, {"Tovren 印刷", "second line", "3"}, fsItalic, 2, vertical);
            int bands = 0;
            ASSERT_TRUE(print(1, box, true, bandRows, [&] {
                ++bands;
                return false;
            }));
            const QImage composed = work.ToImage();
            // Antialiased edges cut by a band boundary may differ by a step or two.
            EXPECT_LE(largestDifference(composed, paper, box), 6) << vertical << " in bands of " << bandRows;
            // Nothing outside the element's rows changes.
            EXPECT_EQ(composed.pixelColor(box.x() + 10, box.bottom() + 20), Qt::yellow);
            EXPECT_GT(bands, 0);
        }
    }
}

TEST_F(PrintTextTest, AStopBetweenBandsEndsTheText) {
    text(1, {"a", "b", "c", "d"});
    int checks = 0;
    EXPECT_FALSE(print(1, QRect(0, 0, 300, 400), true, 50, [&] { return ++checks > 3; }));
    EXPECT_EQ(checks, 4);
}

} // namespace
