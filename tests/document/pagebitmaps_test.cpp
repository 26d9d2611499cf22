#include "document/pagebitmaps.h"

#include <gtest/gtest.h>

namespace {

// A picture whose every pixel says where it came from: blue = x, green = y, red = tag.
QImage taggedImage(int w, int h, int tag) {
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.scanLine(y) + x * 3;
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y);
            p[2] = std::uint8_t(tag);
        }
    return image;
}

std::array<int, 3> pixelAt(const QImage& image, int x, int y) {
    const std::uint8_t* p = image.constScanLine(y) + x * 3;
    return {p[0], p[1], p[2]};
}

struct CopyCase {
    const char* name;
    int dstX, dstY, width, height, srcX, srcY;
    // The rectangle that must change: destination corner, size and source corner.
    int expDstX, expDstY, expW, expH, expSrcX, expSrcY;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

// Destination 10 x 6, source 8 x 5.
const CopyCase kCopyCases[] = {
    {"inside", 1, 1, 3, 2, 2, 1, 1, 1, 3, 2, 2, 1},
    {"negative destination x", -5, 0, 8, 2, 0, 0, 0, 0, 3, 2, 5, 0},
    {"negative destination y", 0, -2, 2, 4, 1, 0, 0, 0, 2, 2, 1, 2},
    {"past destination right", 8, 0, 5, 1, 0, 0, 8, 0, 2, 1, 0, 0},
    {"negative source x", 2, 0, 6, 1, -3, 0, 5, 0, 3, 1, 0, 0},
    {"negative source y", 0, 0, 1, 4, 0, -1, 0, 1, 1, 3, 0, 0},
    {"past source right", 0, 0, 9, 1, 4, 0, 0, 0, 4, 1, 4, 0},
    {"past source bottom", 0, 0, 1, 9, 0, 3, 0, 0, 1, 2, 0, 3},
    {"source x at width", 0, 0, 3, 3, 8, 0, 0, 0, 0, 0, 0, 0},
    {"source y beyond height", 0, 0, 3, 3, 0, 9, 0, 0, 0, 0, 0, 0},
    {"destination x at width", 10, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0},
    {"clipped width zero", -4, 0, 4, 3, 0, 0, 0, 0, 0, 0, 0, 0},
    {"negative height", 0, 0, 2, -1, 0, 0, 0, 0, 0, 0, 0, 0},
    {"source left of its picture entirely", 0, 0, 2, 2, -4, 0, 0, 0, 0, 0, 0, 0},
};

class CopyRect24Test : public testing::TestWithParam<CopyCase> {};

// Checks dst against the expectation: inside the expected rectangle the source's pixels,
// everywhere else untouched (tag 9).
void expectCopied(const CopyCase& c, const QImage& dst) {
    for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x) {
            const bool inside = x >= c.expDstX && x < c.expDstX + c.expW && y >= c.expDstY && y < c.expDstY + c.expH;
            const std::array<int, 3> want = inside
                ? std::array<int, 3>{c.expSrcX + x - c.expDstX, c.expSrcY + y - c.expDstY, 1}
                : std::array<int, 3>{x, y, 9};
            ASSERT_EQ(pixelAt(dst, x, y), want) << c.name << " at " << x << "," << y;
        }
}

TEST_P(CopyRect24Test, ClipsToBothPicturesInEveryMode) {
    const CopyCase& c = GetParam();
    const QImage src = taggedImage(8, 5, 1);
    {
        QImage dst = taggedImage(10, 6, 9);
        CopyRect24(dst, c.dstX, c.dstY, c.width, c.height, src, c.srcX, c.srcY);
        expectCopied(c, dst);
    }
    TBigBitmap bigSrc(8, 5), bigDst(10, 6);
    CopyRect24(bigSrc, 0, 0, 8, 5, src, 0, 0);          // bitmap to big
    CopyRect24(bigDst, 0, 0, 10, 6, taggedImage(10, 6, 9), 0, 0);
    CopyRect24(bigDst, c.dstX, c.dstY, c.width, c.height, bigSrc, c.srcX, c.srcY); // big to big
    QImage back = taggedImage(10, 6, 0);
    CopyRect24(back, 0, 0, 10, 6, bigDst, 0, 0);         // big to bitmap
    expectCopied(c, back);
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyRect24Test, testing::ValuesIn(kCopyCases),
                         [](const auto& info) {
                             std::string s = info.param.name;
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return s;
                         });

TEST(CopyRect24, OverlappingCopyWithinOnePicture) {
    QImage image = taggedImage(4, 4, 1);
    CopyRect24(image, 0, 1, 4, 3, image, 0, 0); // rows move down by one
    for (int y = 1; y < 4; ++y)
        EXPECT_EQ(pixelAt(image, 2, y), (std::array<int, 3>{2, y - 1, 1}));
}

TEST(CopyRect24, LeavesSharedSourceUntouched) {
    const QImage src = taggedImage(4, 4, 1);
    QImage dst = src; // implicitly shared
    CopyRect24(dst, 0, 0, 2, 2, taggedImage(2, 2, 7), 0, 0);
    EXPECT_EQ(pixelAt(src, 0, 0)[2], 1);
    EXPECT_EQ(pixelAt(dst, 0, 0)[2], 7);
}

TEST(DrawLayerFrame, GreyOuterRingWhiteInnerRing) {
    QImage small(3, 3, QImage::Format_BGR888);
    small.fill(Qt::black);
    DrawLayerFrame(small);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixelAt(small, x, y), (x == 1 && y == 1 ? std::array<int, 3>{255, 255, 255}
                                                                : std::array<int, 3>{170, 170, 170}));

    for (int side : {1, 2}) { // too small for the white ring: all grey
        QImage tiny(side, side, QImage::Format_BGR888);
        tiny.fill(Qt::black);
        DrawLayerFrame(tiny);
        EXPECT_EQ(pixelAt(tiny, side - 1, side - 1), (std::array<int, 3>{170, 170, 170})) << side;
        EXPECT_EQ(pixelAt(tiny, 0, 0), (std::array<int, 3>{170, 170, 170})) << side;
    }

    QImage big(6, 5, QImage::Format_BGR888);
    big.fill(Qt::black);
    DrawLayerFrame(big);
    EXPECT_EQ(pixelAt(big, 5, 4), (std::array<int, 3>{170, 170, 170}));
    EXPECT_EQ(pixelAt(big, 4, 3), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(pixelAt(big, 1, 2), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(pixelAt(big, 2, 2), (std::array<int, 3>{0, 0, 0}));
}

TEST(NewPageBitmap, WhiteAndTwentyFourBitsOrRefused) {
    const QImage page = NewPageBitmap(5, 3);
    EXPECT_EQ(page.format(), QImage::Format_BGR888);
    EXPECT_EQ(pixelAt(page, 4, 2), (std::array<int, 3>{255, 255, 255}));
    EXPECT_THROW(NewPageBitmap(-1, 3), EInvalidGraphicOperation);
    // Far more than any machine gives one picture.
    EXPECT_THROW(NewPageBitmap(2000000000, 2000000000), EOutOfMemory);
    // A page of a size that gets memory of its own is white to its last pixel.
    const QImage a4 = NewPageBitmap(794, 1123);
    QImage white(794, 1123, QImage::Format_BGR888);
    white.fill(Qt::white);
    EXPECT_EQ(a4, white);
}

} // namespace

#include "document/pagedisplay.h"
#include "hostilepictures.h"

namespace {

TEST(PageDisplay, DragDisplayIsThePageWithTheElementAndPaintPicksIt) {
    TPageBitmaps page;
    page.PageImage = taggedImage(20, 10, 1);
    page.ElementDragBitmap = taggedImage(4, 3, 5);
    ComposeDragDisplay(page, 17, -1); // partly off the page
    EXPECT_EQ(pixelAt(page.PageDisplay, 16, 0), (std::array<int, 3>{16, 0, 1}));
    EXPECT_EQ(pixelAt(page.PageDisplay, 17, 0), (std::array<int, 3>{0, 1, 5}));
    EXPECT_EQ(pixelAt(page.PageDisplay, 19, 1), (std::array<int, 3>{2, 2, 5}));
    EXPECT_EQ(pixelAt(page.PageDisplay, 17, 2), (std::array<int, 3>{17, 2, 1}));
    EXPECT_EQ(pixelAt(page.PageImage, 17, 0)[2], 1); // the page itself stays as it was

    EXPECT_EQ(&PagePictureToShow(page, false, false, false), &page.PageImage);
    for (auto [drag, frame, preview] : {std::tuple{true, false, false}, {false, true, false}, {false, false, true}})
        EXPECT_EQ(&PagePictureToShow(page, drag, frame, preview), &page.PageDisplay);
}

// Opening a metafile draws it over white at its own size as its decoded picture; the
// working element at that size over a white part of the page is that picture, taken as it
// is instead of drawn again (here the decoded picture is green and the metafile red, to
// tell them apart). At another size, or over a page that is not white there, the metafile
// is drawn over the page.
TEST(PageDisplay, AMetafileOverWhiteAtItsOwnSizeIsItsDecodedPicture) {
    TDocument doc;
    doc.Layers[0].MetaData = 1;
    doc.WorkingImage.Meta.LoadFromStream(
        hostile::EmfFile(hostile::EmfFrame{}, {hostile::EmfStretchRleBitmap(2, 2, 0xFF0000, 32, 32)}));
    const int side = doc.WorkingImage.Meta.Width();
    doc.WorkingImage.Bmp.SetSize(side, side);
    doc.WorkingImage.Bmp.View().fill(Qt::green);
    QImage page = NewPageBitmap(100, 100);
    page.setPixel(99, 99, qRgb(0, 0, 0));
    struct Case {
        QRect bounds;
        QRgb shown;
    };
    for (const Case c : {Case{QRect(10, 10, side, side), qRgb(0, 255, 0)}, Case{QRect(10, 10, side + 1, side), qRgb(255, 0, 0)},
                         Case{QRect(100 - side, 100 - side, side, side), qRgb(255, 0, 0)}}) {
        SCOPED_TRACE(c.bounds.x());
        EXPECT_EQ(WorkingSourceIsItsDecodedPicture(doc, page, c.bounds), c.shown == qRgb(0, 255, 0));
        EXPECT_EQ(WorkingSourceOverPage(doc, page, c.bounds).pixel(side / 2, side / 2), c.shown);
    }
}

TEST(PageDisplay, WorkingFrameThumbnailAndPreviewSizes) {
    QImage b(3, 3, QImage::Format_BGR888);
    b.fill(Qt::black);
    DrawWorkingElementFrame(b);
    EXPECT_EQ(pixelAt(b, 0, 0), (std::array<int, 3>{255, 0, 0})); // blue, green, red bytes
    EXPECT_EQ(pixelAt(b, 1, 1), (std::array<int, 3>{255, 255, 255}));

    EXPECT_TRUE(WorkingThumbnailSize(640, 480, 100).isEmpty());
    EXPECT_EQ(WorkingThumbnailSize(641, 481, 50), QSize(160, 120));
    EXPECT_EQ(WorkingThumbnailSize(100, 99, 33), QSize(16, 16)); // 16.5 and 16.335, truncated

    EXPECT_EQ(PreviewCacheSize(100, 50, QSize(110, 137), QSize(794, 1123)), QSize(13, 6));
    EXPECT_EQ(PreviewCacheSize(100, 50, QSize(110, 137), QSize(0, 0)), QSize(0, 0));
}

} // namespace
