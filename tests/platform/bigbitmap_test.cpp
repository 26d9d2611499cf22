#include "platform/bigbitmap.h"
#include "platform/bmpcodec.h"
#include "platform/pixelmemory.h"
#include "fullfilesystem.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace {

struct Bgr {
    std::uint8_t b, g, r;
    friend bool operator==(const Bgr&, const Bgr&) = default;
};
constexpr Bgr White{255, 255, 255};
constexpr Bgr Black{0, 0, 0};

Bgr pixel(const TBigBitmap& bmp, int x, int y) {
    const std::uint8_t* p = bmp.GetScanline(y) + x * 3;
    return {p[0], p[1], p[2]};
}

void setPixel(TBigBitmap& bmp, int x, int y, Bgr c) {
    std::uint8_t* p = bmp.GetScanline(y) + x * 3;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

// Every pixel a colour of its own, so a misplaced row or column shows.
void fillPattern(TBigBitmap& bmp) {
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            setPixel(bmp, x, y, Bgr{std::uint8_t(x * 7 + 1), std::uint8_t(y * 11 + 2), std::uint8_t(x + y * 3)});
}

bool allWhite(const TBigBitmap& bmp) {
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (!(pixel(bmp, x, y) == White))
                return false;
    return true;
}

[[maybe_unused]] std::ostream& operator<<(std::ostream& os, const Bgr& c) {
    return os << "(b" << int(c.b) << " g" << int(c.g) << " r" << int(c.r) << ")";
}

} // namespace

TEST(BigBitmap, SizesRowsAndErrors) {
    TBigBitmap bmp;
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_THROW(bmp.GetScanline(0), EInvalidGraphicOperation);

    // Width and height each rebuild the buffer, white, rows padded to 4 bytes.
    bmp.SetWidth(5);
    bmp.SetHeight(3);
    EXPECT_EQ(bmp.BytesPerLine(), 16);
    EXPECT_TRUE(allWhite(bmp));
    fillPattern(bmp);
    bmp.SetWidth(6);
    EXPECT_EQ(bmp.BytesPerLine(), 20);
    EXPECT_TRUE(allWhite(bmp));
    EXPECT_EQ(bmp.GetScanline(1) - bmp.GetScanline(0), 20);

    EXPECT_THROW(bmp.GetScanline(-1), EInvalidGraphicOperation);
    EXPECT_THROW(bmp.GetScanline(3), EInvalidGraphicOperation);
    EXPECT_THROW(bmp.SetWidth(-1), EInvalidGraphicOperation);
    EXPECT_THROW(bmp.SetHeight(-5), EInvalidGraphicOperation);
    EXPECT_THROW(bmp.SetPixelFormat(2), EInvalidGraphicOperation);
    bmp.SetPixelFormat(TBigBitmap::pf24bit);

    // The painter's view is the buffer itself, not a copy.
    EXPECT_EQ(bmp.View().constBits(), bmp.GetScanline(0));
    EXPECT_EQ(bmp.View().format(), QImage::Format_BGR888);
    {
        QPainter painter(&bmp.View());
        painter.fillRect(QRect(2, 1, 1, 1), QColor(10, 20, 30));
    }
    EXPECT_EQ(pixel(bmp, 2, 1), (Bgr{30, 20, 10}));
}

TEST(BigBitmap, APageAt1200DpiIsOneBufferAndAnImpossibleOneIsAnError) {
    TBigBitmap page(9921, 14031);
    EXPECT_EQ(page.BytesPerLine(), 29764);
    std::uint8_t* last = page.GetScanline(14030);
    EXPECT_EQ(last - page.GetScanline(0), std::int64_t(29764) * 14030);
    last[9920 * 3 + 2] = 7;
    EXPECT_EQ(page.View().pixelColor(9920, 14030).red(), 7);
    EXPECT_EQ(pixel(page, 9920, 0), White);

    // Far beyond any memory: the caller sees an error and an empty bitmap.
    EXPECT_THROW(page.SetSize(2000000000, 2000000000), EOutOfMemory);
    EXPECT_EQ(page.Width(), 0);
    EXPECT_EQ(page.Height(), 0);
}

TEST(BigBitmap, BmpFilesRoundTripAsWindowsWritesThem) {
    QTemporaryDir dir;
    const QString name = dir.filePath("odd.bmp");
    TBigBitmap bmp(5, 3);
    fillPattern(bmp);
    bmp.SaveToFile(name);

    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 54 + 16 * 3);
    EXPECT_EQ(bytes[28], 24); // bits per pixel
    // Bottom-up: the first row in the file is the bottom row, padded with zeros.
    EXPECT_EQ(std::memcmp(bytes.constData() + 54, bmp.GetScanline(2), 15), 0);
    EXPECT_EQ(bytes[54 + 15], 0);
    EXPECT_EQ(std::memcmp(bytes.constData() + 54 + 32, bmp.GetScanline(0), 15), 0);

    TBigBitmap back;
    back.LoadFromFile(name);
    ASSERT_EQ(back.Width(), 5);
    ASSERT_EQ(back.Height(), 3);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(back.GetScanline(y), bmp.GetScanline(y), 15), 0) << y;

    EXPECT_THROW(back.LoadFromFile(dir.filePath("missing.bmp")), EInvalidGraphic);
    EXPECT_EQ(back.Width(), 5); // a failed load leaves the picture as it was
    EXPECT_THROW(bmp.SaveToFile(dir.filePath("no/such/folder/x.bmp")), Exception);
    EXPECT_THROW(TBigBitmap().SaveToFile(dir.filePath("empty.bmp")), Exception);
}

// A file that cannot be written says so in Japanese, with the system's cause: a full disk
// (an undo step, a page picture, a copy of the user's), a name that holds no regular
// file or a file made read-only (a copy of the user's). The user's file stays as it was.
TEST(BigBitmap, AFileThatCannotBeWrittenSaysWhyInJapanese) {
    TBigBitmap bmp(300, 200);
    QTemporaryDir dir;
    TFullDisk full(dir.path());
    const QString step = full.FilePath("1.bmp");
    const QString copy = full.FilePath("copy.bmp");
    WriteFile(copy, "old");
    full.Fill(1000);
    for (const QString& name : {step, copy}) {
        try {
            if (name == step)
                bmp.SaveToScratchFile(name);
            else
                bmp.SaveToFile(name);
            ADD_FAILURE() << "written on a full disk";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), name + QStringLiteral(" を保存できません。\r") + full.Cause());
        }
    }
    full.Release();
    EXPECT_FALSE(QFile::exists(step));
    EXPECT_EQ(ReadFile(copy), QByteArray("old"));
    EXPECT_EQ(QDir(QFileInfo(copy).path()).entryList(QStringList{"copy.bmp*", "1.bmp*"}, QDir::Files | QDir::Hidden),
              QStringList{"copy.bmp"});

    const QString fifo = dir.filePath("fifo.bmp");
    const QString readOnly = dir.filePath("readonly.bmp");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    WriteFile(readOnly, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    const std::pair<QString, QString> refused[] = {
        {fifo, QStringLiteral("名前付きパイプ(FIFO)で、通常のファイルではありません。")},
        {readOnly, QStringLiteral("アクセス権がありません。")}};
    for (const auto& [name, cause] : refused) {
        try {
            bmp.SaveToFile(name);
            ADD_FAILURE() << "replaced: " << name.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), name + QStringLiteral(" を保存できません。\r") + cause);
        }
    }
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(ReadFile(readOnly), QByteArray("old"));
}

TEST(BigBitmap, AssignBothWaysWithQImage) {
    QImage rgb(3, 2, QImage::Format_RGB888);
    rgb.fill(QColor(200, 100, 50));
    rgb.setPixelColor(2, 1, QColor(1, 2, 3));
    TBigBitmap bmp;
    bmp.Assign(rgb);
    ASSERT_EQ(bmp.Width(), 3);
    EXPECT_EQ(pixel(bmp, 0, 0), (Bgr{50, 100, 200}));
    EXPECT_EQ(pixel(bmp, 2, 1), (Bgr{3, 2, 1}));

    // A picture already in our format is taken as our own copy: writing the bitmap never
    // reaches the caller's picture.
    QImage bgr(2, 2, QImage::Format_BGR888);
    bgr.fill(Qt::black);
    bmp.Assign(bgr);
    setPixel(bmp, 0, 0, White);
    EXPECT_EQ(bgr.pixelColor(0, 0), QColor(Qt::black));

    // Transparent pixels land on white.
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(0, 0, 0, 0));
    argb.setPixel(1, 0, qRgba(255, 0, 0, 255));
    bmp.Assign(argb);
    EXPECT_EQ(pixel(bmp, 0, 0), White);
    EXPECT_EQ(pixel(bmp, 1, 0), (Bgr{0, 0, 255}));

    // Back to a QImage: a copy at the same size.
    TBigBitmap source(4, 3);
    fillPattern(source);
    const QImage copy = source.ToImage();
    setPixel(source, 0, 0, Black);
    EXPECT_EQ(copy.size(), QSize(4, 3));
    EXPECT_EQ(copy.pixelColor(0, 0), QColor(0 + 0, 2, 1)); // r, g, b of the pattern
    EXPECT_EQ(copy.pixelColor(3, 2), QColor(3 + 6, 24, 22));

    TBigBitmap other;
    other.Assign(source);
    EXPECT_EQ(other.Width(), 4);
    EXPECT_EQ(pixel(other, 0, 0), Black);
    EXPECT_NE(other.GetScanline(0), source.GetScanline(0));
}

TEST(BigBitmap, CanvasShapesFollowTheWindowsEdges) {
    TBigBitmap bmp(12, 12);
    TBigCanvas& canvas = bmp.Canvas();
    canvas.Pen.Color = 0x000000FF; // red
    canvas.Brush.Color = 0x00FF0000; // blue
    canvas.Rectangle(2, 2, 8, 6);
    EXPECT_EQ(pixel(bmp, 2, 2), (Bgr{0, 0, 255}));
    EXPECT_EQ(pixel(bmp, 7, 5), (Bgr{0, 0, 255}));  // right and bottom edges: x2-1, y2-1
    EXPECT_EQ(pixel(bmp, 8, 5), White);
    EXPECT_EQ(pixel(bmp, 7, 6), White);
    EXPECT_EQ(pixel(bmp, 3, 3), (Bgr{255, 0, 0})); // inside: the brush
    EXPECT_EQ(pixel(bmp, 6, 4), (Bgr{255, 0, 0}));

    // Without a pen the fill stops one pixel short on the right and bottom.
    TBigBitmap plain(12, 12);
    plain.Canvas().Pen.Style = psClear;
    plain.Canvas().Brush.Color = 0;
    plain.Canvas().Rectangle(2, 2, 8, 6);
    EXPECT_EQ(pixel(plain, 2, 2), Black);
    EXPECT_EQ(pixel(plain, 6, 4), Black);
    EXPECT_EQ(pixel(plain, 7, 4), White);
    EXPECT_EQ(pixel(plain, 6, 5), White);

    // An ellipse and a rounded rectangle leave their corners alone.
    TBigBitmap round(20, 20);
    round.Canvas().Brush.Color = 0;
    round.Canvas().Ellipse(0, 0, 20, 20);
    EXPECT_EQ(pixel(round, 10, 10), Black);
    EXPECT_EQ(pixel(round, 1, 1), White);
    round.Canvas().Brush.Style = bsClear;
    round.Canvas().Pen.Color = 0x0000FF00;
    round.Canvas().RoundRect(0, 0, 20, 20, 10, 10);
    EXPECT_EQ(pixel(round, 10, 0), (Bgr{0, 255, 0}));
    EXPECT_EQ(pixel(round, 0, 0), White);
    EXPECT_EQ(pixel(round, 10, 10), Black);
}

TEST(BigBitmap, DrawAndCopyRectClipToBothBitmaps) {
    TBigBitmap source(6, 4);
    fillPattern(source);

    struct Case {
        const char* name;
        QRect dest, src;
        // destination pixel -> source pixel expected there; others stay white
        std::vector<std::pair<QPoint, QPoint>> copied;
        int copiedCount;
    };
    const std::vector<Case> cases = {
        {"inside", QRect(1, 1, 2, 2), QRect(3, 1, 2, 2), {{{1, 1}, {3, 1}}, {{2, 2}, {4, 2}}}, 4},
        {"source partly left and above", QRect(2, 2, 3, 3), QRect(-1, -1, 3, 3), {{{3, 3}, {0, 0}}, {{4, 4}, {1, 1}}}, 4},
        {"source partly right and below", QRect(0, 0, 4, 4), QRect(4, 2, 4, 4), {{{0, 0}, {4, 2}}, {{1, 1}, {5, 3}}}, 4},
        {"destination partly outside", QRect(-2, 6, 4, 4), QRect(0, 0, 4, 4), {{{0, 6}, {2, 0}}, {{1, 7}, {3, 1}}}, 4},
        {"wholly outside", QRect(20, 0, 2, 2), QRect(0, 0, 2, 2), {}, 0},
        {"source wholly outside", QRect(0, 0, 2, 2), QRect(6, 0, 2, 2), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBigBitmap dest(8, 8);
        dest.Canvas().CopyRect(c.dest, source, c.src);
        for (const auto& [d, s] : c.copied)
            EXPECT_EQ(pixel(dest, d.x(), d.y()), pixel(source, s.x(), s.y())) << d.x() << "," << d.y();
        int changed = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                changed += !(pixel(dest, x, y) == White);
        EXPECT_EQ(changed, c.copiedCount);
    }

    // Overlapping copies within one bitmap move the pixels as they were.
    for (const auto& [dy, sy] : std::vector<std::pair<int, int>>{{1, 0}, {0, 1}}) {
        TBigBitmap self(6, 4);
        fillPattern(self);
        TBigBitmap original(6, 4);
        fillPattern(original);
        self.Canvas().CopyRect(QRect(1, dy, 4, 3), self, QRect(0, sy, 4, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(pixel(self, x + 1, y + dy), pixel(original, x, y + sy)) << x << "," << y;
    }

    // Different sizes stretch (nearest pixel); the part outside the source is dropped.
    TBigBitmap two(2, 1);
    setPixel(two, 0, 0, Black);
    setPixel(two, 1, 0, Bgr{0, 0, 255});
    TBigBitmap wide(8, 2);
    wide.Canvas().CopyRect(QRect(0, 0, 8, 2), two, QRect(0, 0, 4, 1));
    EXPECT_EQ(pixel(wide, 0, 0), Black);
    EXPECT_EQ(pixel(wide, 1, 1), Black);
    EXPECT_EQ(pixel(wide, 2, 0), (Bgr{0, 0, 255}));
    EXPECT_EQ(pixel(wide, 3, 1), (Bgr{0, 0, 255}));
    EXPECT_EQ(pixel(wide, 4, 0), White);

    // Draw puts a picture at its size; StretchDraw scales it.
    TBigBitmap canvas(6, 6);
    canvas.Canvas().Draw(4, 5, two);
    EXPECT_EQ(pixel(canvas, 4, 5), Black);
    EXPECT_EQ(pixel(canvas, 5, 5), (Bgr{0, 0, 255}));
    canvas.Canvas().StretchDraw(QRect(0, 0, 4, 2), two.ToImage());
    EXPECT_EQ(pixel(canvas, 1, 1), Black);
    EXPECT_EQ(pixel(canvas, 2, 0), (Bgr{0, 0, 255}));
}

TEST(BigBitmap, DrawingInStripsOntoAnotherPainterLeavesNoSeam) {
    // Tall enough for several strips; the top half black, the bottom half white.
    TBigBitmap tall(1000, 12000);
    for (int y = 0; y < 6000; ++y)
        std::memset(tall.GetScanline(y), 0, 3000);
    QImage target(50, 300, QImage::Format_RGB32);
    target.fill(Qt::red);
    {
        QPainter painter(&target);
        tall.StretchDrawTo(painter, QRect(0, 0, 50, 300));
    }
    for (int y = 0; y < 300; ++y) {
        const QColor expected = y < 150 ? QColor(Qt::black) : QColor(Qt::white);
        ASSERT_EQ(target.pixelColor(25, y), expected) << y;
    }
}

// A large buffer let go of is handed out again for one of about its size, and given
// back later with its own size, not the size that was asked for.
TEST(PixelMemory, ABufferLetGoOfServesTheNextOfAboutItsSize) {
    constexpr std::size_t mb = std::size_t{1} << 20;
    std::uint8_t* first = nullptr;
    {
        TPixelMemory a = AllocatePixelMemory(3 * mb);
        first = a.get();
        std::memset(first, 7, 3 * mb);
    }
    TPixelMemory b = AllocatePixelMemory(3 * mb - 1000);
    EXPECT_EQ(b.get(), first);
    EXPECT_EQ(b.get_deleter().Bytes, 3 * mb);
    TPixelMemory c = AllocatePixelMemory(3 * mb);
    EXPECT_NE(c.get(), first);
    b.reset();
    TPixelMemory tooLarge = AllocatePixelMemory(5 * mb); // more than half as large again
    EXPECT_NE(tooLarge.get(), first);
    const QImage image = NewBgrImage(1000, 1000);
    EXPECT_EQ(image.constBits(), first); // 3,000,000 bytes of rows: the block kept
}
