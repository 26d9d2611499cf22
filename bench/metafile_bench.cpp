// Draws metafiles as the program draws them: at their own size on the screen (96 dpi)
// and on a printer page at 600 dpi. Hostile ones (a polygon whose every edge crosses every
// row, two page-sized bitmaps, a dashed ellipse under an enormous transform, zigzag clips,
// clips excluded state after state, a pen wider than the picture, glyphs one on the other,
// a full object table, a zigzag outlined by the default pen) beside real drawings of the
// same kind (a filled outline of 100,000 points, a chart of filled areas and wide lines).
// Prints "<case> <milliseconds>"; the names given on the command line pick cases (all when
// none is given).
#include "platform/metafile.h"
#include "bench/benchutil.h"
#include "hostilepictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStringList>

namespace {

// The metafile drawn over white at its size at `ppi`, on a picture of `format` (the
// program opens a metafile onto 24-bit pixels).
void DrawAt(const TMetafile& meta, int ppi, QImage::Format format) {
    QImage canvas(meta.MMWidth() * ppi / 2540, meta.MMHeight() * ppi / 2540, format);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    meta.Draw(painter, canvas.rect());
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QStringList wanted;
    for (int i = 1; i < argc; ++i)
        wanted << QString::fromLocal8Bit(argv[i]);
    struct Case {
        const char* name;
        QByteArray bytes;
        int ppi;
        QImage::Format format = QImage::Format_RGB32;
    };
    const Case cases[] = {
        {"zigzag-polygon-10000", hostile::EmfOfZigzagPolygon(10000), 96},
        {"zigzag-polygon-20000", hostile::EmfOfZigzagPolygon(20000), 96},
        {"zigzag-polygon-50000", hostile::EmfOfZigzagPolygon(50000), 96},
        {"zigzag-polygon-20000-600dpi", hostile::EmfOfZigzagPolygon(20000), 600},
        {"zigzag-outline-2000", hostile::EmfOfZigzagPolygon(2000, 3), 96},
        {"outline-100000", hostile::RealOutline(), 96},
        {"outline-100000-600dpi", hostile::RealOutline(), 600},
        {"chart", hostile::RealChart(), 96},
        {"chart-600dpi", hostile::RealChart(), 600},
        {"two-page-bitmaps", hostile::EmfOfTwoPageBitmaps(), 96},
        {"two-page-bitmaps-600dpi", hostile::EmfOfTwoPageBitmaps(), 600},
        {"dashed-ellipse-1e14", hostile::EmfOfDashedEllipse(1e14f), 96},
        {"dashed-ellipse-1e16", hostile::EmfOfDashedEllipse(1e16f), 96},
        {"dashed-ellipse-1e20", hostile::EmfOfDashedEllipse(1e20f), 96},
        {"dashed-ellipse-1e30", hostile::EmfOfDashedEllipse(1e30f), 96},
        {"zigzag-clip-1-record", hostile::EmfOfZigzagClip(2000, 1), 96},
        {"zigzag-clip-10-records", hostile::EmfOfZigzagClip(2000, 10), 96},
        {"zigzag-clip-10-records-600dpi", hostile::EmfOfZigzagClip(2000, 10), 600},
        {"intersected-clips", hostile::EmfOfZigzagClip(2000, 1, true), 96},
        {"wmf-excludeclip-savedc", hostile::WmfOfExcludedClips(4000), 96},
        {"emf-excludeclip-savedc", hostile::EmfOfExcludedClips(4000), 96},
        {"wide-pen-20000", hostile::EmfOfWidePenZigzag(20000, 2000000000u), 96},
        {"wide-pen-60000", hostile::EmfOfWidePenZigzag(60000, 2000000000u), 96},
        {"zero-advance-glyphs", hostile::EmfOfGlyphsOnOnePlace(100000, -1200), 96},
        {"wmf-full-object-table", hostile::WmfOfFullObjectTable(400000), 96},
        {"default-pen-zigzag", hostile::EmfOfDefaultPenZigzag(20000), 96},
        {"default-pen-zigzag-24bit", hostile::EmfOfDefaultPenZigzag(20000), 96, QImage::Format_BGR888},
        {"zero-advance-glyphs-24bit", hostile::EmfOfGlyphsOnOnePlace(100000, -1200), 96, QImage::Format_BGR888},
        {"chart-24bit", hostile::RealChart(), 96, QImage::Format_BGR888},
        {"outline-100000-24bit", hostile::RealOutline(), 96, QImage::Format_BGR888},
    };
    for (const Case& c : cases) {
        if (!wanted.isEmpty() && !wanted.contains(QLatin1String(c.name)))
            continue;
        TMetafile meta;
        meta.LoadFromStream(c.bytes);
        Print(c.name, MedianMs(1, [&] { DrawAt(meta, c.ppi, c.format); }));
    }
    return 0;
}
