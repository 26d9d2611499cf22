#include "printing/printtext.h"

#include "document/textrender.h"
#include "platform/textout.h"
#include "testapp.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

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

    long double viewScale = 1;

    // Prints slot at (x, y, w, h) at 600 dpi: PrinterScaleY 6.25 at view scale 1.
    bool print(int slot, const QRect& r, bool overlapped, int bandRows = 800, std::function<bool()> abort = {}) {
        QPainter printer(&paper);
        TFigurePrintJob job;
        job.Printer = &printer;
        job.WorkBitmap = &work;
        job.BandRows = bandRows;
        job.CheckAbort = std::move(abort);
        job.ViewScale = viewScale;
        return PrintTextLayer(job, doc, working, device, slot, r.x(), r.y(), r.width(), r.height(),
                              double(6.25L / viewScale), overlapped);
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
    // The columns are stepped as the view steps them (the font at -12), scaled to the printer.
    const int viewStep = CanvasTextHeight(FontWithWindowsHeight(QFont(QStringLiteral("IPAGothic")), -12));
    const int shift = int(std::lround((viewStep / 15 + 1) * 6.25));
    text(1, {"下線", "二"}, fsUnderline, 0, true);
    const QRect box(100, 50, 600, 500);
    print(1, box, false);
    // The first column moves left by step div 15 + 1; its bar covers that column's x - 1 and x.
    const int x = box.right() + 1 - shift;
    const int length = VerticalTextWidth(font, QStringLiteral("下線"));
    for (const int column : {x - 1, x})
        for (const int y : {box.y(), box.y() + length / 2, box.y() + length - 1})
            EXPECT_EQ(paper.pixelColor(column, y), Qt::black) << column << "," << y;
    EXPECT_EQ(paper.pixelColor(x + 1, box.y() + length / 2), Qt::white);
    EXPECT_EQ(paper.pixelColor(x - 1, box.y() + length + 1), Qt::white);
    // The second column's bar lies a step and the shift further left.
    const int x2 = box.right() + 1 - int(std::lround((viewStep + 2 * (viewStep / 15 + 1)) * 6.25));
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

// Where the ink of each line lies, in millimetres from the element's top-left corner:
// across the lines (left to right for columns, top to bottom for rows; each line a run of
// ink separated from the next by paper) and along it.
struct TLineInk {
    double From, To;    // across
    double Start, End;  // along
};
std::vector<TLineInk> lineInk(const QImage& image, const QRect& element, bool columns, double pixelsPerMm) {
    const auto inked = [&](int across, int along) {
        const QPoint p = columns ? QPoint(element.left() + across, element.top() + along)
                                 : QPoint(element.left() + along, element.top() + across);
        return qGray(image.pixel(p)) < 160;
    };
    const int acrossSize = columns ? element.width() : element.height();
    const int alongSize = columns ? element.height() : element.width();
    std::vector<bool> any(size_t(acrossSize), false);
    for (int i = 0; i < acrossSize; ++i)
        for (int j = 0; j < alongSize && !any[size_t(i)]; ++j)
            any[size_t(i)] = inked(i, j);
    std::vector<TLineInk> runs;
    for (int i = 0; i < acrossSize; ++i) {
        if (!any[size_t(i)])
            continue;
        int end = i;
        while (end + 1 < acrossSize && any[size_t(end + 1)])
            ++end;
        int start = alongSize, stop = -1;
        for (int k = i; k <= end; ++k)
            for (int j = 0; j < alongSize; ++j)
                if (inked(k, j)) {
                    start = std::min(start, j);
                    stop = std::max(stop, j);
                }
        runs.push_back({i / pixelsPerMm, (end + 1) / pixelsPerMm, start / pixelsPerMm, (stop + 1) / pixelsPerMm});
        i = end;
    }
    return runs;
}

// The lines of a text lie on paper where the page shows them at 100 %, within half a
// millimetre: vertical columns (stepped by the font's cell height, which in whole pixels
// at the view's size is not the printer's cell height scaled) and horizontal lines, at the
// sizes captions and titles take.
TEST_F(PrintTextTest, PrintedLinesLieWhereTheScreenShowsThem) {
    struct TCase {
        QStringList Lines;
        bool Vertical;
        std::int32_t Height;
        std::uint8_t Style;
        int Alignment;
    } cases[] = {
        {{"春の旅", "京都にて"}, true, -130, 0, 0},
        {{"春の旅", "京都にて"}, true, -48, fsBold, 0},
        {{"一", "二行目", "三行目です"}, true, -38, 0, 0},
        {{"四", "つの", "列が", "並ぶ"}, true, -29, 0, 0},
        {{"五つ", "の列", "が並", "ぶ頁", "です"}, true, -54, 0, 0},
        {{"TOVREN LAYZEL, 2026", "春の旅 京都", "IIII LLLL"}, false, -16, 0, 1},
        {{"TOVREN LAYZEL, 2026", "春の旅 京都", "IIII LLLL"}, false, -24, 0, 2},
        {{"Spring in Kyoto", "春の旅"}, false, -32, fsItalic, 0},
    };
    constexpr double screenPerMm = 96 / 25.4, paperPerMm = 600 / 25.4;
    for (const TCase& c : cases) {
        TLayer& l = text(1, c.Lines, c.Style, c.Alignment, c.Vertical);
        l.Text.Font.Height = c.Height;
        const QRect onPage(40, 30, 360, 420);
        l.ImgX = onPage.x();
        l.ImgY = onPage.y();
        l.ImgW = onPage.width();
        l.ImgH = onPage.height();
        TTextRenderContext context;
        context.PagePixels = QSize(794, 1123);
        context.Box.Color = 0x00FFFFFF;
        QImage screen;
        RenderTextLayer(doc, context, screen, nullptr, onPage.width(), onPage.height(), 1, false, trmPage);

        paper = QImage(2600, 2900, QImage::Format_RGB32);
        paper.fill(Qt::white);
        const QRect printed(int(onPage.x() * 6.25), int(onPage.y() * 6.25), int(onPage.width() * 6.25),
                            int(onPage.height() * 6.25));
        print(1, printed, false);

        const auto seen = lineInk(screen, screen.rect(), c.Vertical, screenPerMm);
        const auto inked = lineInk(paper, printed, c.Vertical, paperPerMm);
        ASSERT_EQ(seen.size(), size_t(c.Lines.size())) << c.Height;
        ASSERT_EQ(inked.size(), seen.size()) << c.Height;
        for (size_t i = 0; i < seen.size(); ++i) {
            const auto where = [&] { return testing::Message() << "height " << c.Height << " line " << i; };
            EXPECT_NEAR(inked[i].From, seen[i].From, 0.5) << where();
            EXPECT_NEAR(inked[i].To, seen[i].To, 0.5) << where();
            // Along the line, where the alignment holds it (the printer's font keeps its
            // size in whole points, so a long line may be a little longer or shorter).
            const auto anchor = [&](const TLineInk& ink) {
                return c.Alignment == 1 ? ink.End : c.Alignment == 2 ? (ink.Start + ink.End) / 2 : ink.Start;
            };
            EXPECT_NEAR(anchor(inked[i]), anchor(seen[i]), 0.5) << where();
        }
    }
}

// Reduced mode shows the page at half its size; the paper comes out as at 100 %.
TEST_F(PrintTextTest, ColumnsPrintAlikeInReducedMode) {
    for (const std::int32_t height : {-38, -29, -130}) {
        text(1, {"一", "二行目", "三行目です", "四"}, fsUnderline, 0, true).Text.Font.Height = height;
        const QRect printed(250, 125, 2250, 2500);
        std::optional<QImage> atFull;
        for (const long double scale : {1.0L, 0.5L}) {
            viewScale = scale;
            paper = QImage(2600, 2700, QImage::Format_RGB32);
            paper.fill(Qt::white);
            print(1, printed, false);
            if (!atFull)
                atFull = paper;
            else
                EXPECT_EQ(paper, *atFull) << height;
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
