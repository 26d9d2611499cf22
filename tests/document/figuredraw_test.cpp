#include "document/figuredraw.h"
#include "document/layertable.h"
#include "platform/canvasrules.h"
#include "testapp.h"
#include "testpictures.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <string>
#include <vector>

namespace {

class FigureDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureApplication<QGuiApplication>();
    }
    TDocument doc;
    TFigureAttrs& figure = doc.Layers[4].Figure;
    void SetUp() override {
        figure.BoxBrushColor = Rgb(255, 0, 0);
        figure.BoxPenColor = Rgb(0, 0, 0);
    }
};

// '#' black (pen), 'o' red (fill), '.' white, '?' anything else.
std::vector<std::string> Rows(const QImage& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            row += c == qRgb(0, 0, 0) ? '#' : c == qRgb(255, 0, 0) ? 'o' : c == qRgb(255, 255, 255) ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> Direct(TDocument& doc, int w, int h, int right, int bottom) {
    QImage canvas = SolidPicture(w, h, Qt::white);
    DrawFigure(doc, canvas, 0, 0, right, bottom, 4, 1, 1.0, fkDirect, 0, 0);
    EXPECT_EQ(doc.FigureDrawing, 0);
    return Rows(canvas);
}

}  // namespace

// Each shape drawn directly, with and without an outline, against hand-made pictures.
TEST_F(FigureDraw, ShapesOnSmallBitmaps) {
    figure.BoxLine = 1;
    figure.BoxPenWidthMm = 0.1;  // 1 pixel
    figure.BoxType = 0;
    EXPECT_EQ(Direct(doc, 7, 5, 6, 4), (std::vector<std::string>{"######.", "#oooo#.", "#oooo#.", "######.", "......."}));

    // Without an outline the filled shape is one pixel smaller; a square takes the
    // smaller side, centred.
    figure.BoxLine = 0;
    figure.BoxType = 1;
    EXPECT_EQ(Direct(doc, 10, 5, 10, 4),
              (std::vector<std::string>{"...ooo....", "...ooo....", "...ooo....", "..........", ".........."}));

    // A circle in a 9 x 7 rectangle: the ellipse (1, 0)-(8, 7) without a pen.
    figure.BoxType = 3;
    EXPECT_EQ(Direct(doc, 9, 7, 9, 7), (std::vector<std::string>{"..oooo...", ".oooooo..", ".oooooo..", ".oooooo..",
                                                                  ".oooooo..", "..oooo...", "........."}));

    // Unfilled, with a 2 mm pen (7 pixels, inset 3): only the outline, inside the rectangle.
    figure.BoxType = 0;
    figure.BoxLine = 1;
    figure.BoxPenWidthMm = 2.0;
    figure.BoxBrushStyle = 1;
    const auto rows = Direct(doc, 18, 18, 17, 17);
    EXPECT_EQ(rows[0], std::string(17, '#') + ".");
    EXPECT_EQ(rows[8], "#######...#######.");
    EXPECT_EQ(rows[17], std::string(18, '.'));

    // A type no dialog writes draws nothing.
    figure.BoxType = 7;
    EXPECT_EQ(Direct(doc, 3, 2, 3, 2), (std::vector<std::string>{"...", "..."}));
}

// Kinds 0 and 2 take the page under the figure and frame it; kind 1 does not frame.
TEST_F(FigureDraw, BackgroundAndFrames) {
    figure.BoxBrushStyle = 1;  // nothing but background and frames
    QImage page = SolidPicture(40, 30, QColor(10, 20, 30));
    page.setPixelColor(12, 13, QColor(1, 2, 3));
    const TFigureSources sources{&page, &page};
    struct Case { int kind; QRgb corner; QRgb inner; };
    const Case cases[] = {{fkWorkingView, qRgb(0, 0, 255), qRgb(255, 255, 255)},
                          {fkStoredLayer, qRgb(170, 170, 170), qRgb(255, 255, 255)},
                          {fkPreview, qRgb(10, 20, 30), qRgb(10, 20, 30)}};
    for (const Case& c : cases) {
        QImage canvas = SolidPicture(20, 20, Qt::white);
        DrawFigure(doc, canvas, 2, 3, 10, 8, 4, 1, 1.0, c.kind, 10, 10, sources);
        EXPECT_EQ(canvas.pixel(2, 3), c.corner) << c.kind;
        EXPECT_EQ(canvas.pixel(11, 10), c.corner) << c.kind;
        EXPECT_EQ(canvas.pixel(3, 4), c.inner) << c.kind;
        EXPECT_EQ(canvas.pixel(4, 6), qRgb(1, 2, 3)) << c.kind;  // page (12, 13)
        EXPECT_EQ(canvas.pixel(5, 5), qRgb(10, 20, 30)) << c.kind;
        EXPECT_EQ(canvas.pixel(12, 3), qRgb(255, 255, 255)) << c.kind;  // outside the rectangle
    }
}

// A blended fill changes only the pixels under the shape's mask, then the outline is
// drawn over it; the fill with blend 0 and transparency 0 is a plain fill.
TEST_F(FigureDraw, BlendedFill) {
    figure.BoxType = 0;
    figure.BoxBrushTrans = 50;
    QImage canvas = SolidPicture(8, 6, QColor(100, 100, 100));
    DrawFigure(doc, canvas, 0, 0, 6, 5, 4, 1, 1.0, fkDirect, 0, 0);
    // Normal, 50 %: 100 * 50 / 100 + 255 * 50 / 100 = 177 red, 50 green and blue.
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(177, 50, 50));
    EXPECT_EQ(canvas.pixel(4, 3), qRgb(177, 50, 50));
    EXPECT_EQ(canvas.pixel(5, 3), qRgb(100, 100, 100));  // the mask has no pen: one smaller
    EXPECT_EQ(canvas.pixel(4, 4), qRgb(100, 100, 100));

    figure.BoxLine = 1;
    figure.BoxPenWidthMm = 0.1;
    figure.BoxPaintOp = 4;  // screen, white fill, transparency 0: white
    figure.BoxBrushTrans = 0;
    figure.BoxBrushColor = Rgb(255, 255, 255);
    canvas = SolidPicture(8, 6, QColor(100, 100, 100));
    DrawFigure(doc, canvas, 0, 0, 6, 5, 4, 1, 1.0, fkDirect, 0, 0);
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 0));  // outline over the blend
    EXPECT_EQ(canvas.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(6, 2), qRgb(100, 100, 100));

    // The big-bitmap target and the bitmap pair of BlendFigureFill agree.
    TBigBitmap big(8, 6);
    big.View().fill(QColor(100, 100, 100));
    DrawFigure(doc, big, 0, 0, 6, 5, 4, 1, 1.0, fkDirect, 0, 0);
    EXPECT_EQ(big.View(), canvas);
}

// A blended fill taller than the bands it is blended in, and one that runs off the
// canvas, blend exactly the pixels a plain fill of the same shape covers.
TEST_F(FigureDraw, BlendedFillAcrossBandsCoversThePlainFill) {
    const QRect rects[] = {QRect(3, 2, 37, 2000), QRect(-20, -900, 50, 2500)};
    for (const int type : {0, 2}) {
        for (const QRect& r : rects) {
            SCOPED_TRACE(type);
            figure.BoxType = type;
            figure.BoxBrushTrans = 0;
            QImage plain = SolidPicture(45, 1700, QColor(100, 100, 100));
            DrawFigure(doc, plain, r.left(), r.top(), r.right() + 1, r.bottom() + 1, 4, 1, 1.0, fkDirect, 0, 0);
            figure.BoxBrushTrans = 50;
            QImage blended = SolidPicture(45, 1700, QColor(100, 100, 100));
            DrawFigure(doc, blended, r.left(), r.top(), r.right() + 1, r.bottom() + 1, 4, 1, 1.0, fkDirect, 0, 0);
            int covered = 0, wrong = 0;
            for (int y = 0; y < plain.height(); ++y)
                for (int x = 0; x < plain.width(); ++x) {
                    const bool filled = plain.pixel(x, y) == qRgb(255, 0, 0);
                    covered += filled;
                    wrong += blended.pixel(x, y) != (filled ? qRgb(177, 50, 50) : qRgb(100, 100, 100));
                }
            EXPECT_GT(covered, 20000);
            EXPECT_EQ(wrong, 0);
        }
    }
}

namespace {

struct PrintRun {
    std::vector<QString> Captions;
    QImage Paper;
    TBigBitmap Work;
    int AbortAfter = -1;  // CheckAbort calls answered false before it says true
    int Checks = 0;
};

bool RunPrint(TDocument& doc, PrintRun& run, int w, int h, bool toWork, int slot = 4) {
    QPainter printer(&run.Paper);
    TFigurePrintJob job;
    job.Printer = &printer;
    job.WorkBitmap = &run.Work;
    job.WorkOrigin = QPoint(1, 0);
    job.BandRows = 800;
    job.ProgressText = QStringLiteral("印刷中");
    job.ShowCaption = [&](const QString& text) { run.Captions.push_back(text); };
    job.CheckAbort = [&] { return run.AbortAfter >= 0 && run.Checks++ >= run.AbortAfter; };
    return PrintFigure(doc, job, 2, 0, w, h, slot, 1, 1.0, fkDirect, 0, 0, toWork);
}

// The smallest box round every pixel that is not the paper.
QRect InkBox(const QImage& image, QRgb paper) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != paper)
                box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

// 1700 rows in bands of 800: 800, 800 and 100 rows, captions 47 %, 94 %, 100 %; the
// bands cover the figure exactly, on the printer and in the work bitmap.
TEST_F(FigureDraw, PrintsInBands) {
    PrintRun run;
    run.Paper = SolidPicture(8, 1700, Qt::white);
    run.Work.SetSize(8, 1700);
    run.Work.View().fill(QColor(100, 100, 100));
    ASSERT_TRUE(RunPrint(doc, run, 6, 1700, true));
    EXPECT_EQ(doc.FigureDrawing, 0);
    EXPECT_EQ(run.Captions, (std::vector<QString>{QStringLiteral("印刷中 図形処理中･･"), QStringLiteral("印刷中 図形処理中：47%"),
                                                  QStringLiteral("印刷中 図形処理中：94%"),
                                                  QStringLiteral("印刷中 図形処理中：100%")}));
    // The figure starts at x 2 on the paper, which is x 1 of the work bitmap; without a
    // pen the fill is one pixel short of the right and bottom edges.
    const QRgb red = qRgb(255, 0, 0), grey = qRgb(100, 100, 100), white = qRgb(255, 255, 255);
    for (int y : {0, 799, 800, 1600, 1698}) {
        EXPECT_EQ(run.Paper.pixel(1, y), white) << y;
        EXPECT_EQ(run.Paper.pixel(2, y), red) << y;
        EXPECT_EQ(run.Paper.pixel(4, y), red) << y;
        EXPECT_EQ(run.Paper.pixel(5, y), grey) << y;
        EXPECT_EQ(run.Work.View().pixel(1, y), red) << y;
        EXPECT_EQ(run.Work.View().pixel(4, y), grey) << y;
    }
    EXPECT_EQ(run.Paper.pixel(2, 1699), grey);

    // Exactly two bands' worth: the third band has no rows and only shows 100 %.
    PrintRun even;
    even.Paper = SolidPicture(8, 1600, Qt::white);
    ASSERT_TRUE(RunPrint(doc, even, 6, 1600, false));
    EXPECT_EQ(even.Captions.size(), 4u);
    EXPECT_EQ(even.Captions[2], QStringLiteral("印刷中 図形処理中：100%"));
    EXPECT_EQ(even.Captions[3], QStringLiteral("印刷中 図形処理中：100%"));
    EXPECT_EQ(even.Paper.pixel(3, 1598), red);
}

TEST_F(FigureDraw, PrintsBlendedOverTheWorkBitmapAndStopsOnAbort) {
    figure.BoxBrushTrans = 50;
    PrintRun run;
    run.Paper = SolidPicture(8, 20, Qt::white);
    run.Work.SetSize(8, 20);
    run.Work.View().fill(QColor(100, 100, 100));
    ASSERT_TRUE(RunPrint(doc, run, 6, 20, true));
    EXPECT_EQ(run.Paper.pixel(2, 5), qRgb(177, 50, 50));
    EXPECT_EQ(run.Work.View().pixel(1, 5), qRgb(177, 50, 50));
    EXPECT_EQ(run.Paper.pixel(5, 5), qRgb(100, 100, 100));

    PrintRun stopped;
    stopped.Paper = SolidPicture(8, 20, Qt::white);
    stopped.Work.SetSize(8, 20);
    stopped.AbortAfter = 0;
    EXPECT_FALSE(RunPrint(doc, stopped, 6, 20, true));
    EXPECT_EQ(doc.FigureDrawing, 0);
    EXPECT_EQ(stopped.Paper, SolidPicture(8, 20, Qt::white));
}

// On paper a figure lies where and as large as on the screen: with an outline, in any
// shape, plain or blended, across bands, the printed pixels are those DrawFigure draws
// at the same zoom.
TEST_F(FigureDraw, PrintsWhereAndAsLargeAsTheScreenDraws) {
    struct Case { int type; double penMm; int brushStyle; int trans; QRect rect; double zoom; };
    const Case cases[] = {
        {2, 2.0, 0, 0, QRect(3, 4, 60, 41), 1.0},    // ellipse, 7-pixel pen
        {2, 2.0, 0, 0, QRect(5, 2, 90, 70), 2.5},    // the same at a printer's zoom: 18 pixels
        {0, 1.0, 1, 0, QRect(2, 3, 40, 30), 1.0},    // unfilled rectangle, 3 pixels
        {3, 2.0, 0, 0, QRect(4, 2, 70, 44), 1.0},    // circle in a wide rectangle
        {1, 0.6, 0, 40, QRect(2, 6, 30, 50), 1.0},   // blended square in a tall one, 2 pixels
        {2, 2.0, 0, 50, QRect(3, 3, 50, 37), 1.0},   // blended ellipse
    };
    for (const Case& c : cases) {
        figure.BoxType = c.type;
        figure.BoxLine = 1;
        figure.BoxPenWidthMm = float(c.penMm);
        figure.BoxBrushStyle = c.brushStyle;
        figure.BoxBrushTrans = c.trans;
        const QSize paper(c.rect.right() + 8, c.rect.bottom() + 8);
        QImage screen = SolidPicture(paper.width(), paper.height(), QColor(200, 220, 240));
        DrawFigure(doc, screen, c.rect.left(), c.rect.top(), c.rect.right() + 1, c.rect.bottom() + 1, 4, 1, c.zoom,
                   fkDirect, 0, 0);

        QImage printed = SolidPicture(paper.width(), paper.height(), QColor(200, 220, 240));
        TBigBitmap work(paper.width(), paper.height());
        work.View().fill(QColor(200, 220, 240));
        {
            QPainter printer(&printed);
            TFigurePrintJob job;
            job.Printer = &printer;
            job.WorkBitmap = &work;
            job.BandRows = 9;  // several bands, cut through the outline
            ASSERT_TRUE(PrintFigure(doc, job, c.rect.left(), c.rect.top(), c.rect.right() + 1, c.rect.bottom() + 1, 4,
                                    1, c.zoom, fkDirect, 0, 0, true));
        }
        const QRgb paperColour = qRgb(200, 220, 240);
        EXPECT_EQ(InkBox(printed, paperColour), InkBox(screen, paperColour)) << "type " << c.type << " zoom " << c.zoom;
        EXPECT_EQ(printed, screen) << "type " << c.type << " zoom " << c.zoom;
        EXPECT_EQ(work.View(), screen) << "type " << c.type << " zoom " << c.zoom;
    }
}
