// The metafile player's work is bounded by the device it draws on, not by what the
// records ask: each hostile metafile here is a small legal-looking file whose drawing took
// minutes, for ever or gigabytes; real drawings draw the pixels they always drew.
#include "platform/metafile.h"
#include "hostilepictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Text in metafiles needs the font database of a GUI application.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_metafile";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};
[[maybe_unused]] const auto* const guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// The metafile drawn over white at its own size at `ppi` pixels an inch.
QImage DrawnAt(const QByteArray& bytes, int ppi = 96) {
    TMetafile meta;
    meta.LoadFromStream(bytes);
    QImage canvas(int(std::int64_t(meta.MMWidth()) * ppi / 2540), int(std::int64_t(meta.MMHeight()) * ppi / 2540),
                  QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    meta.Draw(painter, canvas.rect());
    return canvas;
}

// FNV-1a over the pixels' colours.
std::uint64_t PixelHash(const QImage& image) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x] & 0xFFFFFF;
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
    };
    const Case cases[] = {
        {"chart", hostile::RealChart(), 96, 0xe120d41e624be922ull},
        {"chart-600dpi", hostile::RealChart(), 600, 0xd4c1fef46736f208ull},
        {"outline-100000", hostile::RealOutline(), 96, 0xd83baa3b2221351ull},
        {"outline-100000-600dpi", hostile::RealOutline(), 600, 0x80b8d72acd6d0b61ull},
        {"two-page-bitmaps", hostile::EmfOfTwoPageBitmaps(), 96, 0x544aa9fc576717bbull},
        {"two-page-bitmaps-600dpi", hostile::EmfOfTwoPageBitmaps(), 600, 0xff763e0b20082385ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PixelHash(DrawnAt(c.bytes, c.ppi)), c.hash) << std::hex << PixelHash(DrawnAt(c.bytes, c.ppi));
    }
}
