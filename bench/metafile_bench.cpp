// Draws metafiles as the program draws them: at their own size on the screen (96 dpi)
// and on a printer page at 600 dpi. Hostile ones (a polygon whose every edge crosses every
// row, two page-sized bitmaps) beside real drawings of the same kind (a filled outline of
// 100,000 points, a chart of filled areas and wide lines). Prints "<case> <milliseconds>";
// the names given on the command line pick cases (all when none is given).
#include "platform/metafile.h"
#include "bench/benchutil.h"
#include "hostilepictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStringList>
#include <cmath>

namespace {

QByteArray Points16(const QPolygon& points) {
    QByteArray p(16, '\0'); // bounds
    hostile::Put32Le(p, static_cast<std::uint32_t>(points.size()));
    for (const QPoint& q : points) {
        hostile::Put16Le(p, static_cast<std::uint16_t>(q.x()));
        hostile::Put16Le(p, static_cast<std::uint16_t>(q.y()));
    }
    return p;
}

QByteArray Brush(std::uint32_t index, std::uint32_t colour) {
    QByteArray p;
    for (std::uint32_t v : {index, 0u, colour, 0u})
        hostile::Put32Le(p, v);
    return hostile::EmfRecord(39, p);
}

QByteArray Pen(std::uint32_t index, std::uint32_t width, std::uint32_t colour) {
    QByteArray p;
    for (std::uint32_t v : {index, 0u, width, 0u, colour})
        hostile::Put32Le(p, v);
    return hostile::EmfRecord(38, p);
}

hostile::EmfFrame TenCentimetres() {
    hostile::EmfFrame frame;
    frame.right = frame.bottom = 10000;
    return frame;
}

// A filled outline of 100,000 points, a wavy circle, as a plan or a map holds them.
QByteArray Outline() {
    QPolygon points;
    for (int i = 0; i < 100000; ++i) {
        const double a = 2 * M_PI * i / 100000, r = 150 + 8 * std::sin(a * 400);
        points << QPoint(160 + int(r * std::cos(a)), 160 + int(r * std::sin(a)));
    }
    return hostile::EmfFile(TenCentimetres(), {Brush(1, 0x00C0C0), hostile::EmfSelect(1),
                                               hostile::EmfRecord(86, Points16(points))});
}

// A chart: 50 filled bars, a filled area of 1000 points and a line of 1000 points 3 wide.
QByteArray Chart() {
    std::vector<QByteArray> records = {Brush(1, 0xC08040), hostile::EmfSelect(1)};
    for (int i = 0; i < 50; ++i) {
        QByteArray p;
        for (std::int32_t v : {i * 6 + 10, 300 - (i * 37) % 250, i * 6 + 14, 300})
            hostile::Put32Le(p, static_cast<std::uint32_t>(v));
        records.push_back(hostile::EmfRecord(43, p));
    }
    QPolygon area, line;
    for (int i = 0; i < 1000; ++i) {
        const int y = 200 + int(60 * std::sin(i / 40.0) + 20 * std::sin(i / 7.0));
        area << QPoint(10 + i * 300 / 1000, y);
        line << QPoint(10 + i * 300 / 1000, y - 100);
    }
    area << QPoint(310, 310) << QPoint(10, 310);
    records.push_back(Brush(2, 0x40C040));
    records.push_back(hostile::EmfSelect(2));
    records.push_back(hostile::EmfRecord(86, Points16(area)));
    records.push_back(Pen(3, 3, 0x2020C0));
    records.push_back(hostile::EmfSelect(3));
    records.push_back(hostile::EmfRecord(87, Points16(line))); // POLYLINE16
    return hostile::EmfFile(TenCentimetres(), records);
}

// The metafile drawn over white at its size at `ppi`.
void DrawAt(const TMetafile& meta, int ppi) {
    QImage canvas(meta.MMWidth() * ppi / 2540, meta.MMHeight() * ppi / 2540, QImage::Format_RGB32);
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
    };
    const Case cases[] = {
        {"zigzag-polygon-10000", hostile::EmfOfZigzagPolygon(10000), 96},
        {"zigzag-polygon-20000", hostile::EmfOfZigzagPolygon(20000), 96},
        {"zigzag-polygon-50000", hostile::EmfOfZigzagPolygon(50000), 96},
        {"zigzag-polygon-20000-600dpi", hostile::EmfOfZigzagPolygon(20000), 600},
        {"zigzag-outline-2000", hostile::EmfOfZigzagPolygon(2000, 3), 96},
        {"outline-100000", Outline(), 96},
        {"outline-100000-600dpi", Outline(), 600},
        {"chart", Chart(), 96},
        {"chart-600dpi", Chart(), 600},
        {"two-page-bitmaps-600dpi", hostile::EmfOfTwoPageBitmaps(), 600},
    };
    for (const Case& c : cases) {
        if (!wanted.isEmpty() && !wanted.contains(QLatin1String(c.name)))
            continue;
        TMetafile meta;
        meta.LoadFromStream(c.bytes);
        Print(c.name, MedianMs(1, [&] { DrawAt(meta, c.ppi); }));
    }
    return 0;
}
