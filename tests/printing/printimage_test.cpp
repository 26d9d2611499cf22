#include "printing/printimage.h"

#include "imaging/smoothstretch.h"
#include "testapp.h"

#include <QGuiApplication>
#include <QPainter>
#include <gtest/gtest.h>

#include <random>

namespace {

class PrintImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication<QGuiApplication>(); }

    TBigBitmap picture{53, 41};
    QImage paper{300, 260, QImage::Format_BGR888};
    TBigBitmap work{300, 260};

    void SetUp() override {
        std::mt19937 random(4);
        for (int y = 0; y < picture.Height(); ++y)
            std::generate_n(picture.GetScanline(y), 3 * picture.Width(), [&] { return std::uint8_t(random()); });
        paper.fill(Qt::white);
    }
};

// In bands of a few rows, on paper and in the work bitmap (whose corner lies at (10, 20)
// on the paper): the pixels of one smooth resampling of the whole picture.
TEST_F(PrintImageTest, BandsPrintOneResampling) {
    const QRect target(30, 40, 200, 151);
    QPainter printer(&paper);
    TFigurePrintJob job;
    job.Printer = &printer;
    job.WorkBitmap = &work;
    job.WorkOrigin = QPoint(10, 20);
    job.BandRows = 16;
    int asked = 0;
    job.CheckAbort = [&] {
        ++asked;
        return false;
    };
    ASSERT_TRUE(PrintBigBitmap(job, picture, target, true, true));
    printer.end();
    EXPECT_EQ(asked, 9);  // between the ten bands
    QImage whole = picture.ToImage();
    SmoothStretch(whole, target.width(), target.height());
    EXPECT_EQ(paper.copy(target), whole);
    EXPECT_EQ(work.ToImage().copy(target.translated(-10, -20)), whole);
    EXPECT_EQ(paper.pixelColor(29, 40), Qt::white);
}

TEST_F(PrintImageTest, AStopBetweenBandsEndsThePicture) {
    QPainter printer(&paper);
    TFigurePrintJob job;
    job.Printer = &printer;
    job.BandRows = 16;
    job.CheckAbort = [] { return true; };
    EXPECT_FALSE(PrintBigBitmap(job, picture, QRect(0, 0, 200, 151), true, false));
    printer.end();
    EXPECT_NE(paper.pixelColor(100, 10), Qt::white);   // the first band
    EXPECT_EQ(paper.pixelColor(100, 100), Qt::white);  // nothing after it
}

} // namespace
