#include "imaging/smoothstretch.h"
#include "platform/bigbitmap.h"
#include "platform/numeric.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <utility>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Values = std::vector<int>;

// A picture of one row (or one column) whose three channels all carry `values`.
QImage Line(const Values& values, bool vertical) {
    const int n = static_cast<int>(values.size());
    QImage image(vertical ? 1 : n, vertical ? n : 1, QImage::Format_BGR888);
    for (int i = 0; i < n; ++i) {
        std::uint8_t* px = vertical ? image.scanLine(i) : image.scanLine(0) + 3 * i;
        px[0] = px[1] = px[2] = static_cast<std::uint8_t>(values[i]);
    }
    return image;
}

// Channel `ch` along the line.
Values Read(const QImage& image, int ch = 0) {
    Values out;
    const bool vertical = image.width() == 1 && image.height() > 1;
    const int n = vertical ? image.height() : image.width();
    for (int i = 0; i < n; ++i)
        out.push_back((vertical ? image.constScanLine(i) : image.constScanLine(0) + 3 * i)[ch]);
    return out;
}

struct LineCase {
    Values in;
    int size;
    Values out;
};

}  // namespace

TEST(SmoothStretch, CubicWeights) {
    EXPECT_EQ(ComputeCubicWeights(1 << 20, 1.0L), (std::array<std::int32_t, 4>{0, 1048576, 0, 0}));
    EXPECT_EQ(ComputeCubicWeights(1 << 20, 1.5L), (std::array<std::int32_t, 4>{-65535, 589824, 589824, -65535}));
    // Negative weights truncate toward zero rather than round to nearest.
    const auto w = ComputeCubicWeights(1 << 20, 1.25L);
    EXPECT_EQ(w[0], -57343);  // -57343.5 + 0.5 -> Trunc(-57343.0)
    EXPECT_LE(w[3], 0);
}

// Every example holds along rows (width pass) and along columns (height pass).
TEST(SmoothStretch, LineExamplesBothDirections) {
    const LineCase cases[] = {
        {{0, 255}, 4, {0, 82, 173, 255}},
        {{0, 255}, 5, {0, 60, 128, 195, 255}},
        {{10, 20, 30}, 5, {10, 14, 20, 26, 30}},
        {{0, 100, 0, 100}, 7, {0, 56, 100, 50, 0, 44, 100}},  // overshoot cut at 0 only
        {{77, 77, 77}, 8, Values(8, 77)},
        {{200}, 3, {200, 200, 200}},
        {{0, 0, 255, 255}, 2, {0, 255}},
        {{30, 60, 90}, 2, {40, 80}},
        {{9, 9, 9, 9, 9, 9, 9}, 3, {9, 9, 9}},
        {{0, 255, 0, 255}, 1, {127}},  // 127.625: the rounding term is 1/8 here
    };
    for (bool vertical : {false, true}) {
        for (const LineCase& c : cases) {
            QImage image = Line(c.in, vertical);
            if (vertical)
                SmoothStretch(image, 1, c.size);
            else
                SmoothStretch(image, c.size, 1);
            ASSERT_EQ(image.format(), QImage::Format_BGR888);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(Read(image, ch), c.out) << (vertical ? "column " : "row ") << c.in.size() << " -> " << c.size;
        }
    }
}

TEST(SmoothStretch, ChannelsAreIndependent) {
    QImage image(3, 1, QImage::Format_BGR888);
    const std::uint8_t px[9] = {10, 0, 255, 20, 0, 255, 30, 0, 255};
    std::memcpy(image.scanLine(0), px, 9);
    SmoothStretch(image, 5, 1);
    EXPECT_EQ(Read(image, 0), (Values{10, 14, 20, 26, 30}));
    EXPECT_EQ(Read(image, 1), Values(5, 0));
    EXPECT_EQ(Read(image, 2), Values(5, 255));
}

// Width first, then height: a 2-D stretch equals the row stretch of every row followed
// by the column stretch of every column, for enlargement, reduction and a mix.
TEST(SmoothStretch, WidthPassThenHeightPass) {
    std::mt19937 random(7);
    QImage source(13, 9, QImage::Format_BGR888);
    for (int y = 0; y < source.height(); ++y)
        for (int i = 0; i < 3 * source.width(); ++i)
            source.scanLine(y)[i] = static_cast<std::uint8_t>(random());
    const QSize targets[] = {{31, 20}, {5, 4}, {40, 3}, {2, 17}};
    for (const QSize& size : targets) {
        QImage whole = source;
        SmoothStretch(whole, size.width(), size.height());
        QImage byRows = source;
        SmoothStretch(byRows, size.width(), source.height());
        QImage expected = byRows;
        SmoothStretch(expected, size.width(), size.height());
        ASSERT_EQ(whole.size(), size);
        for (int y = 0; y < size.height(); ++y)
            ASSERT_EQ(std::memcmp(whole.constScanLine(y), expected.constScanLine(y), 3 * size.width()), 0)
                << size.width() << "x" << size.height() << " row " << y;
    }
}

// A large reduction overflows 32-bit accumulators (from a factor of 65 on); a uniform
// row must stay uniform however far it is reduced.
TEST(SmoothStretch, LargeReductionFactorsKeepUniformValues) {
    for (int width : {1000, 70000, 200000}) {
        for (int value : {1, 128, 255}) {
            QImage image = Line(Values(width, value), false);
            SmoothStretch(image, 2, 1);
            EXPECT_EQ(Read(image), (Values{value, value})) << width << " of " << value;
        }
    }
}

TEST(SmoothStretch, FormatAndSizeHandling) {
    QImage indexed(4, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30)});
    indexed.fill(0);
    SmoothStretch(indexed, 4, 2);  // same size: converted, pixels kept
    ASSERT_EQ(indexed.format(), QImage::Format_BGR888);
    EXPECT_EQ(indexed.size(), QSize(4, 2));
    EXPECT_EQ(indexed.constScanLine(1)[0], 30);  // blue byte first
    EXPECT_EQ(indexed.constScanLine(1)[2], 10);

    QImage same = Line({1, 2, 3}, false);
    const std::uint8_t* before = same.constBits();
    SmoothStretch(same, 3, 1);
    EXPECT_EQ(same.constBits(), before);

    QImage empty;
    EXPECT_NO_THROW(SmoothStretch(empty, 10, 10));
    EXPECT_TRUE(empty.isNull());

    QImage small = Line({1, 2, 3}, false);
    EXPECT_THROW(SmoothStretch(small, 0, 1), EStretchSize);
    EXPECT_THROW(SmoothStretch(small, 3, -1), EStretchSize);
}

// The view core reads and writes through any row stride (here wider than needed).
TEST(SmoothStretch, ViewsWithPaddedRows) {
    std::vector<std::uint8_t> in(2 * 16, 0), out(3 * 32, 0xEE);
    in[0] = in[1] = in[2] = 0;
    in[3] = in[4] = in[5] = 255;
    in[16 + 0] = in[16 + 1] = in[16 + 2] = 255;
    SmoothStretchView(TBgrConstView(in.data(), 2, 2, 16), TBgrView{out.data(), 4, 3, 32});
    EXPECT_EQ(out[3], 82);             // row 0: 0, 82, 173, 255
    EXPECT_EQ(out[12], 0xEE);          // padding untouched
    EXPECT_EQ(out[2 * 32 + 0], 255);   // last row copies the last source row
}

TEST(SmoothStretch, ProgressEvery50MsRisingThroughBothPasses) {
    std::int64_t now = 0;
    const TStretchTicks previous = SetStretchTickSource([&now] { return now += 7; });
    std::vector<int> reports;
    QImage image(40, 30, QImage::Format_BGR888);
    image.fill(Qt::gray);
    SmoothStretchWithProgress(image, 90, 12, [&](int percent) { reports.push_back(percent); });
    SetStretchTickSource(previous);
    ASSERT_GE(reports.size(), 4u);
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i], reports[i - 1]);
    EXPECT_GT(reports.front(), 0);
    EXPECT_LE(reports.back(), 100);
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](int p) { return p <= 50; }));
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](int p) { return p > 50; }));
    // At 7 ms a tick, 50 ms between reports means at least 8 ticks: far fewer reports
    // than rows.
    EXPECT_LT(reports.size(), 30u + 12u);
}

TEST(SmoothStretch, OneRowAndOnePixelTargetsWithProgress) {
    int calls = 0;
    QImage image(6, 4, QImage::Format_BGR888);
    image.fill(QColor(10, 20, 30));
    EXPECT_NO_THROW(SmoothStretchWithProgress(image, 1, 1, [&](int) { ++calls; }));
    ASSERT_EQ(image.size(), QSize(1, 1));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 20, 30));
}

// Rows are shared out among threads; no thread count may change a byte.
TEST(SmoothStretch, SameBytesForEveryThreadCount) {
    std::mt19937 random(11);
    QImage source(700, 500, QImage::Format_BGR888);
    for (int y = 0; y < source.height(); ++y)
        for (int i = 0; i < 3 * source.width(); ++i)
            source.scanLine(y)[i] = static_cast<std::uint8_t>(random());
    const QSize targets[] = {{2100, 1300}, {233, 170}, {1500, 90}};
    for (const QSize& size : targets) {
        QImage results[3];
        const int settings[3] = {1, 3, 8};
        for (int i = 0; i < 3; ++i) {
            const int previous = SetStretchThreads(settings[i]);
            results[i] = source;
            SmoothStretch(results[i], size.width(), size.height());
            SetStretchThreads(previous);
        }
        EXPECT_TRUE(results[0] == results[1] && results[0] == results[2]) << size.width() << "x" << size.height();
    }
}

TEST(SmoothStretch, BigBitmapGivesTheSameBytes) {
    QImage picture = Line({0, 100, 0, 100}, false);
    TBigBitmap big;
    big.Assign(picture);
    SmoothStretch(big, 7, 3);
    SmoothStretch(picture, 7, 3);
    ASSERT_EQ(big.Width(), 7);
    ASSERT_EQ(big.Height(), 3);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(big.GetScanline(y), picture.constScanLine(y), 21), 0);
    EXPECT_THROW(SmoothStretch(big, 0, 3), EStretchSize);
}

namespace {

// Area reduction of one line of N samples (Step bytes apart) to Size samples, one
// source sample at a time and without any table: the arithmetic the resampler's fast
// path must reproduce.
std::vector<std::uint8_t> ReduceLine(const std::uint8_t* in, int n, int step, int size) {
    const auto edge = [&](int k, std::int64_t& index) {
        const Real p = static_cast<Real>(static_cast<std::int64_t>(n) * k) / static_cast<Real>(size);
        index = Trunc64(p);
        return static_cast<std::uint64_t>(Trunc64((p - static_cast<Real>(index)) * 262144.0L + 0.5L));
    };
    const std::uint64_t norm =
        static_cast<std::uint64_t>(Trunc64((1.0L / (static_cast<Real>(n) / static_cast<Real>(size))) * 4194304.0L + 0.5L));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        std::int64_t left = 0, right = 0;
        const std::uint64_t leftFrac = edge(i, left);
        const std::uint64_t rightFrac = edge(i + 1, right);
        std::uint64_t acc = 131072 + (leftFrac != 262144 ? 262144 - leftFrac : 0) * in[left * step];
        for (std::int64_t k = left + 1; k < right; ++k)
            acc += 262144u * in[k * step];
        if (rightFrac != 0)
            acc += rightFrac * in[right * step];
        out[i] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (acc * norm) >> 40));
    }
    return out;
}

// Every row reduced and rounded to bytes, then every column of that.
QImage ReferenceReduction(const QImage& source, int width, int height) {
    QImage middle(width, source.height(), QImage::Format_BGR888);
    for (int y = 0; y < source.height(); ++y)
        for (int ch = 0; ch < 3; ++ch) {
            const std::vector<std::uint8_t> line = ReduceLine(source.constScanLine(y) + ch, source.width(), 3, width);
            for (int x = 0; x < width; ++x)
                middle.scanLine(y)[3 * x + ch] = line[x];
        }
    QImage result(width, height, QImage::Format_BGR888);
    for (int i = 0; i < 3 * width; ++i) {
        const std::vector<std::uint8_t> line =
            ReduceLine(middle.constScanLine(0) + i, middle.height(), static_cast<int>(middle.bytesPerLine()), height);
        for (int y = 0; y < height; ++y)
            result.scanLine(y)[i] = line[y];
    }
    return result;
}

}  // namespace

// The reduction reduces each row as it is needed instead of making the half-reduced
// picture first; on noise, at odd sizes and ratios (barely below 1, non-integer,
// beyond the widest fast span, one side unchanged) it must still give the bytes of the
// plain two passes, with one thread and with several.
TEST(SmoothStretch, ReductionMatchesTwoPlainPasses) {
    std::mt19937 random(5);
    const struct {
        int sw, sh, tw, th;
    } cases[] = {{97, 61, 13, 7},   {1001, 333, 250, 111}, {50, 41, 49, 40}, {640, 12, 3, 11},
                 {5000, 9, 2, 4},   {9, 3000, 7, 1},       {301, 20, 77, 20}, {31, 517, 31, 100},
                 {733, 419, 731, 1},  {1201, 901, 401, 300}};  // the last large enough for 3 threads
    for (const auto& c : cases) {
        QImage source(c.sw, c.sh, QImage::Format_BGR888);
        for (int y = 0; y < c.sh; ++y)
            for (int i = 0; i < 3 * c.sw; ++i)
                source.scanLine(y)[i] = static_cast<std::uint8_t>(random());
        const QImage expected = ReferenceReduction(source, c.tw, c.th);
        for (int threads : {1, 3}) {
            const int previous = SetStretchThreads(threads);
            QImage result = source;
            SmoothStretch(result, c.tw, c.th);
            SetStretchThreads(previous);
            EXPECT_TRUE(result == expected) << c.sw << "x" << c.sh << " to " << c.tw << "x" << c.th << ", " << threads
                                            << " threads";
        }
    }
}

// Printing resamples a picture band by band: every band is the same bytes as the rows of
// one resampling of the whole, whichever way each side goes and wherever a band starts.
TEST(SmoothStretch, BandsMatchTheWholePicture) {
    std::mt19937 random(14);
    QImage source(37, 29, QImage::Format_BGR888);
    for (int y = 0; y < source.height(); ++y)
        std::generate_n(source.scanLine(y), 3 * source.width(), [&] { return std::uint8_t(random()); });
    const QSize targets[] = {{90, 71}, {13, 11}, {13, 80}, {90, 12}, {37, 70}, {90, 29}, {37, 29}, {5, 2}};
    for (const QSize t : targets) {
        QImage whole = source;
        SmoothStretch(whole, t.width(), t.height());
        for (const int rows : {1, 3, 7, t.height()}) {
            QImage band(t.width(), rows, QImage::Format_BGR888);
            for (int top = 0; top < t.height(); top += rows) {
                const int count = std::min(rows, t.height() - top);
                SmoothStretchBand(BgrViewOf(std::as_const(source)), t.width(), t.height(), top,
                                  TBgrView{band.bits(), t.width(), count, band.bytesPerLine()});
                for (int y = 0; y < count; ++y)
                    ASSERT_EQ(0, std::memcmp(band.constScanLine(y), whole.constScanLine(top + y), 3 * t.width()))
                        << t.width() << "x" << t.height() << " row " << top + y << " in bands of " << rows;
            }
        }
    }
    QImage band(4, 4, QImage::Format_BGR888);
    EXPECT_THROW(SmoothStretchBand(BgrViewOf(std::as_const(source)), 4, 6, 3, BgrViewOf(band)), EStretchSize);
}
