// The metafile player's work is bounded by the device it draws on, not by what the
// records ask: each hostile metafile here is a small legal-looking file whose drawing took
// minutes, for ever or gigabytes; real drawings draw the pixels they always drew.
#include "platform/metafile.h"
#include "hostilepictures.h"
#include "peakmemory.h"
#include "qtapplication.h"

#include <QGuiApplication>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Text in metafiles needs the font database of a GUI application.
[[maybe_unused]] const auto* const qtApplication = AddQtApplication<QGuiApplication>("test_metafile");

// The metafile drawn over white at its own size at `ppi` pixels an inch, on a picture of
// `format` (the program opens metafiles onto 24-bit pictures).
QImage DrawnAt(const QByteArray& bytes, int ppi = 96,
               QImage::Format format = QImage::Format_RGB32) {
    TMetafile meta;
    meta.LoadFromStream(bytes);
    QImage canvas(int(std::int64_t(meta.MMWidth()) * ppi / 2540),
                  int(std::int64_t(meta.MMHeight()) * ppi / 2540), format);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    meta.Draw(painter, canvas.rect());
    return canvas;
}

// The colours of the picture that are neither red nor white.
int Mixed(const QImage& image) {
    int mixed = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            mixed += p != qRgb(255, 0, 0) && p != qRgb(255, 255, 255);
        }
    return mixed;
}

// FNV-1a over the pixels' colours.
std::uint64_t PixelHash(const QImage& image) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            for (int i = 0; i < 3; ++i)
                h = (h ^ ((p >> (8 * i)) & 0xFF)) * 0x100000001b3ull;
        }
    }
    return h;
}

} // namespace

// Real drawings draw the very pixels they drew before their work was counted, on the
// screen and on a printer page at 600 dpi.
TEST(MetafileWork, RealDrawingsDrawTheirPixelsAsBefore) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int ppi;
        std::uint64_t hash;
        QImage::Format format = QImage::Format_RGB32;
    };
    const Case cases[] = {
        {"chart", hostile::RealChart(), 96, 0xe120d41e624be922ull},
        {"chart-600dpi", hostile::RealChart(), 600, 0xd4c1fef46736f208ull},
        {"outline-100000", hostile::RealOutline(), 96, 0xd83baa3b2221351ull},
        {"outline-100000-600dpi", hostile::RealOutline(), 600, 0x80b8d72acd6d0b61ull},
        {"two-page-bitmaps", hostile::EmfOfTwoPageBitmaps(), 96, 0x544aa9fc576717bbull},
        {"two-page-bitmaps-600dpi", hostile::EmfOfTwoPageBitmaps(), 600, 0xff763e0b20082385ull},
        {"chart-24bit", hostile::RealChart(), 96, 0xe120d41e624be922ull, QImage::Format_BGR888},
        {"outline-100000-24bit", hostile::RealOutline(), 96, 0xd83baa3b2221351ull,
         QImage::Format_BGR888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t hash = PixelHash(DrawnAt(c.bytes, c.ppi, c.format));
        EXPECT_EQ(hash, c.hash) << std::hex << hash;
    }
}

// A dashed ellipse whose transform makes it millions of pixels long shows as dashes
// where it crosses the picture (the dashes were measured along the whole curve, found
// too many and drawn solid); under transforms beyond device coordinates it draws
// nothing, and ends (at 1e20 measuring the curve took seconds, at 1e30 for ever).
TEST(MetafileWork, ADashedEllipseUnderAnEnormousTransformIsCutToThePicture) {
    struct Case {
        float scale;
        bool shows;
    };
    for (const Case c :
         {Case{1e6f, true}, Case{1e14f, false}, Case{1e20f, false}, Case{1e30f, false}}) {
        SCOPED_TRACE(c.scale);
        const QImage canvas = DrawnAt(hostile::EmfOfDashedEllipse(c.scale));
        // The ellipse's right end lies at the frame's middle: a line down column 18 or 19.
        int dark = 0, light = 0, elsewhere = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                const bool drawn = qGray(canvas.pixel(x, y)) < 128;
                if (x == 18 || x == 19) {
                    const bool line =
                        qGray(canvas.pixel(18, y)) < 128 || qGray(canvas.pixel(19, y)) < 128;
                    if (x == 18)
                        (line ? dark : light) += 1;
                } else {
                    elsewhere += drawn;
                }
            }
        EXPECT_EQ(elsewhere, 0);
        if (c.shows) {
            EXPECT_GT(dark, canvas.height() / 3);
            EXPECT_GT(light, canvas.height() / 8); // the gaps between the dashes
        } else {
            EXPECT_EQ(dark, 0);
        }
    }
}

// A clip path of many points is made once, as GDI makes clips, of whole pixels: a pixel
// is inside when its centre is. The records under a zigzag clip (or two crossing ones,
// intersected) fill exactly the pixels whose centres lie within it, without smoothing
// (each record re-made the smoothed clip, and two zigzags were intersected as paths: at
// 2,000 points, seconds a record and minutes for the two).
TEST(MetafileWork, AClipPathOfManyPointsIsWholePixelsMadeOnce) {
    for (const bool twoClips : {false, true}) {
        SCOPED_TRACE(twoClips);
        constexpr int kPoints = 200;
        const QImage canvas = DrawnAt(hostile::EmfOfZigzagClip(kPoints, 10, twoClips));
        ASSERT_EQ(canvas.size(), QSize(377, 377));
        QPolygonF down, across; // in the canvas's pixels
        const double k = 377.0 / 320;
        for (const auto& [x, y] : hostile::Zigzag(kPoints, 320))
            down << QPointF(x * k, y * k);
        for (const auto& [x, y] : hostile::Zigzag(kPoints, 320, true))
            across << QPointF(x * k, y * k);
        int wrong = 0, red = 0;
        for (int y = 1; y < canvas.height(); y += 3)
            for (int x = 1; x < canvas.width(); x += 3) {
                const QPointF centre(x + 0.5, y + 0.5);
                const bool inside = down.containsPoint(centre, Qt::OddEvenFill) &&
                                    (!twoClips || across.containsPoint(centre, Qt::OddEvenFill));
                red += canvas.pixel(x, y) == qRgb(255, 0, 0);
                wrong += (canvas.pixel(x, y) == qRgb(255, 0, 0)) != inside;
            }
        EXPECT_EQ(Mixed(canvas), 0);
        EXPECT_GT(red, 126 * 126 / (twoClips ? 16 : 4));
        EXPECT_LE(wrong, 126 * 126 / 200); // centres on an edge may go either way
    }
}

// At 800 dpi the zigzag's region has hundreds of thousands of rectangles, beyond what
// Qt's raster clip can hold (it keeps room for the region's height times its rectangles,
// counted in an int, and broke): such a region is taken as its bounds, and the drawing
// ends whole.
TEST(MetafileWork, AClipRegionBeyondWhatQtHoldsIsItsBounds) {
    const QImage canvas = DrawnAt(hostile::EmfOfZigzagClip(2000, 1), 800);
    ASSERT_EQ(canvas.size(), QSize(3149, 3149));
    int red = 0;
    for (int y = 0; y < canvas.height(); y += 7)
        for (int x = 0; x < canvas.width(); x += 7)
            red += canvas.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_GT(red, 450 * 450 / 4);
}

// Small rectangles excluded from the clip state after state (each saved state kept a
// larger clip path: seconds to minutes and gigabytes at 4,000 states): the clip becomes
// a region of whole pixels shared by the saved states, and the last one shows every hole.
// At 4,000 states the clips take the drawing's work only in part: the rectangle they clip
// is still drawn.
TEST(MetafileWork, ClipsExcludedStateAfterStateAreRegionsOfWholePixels) {
    for (const int states : {400, 4000}) {
        const std::pair<const char*, QByteArray> cases[] = {
            {"wmf", hostile::WmfOfExcludedClips(states)},
            {"emf", hostile::EmfOfExcludedClips(states)}};
        for (const auto& [name, bytes] : cases) {
            SCOPED_TRACE(name);
            SCOPED_TRACE(states);
            QImage canvas;
            const std::int64_t growth = peakmemory::PeakGrowth([&] { canvas = DrawnAt(bytes); });
            EXPECT_EQ(Mixed(canvas), 0);
            // The frame's corners are outside every hole; its middle lies on the diagonal of holes.
            EXPECT_EQ(canvas.pixel(canvas.width() - 2, 1), qRgb(255, 0, 0));
            EXPECT_EQ(canvas.pixel(1, canvas.height() - 2), qRgb(255, 0, 0));
            if (states == 400)
                EXPECT_EQ(canvas.pixel(canvas.width() / 2, canvas.height() / 2),
                          qRgb(255, 255, 255));
            if (growth >= 0)
                EXPECT_LT(growth, 256 << 20);
        }
    }
}

// A pen two billion units wide covers the whole picture from any of its segments: the
// picture is painted in the pen's colour at once (stroking a zigzag of 20,000 points with
// round joins took 8 s and 678 MB, of 60,000 points 32 s and 2 GB).
TEST(MetafileWork, APenWiderThanThePicturePaintsItAtOnce) {
    QImage canvas;
    const std::int64_t growth = peakmemory::PeakGrowth(
        [&] { canvas = DrawnAt(hostile::EmfOfWidePenZigzag(20000, 2000000000u)); });
    for (const QPoint p : {QPoint(0, 0), QPoint(188, 188), QPoint(376, 376)})
        EXPECT_EQ(canvas.pixel(p), qRgb(255, 0, 0)) << p.x() << "," << p.y();
    EXPECT_EQ(Mixed(canvas), 0);
    if (growth >= 0)
        EXPECT_LT(growth, 64 << 20);
}

// A WMF whose object table is full: a freed entry is the one the next object takes, as
// when the table was searched from its start at each creation (which, with the table full,
// took minutes for a few hundred thousand creations).
TEST(MetafileWork, AFullObjectTableGivesTheFreedEntryToTheNextObject) {
    const QImage canvas = DrawnAt(hostile::WmfOfFullObjectTable(100000));
    EXPECT_EQ(canvas.pixel(canvas.width() / 2, canvas.height() / 2), qRgb(0, 255, 0));
}

// A drawing asks the stop its caller gives between records, now and then, and ends where
// it says so: of many rectangles over the picture, red, the last one green is not drawn.
TEST(MetafileWork, ADrawingEndsWhereItsStopSays) {
    std::vector<QByteArray> records = hostile::EmfSolidBrush(1, 0x0000FF);
    for (int i = 0; i < 5000; ++i)
        records.push_back(hostile::EmfWords(43, {0, 0, 320, 320}));
    for (const QByteArray& r : hostile::EmfSolidBrush(2, 0x00FF00))
        records.push_back(r);
    records.push_back(hostile::EmfWords(43, {0, 0, 320, 320}));
    const QByteArray bytes = hostile::EmfFile(hostile::TenCentimetreFrame(), records);
    const auto centre = [](const QImage& image) {
        return image.pixel(image.width() / 2, image.height() / 2);
    };
    EXPECT_EQ(centre(DrawnAt(bytes)), qRgb(0, 255, 0));
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        int asked = 0;
        const TMetafileStop scope([&] {
            ++asked;
            // Asked again while it runs (a paint of the message loop it serves), it is not.
            EXPECT_FALSE(TMetafileStop::Requested());
            return stop;
        });
        EXPECT_EQ(centre(DrawnAt(bytes)), stop ? qRgb(255, 0, 0) : qRgb(0, 255, 0));
        EXPECT_GE(asked, 1);
        if (stop)
            EXPECT_EQ(asked, 1);
    }
    EXPECT_FALSE(TMetafileStop::Requested());
}

// The default pen (one black pixel wide) along a zigzag of 20,000 points, each edge across
// the whole picture: on a 24-bit picture Qt blends such a line pixel by pixel (17 s for
// this one); drawn on a layer of 32 bits and blended at once, it is the line a 32-bit
// picture shows.
TEST(MetafileWork, TheDefaultPenOnA24BitPictureDrawsTheLineA32BitOneShows) {
    const QByteArray bytes = hostile::EmfOfDefaultPenZigzag(20000);
    const QImage deep = DrawnAt(bytes), shallow = DrawnAt(bytes, 96, QImage::Format_BGR888);
    ASSERT_EQ(deep.size(), shallow.size());
    int worst = 0, dark = 0;
    for (int y = 0; y < deep.height(); ++y)
        for (int x = 0; x < deep.width(); ++x) {
            const QRgb a = deep.pixel(x, y), b = shallow.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
            dark += qGray(b) < 128;
        }
    EXPECT_LE(worst, 2);
    EXPECT_GT(dark, deep.width() * deep.height() / 4);
}
