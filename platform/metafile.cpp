#include "platform/metafile.h"
#include "platform/bmpcodec.h"
#include "platform/errors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

std::atomic<int> screenPpi{96};

constexpr std::uint32_t EmfSignature = 0x464D4520; // " EMF"
constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;

// What the player makes is bounded like every picture: a font's em square at four bytes
// a pixel, and a bitmap of a record (read by the BMP reader), stay within the picture
// limit. Larger text is not drawn.
constexpr double kMaxFontEm = 16384;
static_assert(kMaxFontEm * kMaxFontEm * 4 <= MaxGraphicPixelBytes);
static_assert(MaxBmpPixelBytes <= MaxGraphicPixelBytes);

// Hundredths of a millimetre in screen pixels.
std::int64_t ScreenPixels(std::int64_t hundredthsMm) { return hundredthsMm * screenPpi / 2540; }

// Little-endian reads inside [0, size); a read outside yields nullopt, never a byte
// beyond the buffer.
struct Bytes {
    const uchar* p = nullptr;
    qsizetype size = 0;
    bool has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at <= size && n <= size - at; }
    std::uint16_t u16(qsizetype at) const { return has(at, 2) ? qFromLittleEndian<std::uint16_t>(p + at) : 0; }
    std::int16_t s16(qsizetype at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(qsizetype at) const { return has(at, 4) ? qFromLittleEndian<std::uint32_t>(p + at) : 0; }
    std::int32_t s32(qsizetype at) const { return static_cast<std::int32_t>(u32(at)); }
    float f32(qsizetype at) const {
        const std::uint32_t v = u32(at);
        float f;
        std::memcpy(&f, &v, 4);
        return std::isfinite(f) ? f : 0.0f;
    }
    Bytes sub(qsizetype at, qsizetype n) const { return has(at, n) ? Bytes{p + at, n} : Bytes{}; }
};

QColor ColorRef(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The bitmaps of a metafile's records are read at the size they are drawn when that is
// smaller, and only the part that shows, one record at a time; what the records of one
// drawing draw together is bounded too: a record of a few bytes may declare a bitmap of
// the picture limit, and a file may repeat it. The bound counts the area the bitmaps take
// on the device in pictures' worth (the area the whole picture takes there), so that a
// drawing on the screen and one on a printer page at its resolution draw the same
// records; 64 pictures' worth is far beyond what a real drawing's bitmaps cover. Records
// beyond are not drawn.
constexpr double kMaxBitmapPicturesADraw = 64;

// A drawing's work. Each step of a drawing whose cost grows with its geometry rather than
// with its bytes (a fill, a stroke, a clip, a run of text) is costed before Qt is asked to
// do it and charged to the drawing's work, counted in units of about one device pixel
// touched by a plain fill; the other steps are weighed in those units. A drawing may do
// kBaseWork (about a second at the screen's size) and kWorkPerPicturePixel more for each
// device pixel the picture takes (a printer page at 600 dpi does more than the screen,
// within a few seconds); a step beyond is drawn the cheap way (without smoothing, without
// its dashes, a clip as its bounds), which may take the budget kCheapWork times over, or
// left out. The work counts steps, never time: the same file draws the same pixels on the
// same device. Real drawings (charts, plans of a hundred thousand points, scanned pages
// as bitmap records) stay far within it.
constexpr double kBaseWork = double(std::int64_t(1) << 30);
constexpr double kWorkPerPicturePixel = 64;
constexpr double kCheapWork = 2;
// Filling a path with smoothed edges costs, for every row of device pixels, about the
// edges crossing it times the cells they leave in it (at most the row's width): a polygon
// of a few thousand points whose every edge runs from the top of the picture to its
// bottom takes minutes, while a chart or a plan of a hundred thousand short edges costs
// little (SmoothFillWork). Such a cell costs Qt's rasterizer about 16 pixels' work; a
// path whose smooth fill does not fit is filled as GDI fills, without smoothing, a row at
// a time (ScanFill), in time proportional to its edges' rows, each about 4 pixels' work.
constexpr double kSmoothCellWork = 16;
constexpr double kScanEdgeRowWork = 4;
// A segment that a path hands to Qt's stroker or rasterizer, and a pixel along a line one
// pixel wide drawn smoothly.
constexpr double kSegmentWork = 64;
constexpr double kLinePixelWork = 4;
// On pictures of 24 bits a pixel (as the program opens and composes pictures) Qt blends a
// smoothed line pixel by pixel through its generic path: each costs some hundreds of times
// as much. A line too costly there is drawn on a 32-bit layer of its bounds, blended at once.
constexpr double kLinePixelWork24 = 512;
constexpr double kLayerPixelWork = 8;
// A glyph of text: Qt draws one of up to 64 pixels from its cache of glyphs, about its
// em square's pixels; a larger one it fills from its outline, handing the rows to its
// threads, which costs far more (a glyph of 160 pixels, a millisecond on a busy machine).
constexpr double kCachedGlyphEm = 64;
constexpr double kGlyphPixelWork = 2;
constexpr double kOutlineGlyphWork = double(1 << 18);
constexpr double kOutlineGlyphPixelWork = 8;
// A rectangle of a clip region made and kept (a saved state keeps its own).
constexpr double kRegionRectWork = 1024;
// Qt's raster engine holds a clip region as room for its height times its rectangles
// spans (counted in an int): a region beyond this is taken as its bounds.
constexpr double kMaxClipSpans = double(1 << 24);
// A clip path of more elements than this is made a region of whole device pixels, as
// GDI's clips are, once for its state; a smaller one (rectangles, a few excluded from
// another) is handed to Qt as it is, smoothed.
constexpr qsizetype kMaxPathClipElements = 64;
// Device coordinates are 32-bit: a record whose geometry lies beyond them under its
// transforms draws nothing visible.
constexpr double kMaxDeviceCoordinate = 2147483647.0;

// A drawing asks whether it should stop (TMetafileStop) after this much work, or after
// this many records of little work.
constexpr double kStopCheckWork = double(1 << 24);
constexpr int kStopCheckRecords = 4096;

thread_local TMetafileStop* innermostStop = nullptr;
thread_local bool askingStop = false;

class DrawingWork {
public:
    void setPictureArea(double area) { limit_ = kBaseWork + kWorkPerPicturePixel * std::max(area, 0.0); }
    // Charges `cost` when the drawing still affords it as the step's proper way.
    bool spend(double cost) { return charge(cost, limit_); }
    // Charges `cost` when the drawing still affords it as the step's cheap way.
    bool spendCheaply(double cost) { return charge(cost, kCheapWork * limit_); }
    double spent() const { return spent_; }

private:
    bool charge(double cost, double limit) {
        if (!(cost >= 0) || !(cost <= limit - spent_))
            return false;
        spent_ += cost;
        return true;
    }
    double limit_ = kBaseWork;
    double spent_ = 0;
};

// The edges of the closed polygons (device pixels) as lines between their points.
template <class Visit>
void ForEachEdge(const QList<QPolygonF>& polygons, Visit visit) {
    for (const QPolygonF& poly : polygons) {
        const qsizetype n = poly.size();
        for (qsizetype i = 0; i < n && n > 1; ++i) {
            const QPointF a = poly[i], b = poly[(i + 1) % n];
            if (std::isfinite(a.x()) && std::isfinite(a.y()) && std::isfinite(b.x()) && std::isfinite(b.y()))
                visit(a, b);
        }
    }
}

// The cells of filling the polygons smoothly within `visible` (see kSmoothCellWork):
// each edge counted `weight` times over the rows it spans widened by `reach` each way.
// Beside it, in `scan`, the edges' rows a fill without smoothing works (ScanFill).
double SmoothFillWork(const QList<QPolygonF>& polygons, const QRect& visible, int weight, double reach,
                      double* scan = nullptr) {
    if (scan)
        *scan = 0;
    if (visible.isEmpty())
        return 0;
    if (!std::isfinite(reach))
        reach = 1e300;
    // The rows an edge spans within the visible ones, [first, last); the count is kept to
    // the rows the polygons span, so that many small ones cost little.
    const auto rows = [&](QPointF a, QPointF b) {
        const double top = std::min(a.y(), b.y()) - reach, bottom = std::max(a.y(), b.y()) + reach;
        return std::pair(int(std::clamp(std::floor(top), double(visible.top()), double(visible.bottom() + 1))),
                         int(std::clamp(std::floor(bottom) + 1, double(visible.top()), double(visible.bottom() + 1))));
    };
    int from = visible.bottom() + 1, to = visible.top();
    ForEachEdge(polygons, [&](QPointF a, QPointF b) {
        const auto [first, last] = rows(a, b);
        if (first < last) {
            from = std::min(from, first);
            to = std::max(to, last);
        }
    });
    if (to <= from)
        return 0;
    std::vector<std::int64_t> change(static_cast<std::size_t>(to - from) + 1, 0);
    ForEachEdge(polygons, [&](QPointF a, QPointF b) {
        const auto [first, last] = rows(a, b);
        if (first >= last)
            return;
        change[static_cast<std::size_t>(first - from)] += weight;
        change[static_cast<std::size_t>(last - from)] -= weight;
    });
    double work = 0, edgeRows = 0;
    std::int64_t crossing = 0;
    for (int row = 0; row < to - from; ++row) {
        crossing += change[static_cast<std::size_t>(row)];
        work += double(crossing) * double(std::min<std::int64_t>(crossing, visible.width()));
        edgeRows += double(crossing);
    }
    if (scan)
        *scan = edgeRows + (to - from);
    return work;
}

// The spans of device pixels inside the polygons (device pixels) by `rule`, as GDI fills
// them without smoothing: a pixel is inside when its centre is. Only the rows and columns
// of `visible` are worked; each row's spans come left to right, the rows from the top,
// spans that touch joined, so that they make a region's rectangles as they come.
template <class Span>
void ForEachSpan(const QList<QPolygonF>& polygons, Qt::FillRule rule, const QRect& visible, Span out) {
    if (visible.isEmpty())
        return;
    struct Edge {
        int first, last; // rows whose centres it spans: [first, last)
        double x, step;  // x at the first row's centre, and per row
        int direction;
    };
    std::vector<Edge> edges;
    ForEachEdge(polygons, [&](QPointF a, QPointF b) {
        if (a.y() == b.y())
            return;
        const int direction = a.y() < b.y() ? 1 : -1;
        if (direction < 0)
            std::swap(a, b);
        const double first = std::max(std::ceil(a.y() - 0.5), double(visible.top()));
        const double last = std::min(std::ceil(b.y() - 0.5), double(visible.bottom() + 1));
        if (last <= first)
            return;
        const double step = (b.x() - a.x()) / (b.y() - a.y());
        const double x = a.x() + (first + 0.5 - a.y()) * step;
        if (std::isfinite(step) && std::isfinite(x))
            edges.push_back({int(first), int(last), x, step, direction});
    });
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.first < r.first; });
    QRect pending;
    const auto span = [&](int row, double from, double to) {
        const int left = std::max(int(std::clamp(std::ceil(from - 0.5), -1.0, double(INT_MAX))), visible.left());
        const int right = std::min(int(std::clamp(std::ceil(to - 0.5), -1.0, double(INT_MAX))), visible.right() + 1);
        if (right <= left)
            return;
        if (!pending.isNull() && pending.top() == row && pending.right() + 1 >= left) {
            pending.setRight(std::max(pending.right(), right - 1));
            return;
        }
        if (!pending.isNull())
            out(pending);
        pending = QRect(left, row, right - left, 1);
    };
    // The edges crossing the row, in the order of their crossings: from one row to the next
    // that order barely changes, so it is mended in place, and sorted afresh only when
    // many edges changed places.
    struct Active {
        double x;
        const Edge* edge;
    };
    std::vector<Active> active;
    std::size_t next = 0;
    for (int row = visible.top(); row <= visible.bottom();) {
        if (active.empty()) {
            if (next == edges.size())
                break;
            row = std::max(row, edges[next].first);
        }
        while (next < edges.size() && edges[next].first <= row)
            active.push_back({0, &edges[next++]});
        for (Active& a : active)
            a.x = a.edge->x + (row - a.edge->first) * a.edge->step;
        std::size_t moves = 0;
        const std::size_t allowed = 8 * active.size();
        for (std::size_t i = 1; i < active.size() && moves <= allowed; ++i)
            for (std::size_t j = i; j > 0 && active[j].x < active[j - 1].x && moves <= allowed; --j, ++moves)
                std::swap(active[j], active[j - 1]);
        if (moves > allowed)
            std::sort(active.begin(), active.end(), [](const Active& l, const Active& r) { return l.x < r.x; });
        int winding = 0;
        for (std::size_t i = 0; i < active.size(); ++i) {
            const bool inside = rule == Qt::OddEvenFill ? (i % 2 == 0) : (winding += active[i].edge->direction) != 0;
            if (inside && i + 1 < active.size())
                span(row, active[i].x, active[i + 1].x);
        }
        ++row;
        std::erase_if(active, [&](const Active& a) { return a.edge->last <= row; });
    }
    if (!pending.isNull())
        out(pending);
}

// Fills the polygons (device pixels) with `brush` by `rule` without smoothing, as GDI
// does (ForEachSpan). The painter's clip and composition mode apply.
void ScanFill(QPainter& painter, const QList<QPolygonF>& polygons, Qt::FillRule rule, const QBrush& brush,
              const QRect& visible) {
    painter.save();
    painter.setTransform(QTransform());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    std::vector<QRect> spans;
    const auto flush = [&] {
        if (!spans.empty())
            painter.drawRects(spans.data(), static_cast<int>(spans.size()));
        spans.clear();
    };
    ForEachSpan(polygons, rule, visible, [&](const QRect& r) {
        spans.push_back(r);
        if (spans.size() >= 65536)
            flush();
    });
    flush();
    painter.restore();
}

// The pixels inside the polygons (ForEachSpan) as a region.
QRegion RegionOf(const QList<QPolygonF>& polygons, Qt::FillRule rule, const QRect& visible) {
    std::vector<QRect> rects;
    ForEachSpan(polygons, rule, visible, [&](const QRect& r) { rects.push_back(r); });
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), int(std::min<std::size_t>(rects.size(), INT_MAX)));
    return region;
}

bool FiniteRect(const QRectF& r) {
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom());
}

// Whether the rectangle lies within 32-bit device coordinates.
bool WithinDevice(const QRectF& r) {
    return FiniteRect(r) && std::abs(r.left()) < kMaxDeviceCoordinate && std::abs(r.right()) < kMaxDeviceCoordinate &&
           std::abs(r.top()) < kMaxDeviceCoordinate && std::abs(r.bottom()) < kMaxDeviceCoordinate;
}

// The path's subpaths mapped by `t` as polygons of device pixels, its curves flattened
// only where they come near `keep`: a part of a curve whose control points lie away from
// it is taken as its chord (it lies within their hull, and so does the chord), so that a
// curve a billion pixels long costs the steps of what shows of it, not of its length.
QList<QPolygonF> FlattenNear(const QPainterPath& p, const QTransform& t, const QRectF& keep) {
    QList<QPolygonF> out;
    QPolygonF current;
    struct Cubic {
        QPointF a, b, c, d;
        int depth;
    };
    std::vector<Cubic> stack;
    const auto flatten = [&](const Cubic& whole) {
        stack.push_back(whole);
        while (!stack.empty()) {
            const Cubic q = stack.back();
            stack.pop_back();
            const QRectF hull = QRectF(q.a, q.d).normalized().united(QRectF(q.b, q.c).normalized());
            // Flat within a quarter of a pixel: the control points lie that near the chord.
            const auto off = [&](QPointF x) {
                const QPointF chord = q.d - q.a;
                const double length = std::hypot(chord.x(), chord.y());
                if (length == 0)
                    return std::hypot(x.x() - q.a.x(), x.y() - q.a.y());
                return std::abs(chord.x() * (x.y() - q.a.y()) - chord.y() * (x.x() - q.a.x())) / length;
            };
            if (q.depth >= 60 || !hull.intersects(keep) || std::max(off(q.b), off(q.c)) <= 0.25 || !FiniteRect(hull)) {
                current << q.d;
                continue;
            }
            // De Casteljau halves; the first half is worked first.
            const QPointF ab = (q.a + q.b) / 2, bc = (q.b + q.c) / 2, cd = (q.c + q.d) / 2;
            const QPointF abc = (ab + bc) / 2, bcd = (bc + cd) / 2, mid = (abc + bcd) / 2;
            stack.push_back({mid, bcd, cd, q.d, q.depth + 1});
            stack.push_back({q.a, ab, abc, mid, q.depth + 1});
        }
    };
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        const QPointF at = t.map(QPointF(e.x, e.y));
        if (e.isMoveTo()) {
            if (current.size() > 1)
                out << current;
            current = QPolygonF{at};
        } else if (e.isLineTo()) {
            current << at;
        } else if (e.isCurveTo() && i + 2 < p.elementCount()) {
            const QPointF c = t.map(QPointF(p.elementAt(i + 1).x, p.elementAt(i + 1).y));
            const QPointF d = t.map(QPointF(p.elementAt(i + 2).x, p.elementAt(i + 2).y));
            flatten({current.isEmpty() ? at : current.back(), at, c, d, 0});
            i += 2;
        }
    }
    if (current.size() > 1)
        out << current;
    return out;
}

// The part of the closed polygon inside the rectangle (Sutherland and Hodgman).
QPolygonF ClipPolygon(const QPolygonF& polygon, const QRectF& r) {
    QPolygonF in = polygon;
    for (int side = 0; side < 4 && !in.isEmpty(); ++side) {
        const auto inside = [&](QPointF q) {
            switch (side) {
            case 0: return q.x() >= r.left();
            case 1: return q.x() <= r.right();
            case 2: return q.y() >= r.top();
            default: return q.y() <= r.bottom();
            }
        };
        const auto cross = [&](QPointF a, QPointF b) {
            const double edge = side == 0 ? r.left() : side == 1 ? r.right() : side == 2 ? r.top() : r.bottom();
            if (side < 2) {
                const double k = (edge - a.x()) / (b.x() - a.x());
                return QPointF(edge, a.y() + k * (b.y() - a.y()));
            }
            const double k = (edge - a.y()) / (b.y() - a.y());
            return QPointF(a.x() + k * (b.x() - a.x()), edge);
        };
        QPolygonF out;
        out.reserve(in.size() + 4);
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QPointF a = in[i], b = in[(i + 1) % in.size()];
            if (inside(a)) {
                out << a;
                if (!inside(b))
                    out << cross(a, b);
            } else if (inside(b)) {
                out << cross(a, b);
            }
        }
        in = out;
    }
    return in;
}

// The parts of the open polyline inside the rectangle (Liang and Barsky, segment by
// segment), joined where they meet.
void ClipPolyline(const QPolygonF& line, const QRectF& r, QList<QPolygonF>& out) {
    QPolygonF piece;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const QPointF a = line[i], b = line[i + 1];
        double t0 = 0, t1 = 1;
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        bool shows = true;
        const auto cut = [&](double p, double q) {
            if (p == 0)
                return q >= 0;
            const double k = q / p;
            if (p < 0)
                t0 = std::max(t0, k);
            else
                t1 = std::min(t1, k);
            return t0 <= t1;
        };
        shows = cut(-dx, a.x() - r.left()) && cut(dx, r.right() - a.x()) && cut(-dy, a.y() - r.top()) &&
                cut(dy, r.bottom() - a.y());
        if (!shows) {
            if (piece.size() > 1)
                out << piece;
            piece.clear();
            continue;
        }
        const QPointF from = a + QPointF(dx, dy) * t0, to = a + QPointF(dx, dy) * t1;
        if (piece.isEmpty() || piece.back() != from) {
            if (piece.size() > 1)
                out << piece;
            piece = QPolygonF{from};
        }
        piece << to;
    }
    if (piece.size() > 1)
        out << piece;
}

// The length of the polylines.
double LengthOf(const QList<QPolygonF>& lines) {
    double length = 0;
    for (const QPolygonF& line : lines)
        for (qsizetype i = 0; i + 1 < line.size(); ++i)
            length += std::hypot(line[i + 1].x() - line[i].x(), line[i + 1].y() - line[i].y());
    return length;
}

qsizetype PointsOf(const QList<QPolygonF>& polygons) {
    qsizetype n = 0;
    for (const QPolygonF& p : polygons)
        n += p.size();
    return n;
}

// The smaller and the larger factor by which the transform stretches a length.
std::pair<double, double> StretchesOf(const QTransform& t) {
    const double a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
    const double s = a * a + b * b + c * c + d * d;
    const double det = std::abs(a * d - b * c);
    const double root = std::sqrt(std::max(0.0, s * s - 4 * det * det));
    return {std::sqrt(std::max(0.0, (s - root) / 2)), std::sqrt((s + root) / 2)};
}

// A device-independent bitmap of a record, given as its info block and its bits, as a
// BMP file of its own (which the BMP reader reads) with the header it declares.
struct Dib {
    QByteArray file;
    BmpInfo info;
};

std::optional<Dib> DibOf(Bytes info, Bytes bits) {
    if (info.size < 12)
        return std::nullopt;
    const std::uint32_t headerSize = info.u32(0);
    std::uint32_t paletteBytes = 0;
    if (headerSize >= 40) {
        const int bitCount = info.u16(14);
        const std::uint32_t compression = info.u32(16);
        std::uint32_t used = info.u32(32);
        if (bitCount <= 8)
            paletteBytes = 4 * ((used == 0 || used > (1u << bitCount)) ? (1u << bitCount) : used);
        else if (used <= 256)
            paletteBytes = 4 * used;
        if ((compression == 3 || compression == 6) && headerSize == 40)
            paletteBytes += compression == 3 ? 12 : 16;
    } else if (headerSize == 12) {
        const int bitCount = info.u16(10);
        if (bitCount <= 8)
            paletteBytes = 3 * (1u << bitCount);
    } else {
        return std::nullopt;
    }
    const qsizetype infoBytes = std::min<qsizetype>(info.size, qsizetype(headerSize) + paletteBytes);
    // A packed bitmap (as WMF records hold it): the bits follow the colour table.
    if (bits.size == 0 && info.size > infoBytes)
        bits = info.sub(infoBytes, info.size - infoBytes);
    Dib dib;
    dib.file = QByteArray(14, '\0');
    dib.file[0] = 'B';
    dib.file[1] = 'M';
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(14 + infoBytes + bits.size), dib.file.data() + 2);
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(14 + infoBytes), dib.file.data() + 10);
    dib.file.append(reinterpret_cast<const char*>(info.p), infoBytes);
    dib.file.append(reinterpret_cast<const char*>(bits.p), bits.size);
    const auto header = ReadBmpInfo(dib.file);
    if (!header)
        return std::nullopt;
    dib.info = *header;
    return dib;
}

struct Object {
    enum Kind { None, Pen, Brush, Font, Other } kind = None;
    QPen pen;
    QBrush brush;
    QFont font;
    double fontHeight = 0; // logical units; negative = character height
    double escapement = 0; // tenths of a degree, counter-clockwise
};

// A state's clip, in the target's device pixels: a path that Qt smooths (a few rectangles,
// a few excluded from them), or beyond kMaxPathClipElements a region of whole pixels,
// made once and shared by the states saved with it. `id` tells a clip from the one the
// painter has.
struct ClipShape {
    std::optional<QPainterPath> path;
    std::optional<QRegion> region;
    std::uint64_t id = 0;
    bool any() const { return path || region; }
    QRectF bounds() const { return path ? path->boundingRect() : region ? QRectF(region->boundingRect()) : QRectF(); }
};

struct DcState {
    QPen pen = QPen(Qt::black, 0);
    QBrush brush = QBrush(Qt::white);
    Object font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    bool opaqueBk = true;
    std::uint32_t textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    int mapMode = 1;
    QPointF windowOrg, viewportOrg;
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    QTransform world;
    ClipShape clip;
    QPointF position;
    double miterLimit = 10; // Windows' default; miter length over pen width
    QPainter::CompositionMode rop2 = QPainter::CompositionMode_SourceOver;
};

// Plays records of either kind onto a painter. Coordinates go logical -> (world
// transform) -> (page transform: mapping mode, window and viewport) -> the file's
// device -> (base) -> the target rectangle.
class Player {
public:
    // Without a painter the player paints nothing and gathers in `drawn` the device
    // rectangle that the records would cover (pens, text cells and bitmaps included,
    // clipping not).
    Player(QPainter* painter, const QTransform& base, double devicePerMm)
        : painter_(painter), base_(base), devicePerMm_(devicePerMm) {
        stock();
    }

    DcState dc;
    std::vector<DcState> saved;
    std::map<std::uint32_t, Object> objects;
    std::optional<QPainterPath> path; // open between BeginPath and EndPath
    QPainterPath lastPath;            // closed by EndPath, used by the path operations
    bool wmf = false;
    QRectF drawn;

    bool measuring() const { return !painter_; }

    // Whether the drawing is to end here (TMetafileStop), asked between records.
    bool stopping() {
        if (stopped_ || measuring())
            return stopped_;
        if (++recordsUnasked_ < kStopCheckRecords && work_.spent() - workAsked_ < kStopCheckWork)
            return false;
        recordsUnasked_ = 0;
        workAsked_ = work_.spent();
        stopped_ = TMetafileStop::Requested();
        return stopped_;
    }

    QTransform page() const {
        QTransform t;
        double sx = 1, sy = 1;
        switch (dc.mapMode) {
        case 2: sx = devicePerMm_ * 0.1; sy = -sx; break;        // MM_LOMETRIC
        case 3: sx = devicePerMm_ * 0.01; sy = -sx; break;       // MM_HIMETRIC
        case 4: sx = devicePerMm_ * 0.254; sy = -sx; break;      // MM_LOENGLISH
        case 5: sx = devicePerMm_ * 0.0254; sy = -sx; break;     // MM_HIENGLISH
        case 6: sx = devicePerMm_ * 25.4 / 1440; sy = -sx; break; // MM_TWIPS
        case 7:
        case 8:
            if (dc.windowExt.width() == 0 || dc.windowExt.height() == 0)
                return QTransform(0, 0, 0, 0, 0, 0);
            sx = dc.viewportExt.width() / dc.windowExt.width();
            sy = dc.viewportExt.height() / dc.windowExt.height();
            if (dc.mapMode == 7) { // MM_ISOTROPIC: the smaller scale both ways, signs kept
                const double s = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(s, sx);
                sy = std::copysign(s, sy);
            }
            break;
        default: break; // MM_TEXT
        }
        // device = (logical - windowOrg) * scale + viewportOrg
        t.translate(dc.viewportOrg.x(), dc.viewportOrg.y());
        t.scale(sx, sy);
        t.translate(-dc.windowOrg.x(), -dc.windowOrg.y());
        return t;
    }

    QTransform full() const { return dc.world * page() * base_; }

    void apply() {
        painter_->setTransform(QTransform());
        // The painter keeps a clip until the state's changes: a region of many
        // rectangles is not made again for each record.
        if (dc.clip.id != appliedClip_) {
            if (dc.clip.path)
                painter_->setClipPath(*dc.clip.path);
            else if (dc.clip.region)
                painter_->setClipRegion(*dc.clip.region);
            else
                painter_->setClipping(false);
            appliedClip_ = dc.clip.id;
        }
        painter_->setTransform(full());
        painter_->setCompositionMode(dc.rop2);
    }

    QPen strokePen() const {
        QPen p = dc.pen;
        // GDI draws a pen of width 0 or below one pixel wide; Qt's dash stroker does not
        // finish on a negative width.
        if (!(p.widthF() > 0)) {
            p.setWidthF(0);
            p.setCosmetic(true);
        }
        // A join whose miter is longer than the limit allows is bevelled, as in SVG.
        p.setMiterLimit(dc.miterLimit);
        return p;
    }

    // A dashed outline whose dashes would run into the hundreds of thousands (the
    // coordinates of a broken or hostile file) is drawn solid: the picture keeps its
    // line and drawing time stays bounded. The length is that of the lines as drawn
    // (device pixels), flattened only where they show.
    QPen boundedDashes(QPen pen, const QList<QPolygonF>& lines, const QTransform& t) const {
        if (pen.style() == Qt::SolidLine || pen.style() == Qt::NoPen)
            return pen;
        const qreal scale = std::sqrt(std::abs(t.determinant()));
        const qreal unit = std::max<qreal>(pen.widthF(), 1) * (pen.isCosmetic() ? 1 : scale);
        qreal period = 0;
        for (qreal dash : pen.dashPattern())
            period += dash;
        const qreal length = LengthOf(lines);
        constexpr qreal kMaxDashes = 100000;
        if (!(period * unit > 0) || !std::isfinite(length) || length / (period * unit) > kMaxDashes)
            pen.setStyle(Qt::SolidLine);
        return pen;
    }

    void mark(const QRectF& device) {
        if (std::isfinite(device.left()) && std::isfinite(device.top()) && std::isfinite(device.right()) &&
            std::isfinite(device.bottom()))
            drawn = drawn.isNull() ? device.normalized() : drawn.united(device.normalized());
    }

    void markPath(const QPainterPath& p, const QTransform& t, const QPen& pen, const QBrush& brush) {
        if (brush.style() != Qt::NoBrush)
            mark(t.map(p).boundingRect());
        if (pen.style() == Qt::NoPen)
            return;
        if (pen.isCosmetic()) { // one device pixel wide
            mark(t.map(p).boundingRect().adjusted(-0.5, -0.5, 0.5, 0.5));
            return;
        }
        QPainterPathStroker stroker(pen);
        stroker.setDashPattern(Qt::SolidLine); // dashes lie within the solid line
        mark(t.map(stroker.createStroke(p)).boundingRect());
    }

    void drawPath(const QPainterPath& p, bool fill, bool stroke) {
        if (path) {
            path->addPath(p);
            return;
        }
        const QTransform t = full();
        QPen pen = stroke ? strokePen() : QPen(Qt::NoPen);
        const QBrush brush = fill ? dc.brush : QBrush(Qt::NoBrush);
        if (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush)
            return;
        // Geometry that its transforms take beyond device coordinates draws nothing visible.
        const QRectF bounds = t.mapRect(p.controlPointRect());
        if (!WithinDevice(bounds))
            return;
        if (measuring()) {
            markPath(p, t, pen, brush);
            return;
        }
        apply();
        const QRect visible = deviceRect().toAlignedRect();
        if (visible.isEmpty())
            return;
        const auto [least, most] = StretchesOf(t);
        double reach = 0; // how far the pen reaches beyond the geometry
        if (pen.style() != Qt::NoPen)
            reach = pen.isCosmetic() ? 1
                                     : pen.widthF() * most / 2 *
                                           std::max(pen.joinStyle() == Qt::SvgMiterJoin ? dc.miterLimit : 1.0, M_SQRT2);
        const double grow = std::max(visible.width(), visible.height()) + reach + 2;
        const QRectF keep = QRectF(visible).adjusted(-grow, -grow, grow, grow);
        if (bounds.left() >= keep.left() && bounds.right() <= keep.right() && bounds.top() >= keep.top() &&
            bounds.bottom() <= keep.bottom()) {
            render(p, t, pen, brush, visible);
            return;
        }
        // Far beyond the device: what comes near it, in device pixels, flattened and cut
        // before anything measures or strokes it.
        const QList<QPolygonF> flat = FlattenNear(p, t, keep);
        if (brush.style() != Qt::NoBrush) {
            QPainterPath near;
            near.setFillRule(p.fillRule());
            for (const QPolygonF& poly : flat) {
                const QPolygonF cut = ClipPolygon(poly, keep);
                if (cut.size() > 2) {
                    near.addPolygon(cut);
                    near.closeSubpath();
                }
            }
            render(near, QTransform(), QPen(Qt::NoPen), brush, visible);
        }
        if (pen.style() != Qt::NoPen) {
            QList<QPolygonF> pieces;
            for (const QPolygonF& poly : flat)
                ClipPolyline(poly, keep, pieces);
            QPainterPath lines;
            for (const QPolygonF& piece : pieces)
                lines.addPolygon(piece);
            if (!pen.isCosmetic())
                pen.setWidthF(pen.widthF() * std::sqrt(least * most));
            render(lines, QTransform(), pen, QBrush(Qt::NoBrush), visible);
        }
    }

    // Whether a segment of the lines, stroked `half` wide each way, covers the rectangle
    // whole: every corner of it lies within the segment's band.
    static bool CoversRect(const QList<QPolygonF>& lines, const QRectF& r, double half) {
        const QPointF corners[] = {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
        for (const QPolygonF& line : lines)
            for (qsizetype i = 0; i + 1 < line.size(); ++i) {
                const QPointF a = line[i], d = line[i + 1] - a;
                const double length = std::hypot(d.x(), d.y());
                if (!(length > 0))
                    continue;
                const QPointF u = d / length;
                if (std::all_of(std::begin(corners), std::end(corners), [&](QPointF c) {
                        const QPointF v = c - a;
                        const double along = v.x() * u.x() + v.y() * u.y(), across = u.x() * v.y() - u.y() * v.x();
                        return along >= 0 && along <= length && std::abs(across) <= half;
                    }))
                    return true;
            }
        return false;
    }

    // Draws the path under `t` (apply() has set the state), each step costed first: a
    // step that does not fit the drawing's work is drawn the cheap way, or left out.
    void render(const QPainterPath& p, const QTransform& t, QPen pen, QBrush brush, const QRect& visible) {
        painter_->setTransform(t);
        const QList<QPolygonF> polygons = p.toSubpathPolygons(t);
        const double points = double(PointsOf(polygons));
        const QRectF area = t.mapRect(p.controlPointRect()) & QRectF(visible);
        const double pixels = area.isEmpty() ? 0 : area.width() * area.height();
        pen = boundedDashes(pen, polygons, t);
        const auto [least, most] = StretchesOf(t);
        // A pen wider than what shows, one of whose segments covers it all, paints all of it.
        if (pen.style() != Qt::NoPen && !pen.isCosmetic()) {
            const double half = pen.widthF() * least / 2;
            const QRectF shown(visible);
            if (half >= std::hypot(shown.width(), shown.height()) && CoversRect(polygons, shown, half)) {
                if (work_.spendCheaply(shown.width() * shown.height())) {
                    painter_->save();
                    painter_->setTransform(QTransform());
                    painter_->fillRect(shown, pen.brush());
                    painter_->restore();
                }
                pen = QPen(Qt::NoPen);
            }
        }
        if (brush.style() != Qt::NoBrush) {
            double scan = 0;
            const double cells = SmoothFillWork(polygons, visible, 1, 0, &scan);
            if (!work_.spend(cells * kSmoothCellWork + pixels + points * kSegmentWork)) {
                // Beyond the work a drawing may take smoothly: a row at a time.
                if (work_.spendCheaply(scan * kScanEdgeRowWork + pixels))
                    ScanFill(*painter_, polygons, p.fillRule(), brush, visible);
                brush = QBrush(Qt::NoBrush);
            }
        }
        if (pen.style() != Qt::NoPen && pen.isCosmetic()) {
            // A line one pixel wide: its segments and the pixels along them.
            const double diagonal = std::hypot(visible.width(), visible.height());
            double along = 0;
            for (const QPolygonF& line : polygons)
                for (qsizetype i = 0; i + 1 < line.size(); ++i)
                    along += std::min(diagonal, std::hypot(line[i + 1].x() - line[i].x(),
                                                           line[i + 1].y() - line[i].y()));
            if (!work_.spend(points * kSegmentWork + along * (slowLines() ? kLinePixelWork24 : kLinePixelWork))) {
                if (brush.style() != Qt::NoBrush) { // the fill as it was costed, then the line
                    painter_->setPen(Qt::NoPen);
                    painter_->setBrush(brush);
                    painter_->drawPath(p);
                    brush = QBrush(Qt::NoBrush);
                }
                const QRect box = t.mapRect(p.controlPointRect()).toAlignedRect().adjusted(-2, -2, 2, 2) & visible;
                if (slowLines() && !box.isEmpty() &&
                    work_.spendCheaply(double(box.width()) * box.height() * kLayerPixelWork + points * kSegmentWork +
                                       along * kLinePixelWork)) {
                    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
                    if (!layer.isNull()) {
                        layer.fill(Qt::transparent);
                        {
                            QPainter onLayer(&layer);
                            onLayer.setRenderHints(painter_->renderHints());
                            onLayer.setTransform(t * QTransform::fromTranslate(-box.x(), -box.y()));
                            onLayer.setPen(pen);
                            onLayer.drawPath(p);
                        }
                        painter_->save();
                        painter_->setTransform(QTransform());
                        painter_->drawImage(box.topLeft(), layer);
                        painter_->restore();
                    }
                } else if (!slowLines() && work_.spendCheaply(points + along)) {
                    painter_->save();
                    painter_->setRenderHint(QPainter::Antialiasing, false);
                    painter_->setPen(QPen(pen.brush(), 0));
                    painter_->setBrush(Qt::NoBrush);
                    painter_->drawPath(p);
                    painter_->restore();
                }
                pen = QPen(Qt::NoPen);
            }
        } else if (pen.style() != Qt::NoPen) {
            // A wide line is filled as its outline, two edges along each of the path's, and
            // its round joins and ends as arcs of its width.
            const double width = pen.widthF() * most;
            double scan = 0;
            const double cells = SmoothFillWork(polygons, visible, 2, width / 2, &scan);
            const bool round = pen.joinStyle() == Qt::RoundJoin || pen.capStyle() == Qt::RoundCap;
            const double joins = points * (round ? 4 + std::sqrt(std::max(width, 0.0)) : 8) * kSegmentWork;
            if (!work_.spend(cells * kSmoothCellWork + joins)) {
                // The cheap way: the outline with bevelled joins and flat ends, unsmoothed.
                QPainterPathStroker stroker(pen);
                stroker.setJoinStyle(Qt::BevelJoin);
                stroker.setCapStyle(Qt::FlatCap);
                stroker.setDashPattern(Qt::SolidLine);
                if (work_.spendCheaply(points * 8 * kSegmentWork)) {
                    const QList<QPolygonF> outline = stroker.createStroke(p).toSubpathPolygons(t);
                    double outlineScan = 0;
                    SmoothFillWork(outline, visible, 1, 0, &outlineScan);
                    if (work_.spendCheaply(outlineScan * kScanEdgeRowWork))
                        ScanFill(*painter_, outline, Qt::WindingFill, pen.brush(), visible);
                }
                pen = QPen(Qt::NoPen);
            }
        }
        painter_->setPen(pen);
        painter_->setBrush(brush);
        if (pen.style() != Qt::NoPen || brush.style() != Qt::NoBrush)
            painter_->drawPath(p);
    }

    void polygon(const QPolygonF& pts) {
        if (pts.size() < 2)
            return;
        QPainterPath p;
        p.setFillRule(dc.fillRule);
        p.addPolygon(pts);
        p.closeSubpath();
        drawPath(p, true, true);
    }

    void polyPolygon(const std::vector<QPolygonF>& polys) {
        QPainterPath p;
        p.setFillRule(dc.fillRule);
        for (const QPolygonF& poly : polys) {
            if (poly.size() < 2)
                continue;
            p.addPolygon(poly);
            p.closeSubpath();
        }
        drawPath(p, true, true);
    }

    void polyline(const QPolygonF& pts) {
        if (pts.size() < 2)
            return;
        if (path) {
            path->moveTo(pts[0]);
            for (qsizetype i = 1; i < pts.size(); ++i)
                path->lineTo(pts[i]);
            return;
        }
        QPainterPath p;
        p.addPolygon(pts);
        drawPath(p, false, true);
    }

    // Line or curve segments from the current position.
    void polyTo(const QPolygonF& pts, bool bezier) {
        QPainterPath p;
        p.moveTo(dc.position);
        if (bezier) {
            for (qsizetype i = 0; i + 2 < pts.size(); i += 3)
                p.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        } else {
            for (const QPointF& q : pts)
                p.lineTo(q);
        }
        if (!pts.isEmpty())
            dc.position = p.currentPosition();
        if (path) {
            if (path->elementCount() == 0 || path->currentPosition() != p.elementAt(0))
                path->moveTo(p.elementAt(0).x, p.elementAt(0).y);
            path->connectPath(p);
            return;
        }
        drawPath(p, false, true);
    }

    void bezier(const QPolygonF& pts) {
        if (pts.size() < 4)
            return;
        QPainterPath p;
        p.moveTo(pts[0]);
        for (qsizetype i = 1; i + 2 < pts.size(); i += 3)
            p.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        if (path) {
            path->addPath(p);
            return;
        }
        drawPath(p, false, true);
    }

    void moveTo(QPointF p) {
        dc.position = p;
        if (path)
            path->moveTo(p);
    }

    void lineTo(QPointF p) { polyTo(QPolygonF{p}, false); }

    void rectangle(QRectF r, double rx = 0, double ry = 0) {
        QPainterPath p;
        if (rx > 0 && ry > 0)
            p.addRoundedRect(r.normalized(), rx / 2, ry / 2);
        else
            p.addRect(r.normalized());
        drawPath(p, true, true);
    }

    void ellipse(QRectF r) {
        QPainterPath p;
        p.addEllipse(r.normalized());
        drawPath(p, true, true);
    }

    // Arc (0), chord (1) or pie (2) from the radial through start to the one through
    // end, counter-clockwise as Windows draws them by default.
    void arc(QRectF r, QPointF start, QPointF end, int kind) {
        r = r.normalized();
        if (r.isEmpty())
            return;
        const QPointF c = r.center();
        auto angle = [&](QPointF q) {
            return std::atan2(-(q.y() - c.y()) * r.width() / r.height(), q.x() - c.x()) * 180 / M_PI;
        };
        const double a0 = angle(start);
        double sweep = angle(end) - a0;
        if (sweep <= 0)
            sweep += 360;
        QPainterPath p;
        if (kind == 2)
            p.moveTo(c);
        else
            p.arcMoveTo(r, a0);
        p.arcTo(r, a0, sweep);
        if (kind != 0)
            p.closeSubpath();
        drawPath(p, kind != 0, true);
    }

    void intersectClip(QRectF logical) {
        QPainterPath p;
        p.addRect(logical.normalized());
        combineClip(full().map(p), false, {});
    }

    void excludeClip(QRectF logical, const QRectF& everything) {
        QPainterPath p;
        p.addRect(logical.normalized());
        combineClip(full().map(p), true, everything);
    }

    // Whether the device is a picture whose lines Qt blends pixel by pixel (kLinePixelWork24).
    bool slowLines() const {
        if (painter_->device()->devType() != QInternal::Image)
            return false;
        const QImage::Format f = static_cast<const QImage*>(painter_->device())->format();
        return f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied;
    }

    QRect deviceBox() const { return QRect(0, 0, painter_->device()->width(), painter_->device()->height()); }

    // The pixels of a clip path (device pixels) as a region, its cost charged; past the
    // drawing's work, the whole pixels of its bounds.
    QRegion regionOf(const QPainterPath& shape) {
        const QRect device = deviceBox();
        const QRectF keep = QRectF(device).adjusted(-2, -2, 2, 2);
        QList<QPolygonF> polygons;
        for (const QPolygonF& poly : FlattenNear(shape, QTransform(), keep)) {
            QPolygonF cut = ClipPolygon(poly, keep);
            if (cut.size() > 2)
                polygons << std::move(cut);
        }
        double scan = 0;
        SmoothFillWork(polygons, device, 1, 0, &scan);
        if (work_.spend(scan * kScanEdgeRowWork)) {
            QRegion region = RegionOf(polygons, shape.fillRule(), device);
            if (work_.spend(region.rectCount() * kRegionRectWork))
                return region;
        }
        return QRegion(shape.boundingRect().toAlignedRect() & device);
    }

    void setClip(ClipShape clip) {
        if (clip.region && double(clip.region->boundingRect().height()) * clip.region->rectCount() > kMaxClipSpans)
            clip.region = QRegion(clip.region->boundingRect());
        clip.id = nextClip_++;
        dc.clip = std::move(clip);
    }

    // The clip intersected with `shape` (device pixels), or with `shape` taken out of it
    // (out of `everything` when there is none). Small paths stay paths, as Qt smooths them;
    // beyond, the clip is a region of whole pixels made once for the state. Clips do not
    // count in what the records draw, so measuring skips them.
    void combineClip(const QPainterPath& shape, bool subtract, const QRectF& everything) {
        if (measuring() || !WithinDevice(shape.controlPointRect()))
            return;
        ClipShape next;
        if (!dc.clip.region) {
            if (!dc.clip.path && !subtract && shape.elementCount() <= kMaxPathClipElements) {
                next.path = shape;
                setClip(next);
                return;
            }
            QPainterPath current;
            if (dc.clip.path)
                current = *dc.clip.path;
            else if (subtract)
                current.addRect(everything);
            const double elements = double(current.elementCount()) + double(shape.elementCount());
            if (dc.clip.path || subtract) {
                if (elements <= kMaxPathClipElements && work_.spend(elements * elements * kSegmentWork)) {
                    next.path = subtract ? current.subtracted(shape) : current.intersected(shape);
                    if (next.path->elementCount() <= kMaxPathClipElements) {
                        setClip(next);
                        return;
                    }
                    current = *next.path;
                    next.path.reset();
                    next.region = regionOf(current);
                    setClip(next);
                    return;
                }
            }
        }
        const QRect device = deviceBox();
        const QRegion current = dc.clip.region ? *dc.clip.region
                                : dc.clip.path ? regionOf(*dc.clip.path)
                                : subtract     ? QRegion(everything.toAlignedRect() & device)
                                               : QRegion(device);
        const QRegion other = regionOf(shape);
        // Clips take the budget's proper part only: the cheap part is kept for what the
        // records draw.
        if (work_.spend((double(current.rectCount()) + other.rectCount()) * kRegionRectWork))
            next.region = subtract ? current.subtracted(other) : current.intersected(other);
        else // the cheap way: as its bounds
            next.region = subtract ? current : current.intersected(other.boundingRect());
        setClip(next);
    }

    void save() {
        if (saved.size() < 4096)
            saved.push_back(dc);
    }

    void restore(int n) {
        // Negative: that many states back; positive: the state of that number.
        std::size_t keep;
        if (n < 0) {
            if (static_cast<std::size_t>(-std::int64_t(n)) > saved.size())
                return;
            keep = saved.size() - static_cast<std::size_t>(-std::int64_t(n));
        } else {
            if (n == 0 || static_cast<std::size_t>(n) > saved.size())
                return;
            keep = static_cast<std::size_t>(n) - 1;
        }
        dc = saved[keep];
        saved.resize(keep);
    }

    void select(std::uint32_t index) {
        auto it = objects.find(index);
        if (it == objects.end())
            return;
        const Object& o = it->second;
        if (o.kind == Object::Pen)
            dc.pen = o.pen;
        else if (o.kind == Object::Brush)
            dc.brush = o.brush;
        else if (o.kind == Object::Font)
            dc.font = o;
    }

    void text(QPointF reference, const QString& s, const std::vector<double>& dx, std::uint32_t options, QRectF clipRect) {
        if (s.isEmpty())
            return;
        const QTransform t = full();
        // Text is drawn upright in device space whatever the signs of the mapping.
        const double unit = std::hypot(t.m21(), t.m22());
        const double unitX = std::hypot(t.m11(), t.m12());
        double em = std::abs(dc.font.fontHeight) * unit;
        if (dc.font.fontHeight > 0)
            em *= 0.8; // a cell height: take the character height out of it
        if (em < 0.5 || !std::isfinite(em) || em > kMaxFontEm)
            return;
        QFont f = dc.font.font;
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
        const double scale = em / f.pixelSize();
        QFontMetricsF fm(f);
        std::vector<double> advances;
        double total = 0;
        for (qsizetype i = 0; i < s.size(); ++i) {
            double a = i < static_cast<qsizetype>(dx.size()) ? dx[static_cast<std::size_t>(i)] * unitX : fm.horizontalAdvance(s[i]) * scale;
            advances.push_back(a);
            total += a;
        }
        QPointF origin = t.map(reference);
        const std::uint32_t align = dc.textAlign;
        double x = 0, y = 0;
        if ((align & 6) == 6)
            x = -total / 2;
        else if (align & 2)
            x = -total;
        if ((align & 24) == 24)
            y = 0; // baseline
        else if (align & 8)
            y = -fm.descent() * scale;
        else
            y = fm.ascent() * scale;
        if (measuring()) {
            // The character cells from the reference, turned by the escapement.
            QTransform cells;
            cells.translate(origin.x(), origin.y());
            cells.rotate(-dc.font.escapement / 10.0);
            mark(cells.mapRect(QRectF(x, y - fm.ascent() * scale, total, (fm.ascent() + fm.descent()) * scale)));
            if ((options & 2) && !clipRect.isEmpty())
                mark(t.mapRect(clipRect.normalized()));
            return;
        }
        apply();
        painter_->setTransform(QTransform());
        if (options & 4) { // ETO_CLIPPED
            QPainterPath c;
            c.addRect(clipRect.normalized());
            painter_->setClipPath(t.map(c), Qt::IntersectClip);
            appliedClip_ = ~std::uint64_t(0); // not the state's clip any more
        }
        if ((options & 2) && !clipRect.isEmpty()) // ETO_OPAQUE
            painter_->fillPath(t.map([&] { QPainterPath c; c.addRect(clipRect.normalized()); return c; }()), dc.bkColor);
        painter_->translate(origin);
        painter_->rotate(-dc.font.escapement / 10.0);
        painter_->scale(scale, scale);
        painter_->setFont(f);
        painter_->setPen(dc.textColor);
        // A glyph costs the pixels of its em square (no more than what shows) and its
        // outline; one that does not fit the drawing's work is left out.
        const QRectF shown = deviceRect();
        const double glyphPixels = std::min(em * em, shown.isEmpty() ? 0.0 : shown.width() * shown.height());
        const double glyphWork = em <= kCachedGlyphEm ? glyphPixels * kGlyphPixelWork + 4 * kSegmentWork
                                                      : glyphPixels * kOutlineGlyphPixelWork + kOutlineGlyphWork;
        double pos = x;
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (work_.spend(glyphWork))
                painter_->drawText(QPointF(pos / scale, y / scale), QString(s[i]));
            pos += advances[static_cast<std::size_t>(i)];
        }
    }

    // Draws the part `source` of the bitmap (its pixels, the top row 0) into `dest`.
    void image(const Dib& dib, QRectF dest, QRectF source, std::uint32_t rop) {
        if (dest.width() == 0 || dest.height() == 0)
            return;
        if (measuring()) {
            mark(full().mapRect(dest.normalized()));
            return;
        }
        apply();
        switch (rop) {
        case 0x008800C6: painter_->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
        case 0x00EE0086: painter_->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
        case 0x00660046: painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
        default: break;
        }
        // Mirrored destinations (negative extents) flip the picture.
        QTransform toDevice = full();
        if (dest.width() < 0 || dest.height() < 0) {
            QTransform flip;
            flip.translate(dest.x(), dest.y());
            flip.scale(dest.width() < 0 ? -1 : 1, dest.height() < 0 ? -1 : 1);
            flip.translate(-dest.x(), -dest.y());
            dest = QRectF(dest.x(), dest.y(), std::abs(dest.width()), std::abs(dest.height()));
            toDevice = flip * toDevice;
            painter_->setTransform(toDevice);
        }
        const auto shown = ShownPart(dib, dest, source, toDevice);
        if (!shown)
            return;
        const auto& [part, size, into] = *shown;
        // The area the record takes on the device, whatever the bitmap's own size: on
        // every device the same share of the picture.
        const double area = std::min(std::abs(toDevice.determinant()) * into.width() * into.height(), deviceArea());
        if (!(area <= kMaxBitmapPicturesADraw * pictureArea_ - bitmapArea_) || !work_.spendCheaply(area))
            return;
        bitmapArea_ += area;
        QImage img;
        try {
            img = ReadBmpPart(dib.file, part, size);
        } catch (const Exception&) {
            return;
        }
        if (!img.isNull())
            painter_->drawImage(into, img);
    }

    // The whole pixels of the bitmap that show of `source` drawn into `dest` (the part of
    // the bitmap inside both the source and what the device shows of dest), the size they
    // are drawn at on the device (no larger than themselves) and the rectangle of dest
    // they take. Out-of-range sources are cut as the painter cuts them.
    struct Shown {
        QRect part;
        QSize size;
        QRectF into;
    };
    std::optional<Shown> ShownPart(const Dib& dib, const QRectF& dest, QRectF source, const QTransform& toDevice) const {
        const double bw = dib.info.Width, bh = dib.info.Height;
        if (source.width() <= 0)
            source.setWidth(bw - source.x());
        if (source.height() <= 0)
            source.setHeight(bh - source.y());
        QRectF cut = source & QRectF(0, 0, bw, bh);
        if (cut.isEmpty())
            return std::nullopt;
        // Of dest: what the device shows, when the transform keeps the axes.
        auto destOf = [&](const QRectF& s) {
            return QRectF(dest.x() + (s.x() - source.x()) * dest.width() / source.width(),
                          dest.y() + (s.y() - source.y()) * dest.height() / source.height(),
                          s.width() * dest.width() / source.width(), s.height() * dest.height() / source.height());
        };
        if (toDevice.type() <= QTransform::TxScale && toDevice.isInvertible()) {
            const QRectF visible = toDevice.inverted().mapRect(deviceRect()) & destOf(cut);
            if (visible.isEmpty())
                return std::nullopt;
            cut = QRectF(source.x() + (visible.x() - dest.x()) * source.width() / dest.width(),
                         source.y() + (visible.y() - dest.y()) * source.height() / dest.height(),
                         visible.width() * source.width() / dest.width(), visible.height() * source.height() / dest.height()) &
                  cut;
        }
        const QRect part(QPoint(static_cast<int>(std::floor(cut.left())), static_cast<int>(std::floor(cut.top()))),
                         QPoint(static_cast<int>(std::ceil(cut.right())) - 1, static_cast<int>(std::ceil(cut.bottom())) - 1));
        if (part.isEmpty())
            return std::nullopt;
        // Device pixels a bitmap pixel takes each way.
        const double perX = std::hypot(toDevice.m11(), toDevice.m12()) * dest.width() / source.width();
        const double perY = std::hypot(toDevice.m21(), toDevice.m22()) * dest.height() / source.height();
        auto drawn = [](int pixels, double per) {
            const double d = std::ceil(pixels * per);
            return !(d < pixels) ? pixels : std::max(1, static_cast<int>(d));
        };
        return Shown{part, QSize(drawn(part.width(), perX), drawn(part.height(), perY)), destOf(QRectF(part))};
    }
    void fillRect(QRectF r, const QBrush& b) {
        if (measuring()) {
            mark(full().mapRect(r.normalized()));
            return;
        }
        apply();
        painter_->fillRect(r.normalized(), b);
    }

    void endPath() {
        if (path)
            lastPath = *path;
        path.reset();
    }

    void pathOp(bool fill, bool stroke) {
        QPainterPath p = lastPath;
        p.setFillRule(dc.fillRule);
        lastPath = QPainterPath();
        drawPath(p, fill, stroke);
    }

    void clipToPath() {
        const QPainterPath p = lastPath;
        lastPath = QPainterPath();
        const QTransform t = full();
        if (WithinDevice(t.mapRect(p.controlPointRect())))
            combineClip(t.map(p), false, {});
    }

    QPainter* painter_;
    QTransform base_;
    double devicePerMm_;
    double pictureArea_ = 1; // device pixels the whole picture takes where it shows
    double bitmapArea_ = 0;  // device pixels this drawing's bitmap records took so far
    DrawingWork work_;
    bool stopped_ = false;
    int recordsUnasked_ = 0;
    double workAsked_ = 0;
    std::uint64_t nextClip_ = 1;     // the id of the next clip made
    std::uint64_t appliedClip_ = ~std::uint64_t(0); // the id of the clip the painter has

    // The device's pixels, or as many of them as the clip lets through.
    QRectF deviceRect() const {
        QRectF device(QPointF(0, 0), QSizeF(painter_->device()->width(), painter_->device()->height()));
        if (dc.clip.any())
            device &= dc.clip.bounds();
        return device;
    }
    double deviceArea() const {
        const QRectF d = deviceRect();
        return d.isEmpty() ? 0 : d.width() * d.height();
    }
    // The drawing shows the picture in `target` (device pixels).
    void drawsInto(const QRectF& target) {
        if (!painter_)
            return;
        const QRectF shown = target.normalized() & QRectF(QPointF(0, 0), QSizeF(painter_->device()->width(), painter_->device()->height()));
        pictureArea_ = std::max(1.0, shown.isEmpty() ? 0.0 : shown.width() * shown.height());
        work_.setPictureArea(pictureArea_);
    }

private:
    void stock() {
        auto brush = [&](std::uint32_t i, QBrush b) { objects[0x80000000u + i] = Object{Object::Brush, {}, b, {}, 0, 0}; };
        auto pen = [&](std::uint32_t i, QPen p) { objects[0x80000000u + i] = Object{Object::Pen, p, {}, {}, 0, 0}; };
        brush(0, QBrush(Qt::white));
        brush(1, QBrush(QColor(192, 192, 192)));
        brush(2, QBrush(QColor(128, 128, 128)));
        brush(3, QBrush(QColor(64, 64, 64)));
        brush(4, QBrush(Qt::black));
        brush(5, QBrush(Qt::NoBrush));
        pen(6, QPen(Qt::white, 0));
        pen(7, QPen(Qt::black, 0));
        pen(8, QPen(Qt::NoPen));
        for (std::uint32_t i = 10; i <= 17; ++i) {
            Object f;
            f.kind = Object::Font;
            f.fontHeight = -12;
            objects[0x80000000u + i] = f;
        }
    }
};

QPen MakePen(std::uint32_t style, double width, QColor colour, bool geometric) {
    if ((style & 0xF) == 5)
        return QPen(Qt::NoPen);
    QPen pen(colour, width);
    switch (style & 0xF) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
    }
    if (geometric || width > 1) {
        switch (style & 0xF00) {
        case 0x100: pen.setCapStyle(Qt::SquareCap); break;
        case 0x200: pen.setCapStyle(Qt::FlatCap); break;
        default: pen.setCapStyle(Qt::RoundCap); break;
        }
        switch (style & 0xF000) {
        case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
        case 0x2000: pen.setJoinStyle(Qt::SvgMiterJoin); break; // bevelled beyond the limit
        default: pen.setJoinStyle(Qt::RoundJoin); break;
        }
    }
    return pen;
}

QBrush MakeBrush(std::uint32_t style, QColor colour, std::uint32_t hatch) {
    switch (style) {
    case 1: return QBrush(Qt::NoBrush);
    case 2: {
        static constexpr Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                     Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(colour, hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
    }
    case 0: return QBrush(colour);
    default: return QBrush(QColor(128, 128, 128)); // pattern brushes: their mean colour is unknown
    }
}

QFont MakeFont(const QString& face, int weight, bool italic, bool underline, bool strikeOut) {
    QFont f(face.isEmpty() ? QStringLiteral("Sans Serif") : face);
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight == 0 ? 400 : weight, 100, 900)));
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    return f;
}

QString Utf16At(Bytes b, qsizetype at, qsizetype chars) {
    QString s;
    for (qsizetype i = 0; i < chars && b.has(at + i * 2, 2); ++i)
        s += QChar(b.u16(at + i * 2));
    return s;
}

// The EMF header's values the player and the size need.
struct EmfHeader {
    QRect bounds;
    QRect frame; // hundredths of a millimetre
    QSize device, millimetres;
    std::uint32_t bytes = 0;
};

bool EmfSignatureAt(Bytes b) {
    return b.size >= 88 && b.u32(0) == 1 && b.u32(40) == EmfSignature;
}

std::optional<EmfHeader> ReadEmfHeader(Bytes b) {
    if (!EmfSignatureAt(b))
        return std::nullopt;
    const std::uint32_t headerSize = b.u32(4);
    if (headerSize < 88 || headerSize > static_cast<std::uint64_t>(b.size))
        return std::nullopt;
    EmfHeader h;
    h.bounds = QRect(QPoint(b.s32(8), b.s32(12)), QPoint(b.s32(16), b.s32(20)));
    h.frame = QRect(QPoint(b.s32(24), b.s32(28)), QPoint(b.s32(32), b.s32(36)));
    h.bytes = b.u32(48);
    h.device = QSize(b.s32(72), b.s32(76));
    h.millimetres = QSize(b.s32(80), b.s32(84));
    if (h.device.width() <= 0 || h.device.height() <= 0 || h.millimetres.width() <= 0 || h.millimetres.height() <= 0)
        return std::nullopt;
    return h;
}

struct WmfHeader {
    qsizetype start = 0;    // the standard header's offset (22 after a placeable header)
    QRect box;              // placeable header's bounding box, logical units
    int unitsPerInch = 0;   // placeable header's units per inch; 0 without one
};

std::optional<WmfHeader> ReadWmfHeader(Bytes b) {
    WmfHeader h;
    if (b.u32(0) == PlaceableKey) {
        if (b.size < 22 + 18)
            return std::nullopt;
        h.start = 22;
        h.box = QRect(QPoint(b.s16(6), b.s16(8)), QPoint(b.s16(10), b.s16(12)));
        h.unitsPerInch = b.u16(14);
    }
    const qsizetype s = h.start;
    if (!b.has(s, 18))
        return std::nullopt;
    const std::uint16_t type = b.u16(s), headerWords = b.u16(s + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return std::nullopt;
    return h;
}

// The window a WMF without a placeable header sets for itself: the first SetWindowOrg
// and SetWindowExt records.
QRectF WmfWindow(Bytes b, qsizetype start) {
    QPointF org;
    QSizeF ext;
    qsizetype at = start + 18;
    for (int guard = 0; b.has(at, 6) && guard < 1000000; ++guard) {
        const std::uint32_t words = b.u32(at);
        const std::uint16_t fn = b.u16(at + 4);
        if (words < 3 || fn == 0)
            break;
        if (fn == 0x020B && org.isNull())
            org = QPointF(b.s16(at + 8), b.s16(at + 6));
        if (fn == 0x020C && ext.isEmpty()) {
            ext = QSizeF(b.s16(at + 8), b.s16(at + 6));
            break;
        }
        if (static_cast<std::uint64_t>(words) * 2 > static_cast<std::uint64_t>(b.size - at))
            break;
        at += static_cast<qsizetype>(words) * 2;
    }
    return QRectF(org, ext);
}

// The window a WMF is shown through: its placeable box, or without one the window its
// records set first.
QRectF WmfStartWindow(Bytes b, const WmfHeader& w) {
    return w.start ? QRectF(QPointF(w.box.left(), w.box.top()), QPointF(w.box.right(), w.box.bottom())) : WmfWindow(b, 0);
}

QPolygonF Points32(Bytes r, qsizetype at, std::uint32_t count) {
    QPolygonF pts;
    if (!r.has(at, qsizetype(count) * 8))
        return pts;
    pts.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        pts << QPointF(r.s32(at + i * 8), r.s32(at + i * 8 + 4));
    return pts;
}

QPolygonF Points16(Bytes r, qsizetype at, std::uint32_t count) {
    QPolygonF pts;
    if (!r.has(at, qsizetype(count) * 4))
        return pts;
    pts.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        pts << QPointF(r.s16(at + i * 4), r.s16(at + i * 4 + 2));
    return pts;
}

QRectF Rect32(Bytes r, qsizetype at) {
    return QRectF(QPointF(r.s32(at), r.s32(at + 4)), QPointF(r.s32(at + 8), r.s32(at + 12)));
}

void PlayEmf(Player& pl, Bytes b, const QRectF& everything) {
    qsizetype at = 0;
    while (b.has(at, 8)) {
        const std::uint32_t type = b.u32(at);
        const std::uint32_t size = b.u32(at + 4);
        if (size < 8 || size % 4 != 0 || size > static_cast<std::uint64_t>(b.size - at))
            break;
        const Bytes r = b.sub(at, size);
        at += size;
        if (pl.stopping())
            return;
        switch (type) {
        case 14: return; // EOF
        case 2:  // POLYBEZIER
        case 3:  // POLYGON
        case 4:  // POLYLINE
        case 5:  // POLYBEZIERTO
        case 6:  // POLYLINETO
        case 85: // ...16
        case 86:
        case 87:
        case 88:
        case 89: {
            const bool small = type >= 85;
            const std::uint32_t count = r.u32(24);
            const QPolygonF pts = small ? Points16(r, 28, count) : Points32(r, 28, count);
            switch (small ? type - 83 : type) {
            case 2: pl.bezier(pts); break;
            case 3: pl.polygon(pts); break;
            case 4: pl.polyline(pts); break;
            case 5: pl.polyTo(pts, true); break;
            case 6: pl.polyTo(pts, false); break;
            }
            break;
        }
        case 7:  // POLYPOLYLINE
        case 8:  // POLYPOLYGON
        case 90:
        case 91: {
            const bool small = type >= 90;
            const std::uint32_t polys = r.u32(24), total = r.u32(28);
            if (!r.has(32, qsizetype(polys) * 4))
                break;
            const qsizetype pointsAt = 32 + qsizetype(polys) * 4;
            const QPolygonF all = small ? Points16(r, pointsAt, total) : Points32(r, pointsAt, total);
            if (all.size() != static_cast<qsizetype>(total))
                break;
            std::vector<QPolygonF> list;
            qsizetype used = 0;
            for (std::uint32_t i = 0; i < polys; ++i) {
                const std::uint32_t n = r.u32(32 + i * 4);
                if (n > static_cast<std::uint64_t>(all.size() - used))
                    break;
                list.push_back(all.mid(used, n));
                used += n;
            }
            if (type == 8 || type == 91)
                pl.polyPolygon(list);
            else
                for (const QPolygonF& p : list)
                    pl.polyline(p);
            break;
        }
        case 9: pl.dc.windowExt = QSizeF(r.s32(8), r.s32(12)); break;
        case 10: pl.dc.windowOrg = QPointF(r.s32(8), r.s32(12)); break;
        case 11: pl.dc.viewportExt = QSizeF(r.s32(8), r.s32(12)); break;
        case 12: pl.dc.viewportOrg = QPointF(r.s32(8), r.s32(12)); break;
        case 17: pl.dc.mapMode = r.s32(8); break;
        case 18: pl.dc.opaqueBk = r.u32(8) == 2; break;
        case 19: pl.dc.fillRule = r.u32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case 22: pl.dc.textAlign = r.u32(8); break;
        case 24: pl.dc.textColor = ColorRef(r.u32(8)); break;
        case 25: pl.dc.bkColor = ColorRef(r.u32(8)); break;
        case 27: pl.moveTo(QPointF(r.s32(8), r.s32(12))); break;
        case 29: pl.excludeClip(Rect32(r, 8), everything); break;
        case 30: pl.intersectClip(Rect32(r, 8)); break;
        case 33: pl.save(); break;
        case 34: pl.restore(r.s32(8)); break;
        case 35: // SETWORLDTRANSFORM
            pl.dc.world = QTransform(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
            break;
        case 36: { // MODIFYWORLDTRANSFORM
            const QTransform x(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
            switch (r.u32(32)) {
            case 1: pl.dc.world = QTransform(); break;
            case 2: pl.dc.world = x * pl.dc.world; break;
            case 3: pl.dc.world = pl.dc.world * x; break;
            case 4: pl.dc.world = x; break;
            }
            break;
        }
        case 37: pl.select(r.u32(8)); break;
        case 38: { // CREATEPEN: index, style, width (x, y), colour
            Object o;
            o.kind = Object::Pen;
            o.pen = MakePen(r.u32(12), r.s32(16), ColorRef(r.u32(24)), false);
            pl.objects[r.u32(8)] = o;
            break;
        }
        case 39: { // CREATEBRUSHINDIRECT
            Object o;
            o.kind = Object::Brush;
            o.brush = MakeBrush(r.u32(12), ColorRef(r.u32(16)), r.u32(20));
            pl.objects[r.u32(8)] = o;
            break;
        }
        case 95: { // EXTCREATEPEN: index, offBmi, cbBmi, offBits, cbBits, style, width, brush style, colour
            Object o;
            o.kind = Object::Pen;
            const std::uint32_t style = r.u32(28);
            o.pen = r.u32(36) == 1 ? QPen(Qt::NoPen) : MakePen(style, r.u32(32), ColorRef(r.u32(40)), style & 0x10000);
            pl.objects[r.u32(8)] = o;
            break;
        }
        case 40: pl.objects.erase(r.u32(8)); break;
        case 82: { // EXTCREATEFONTINDIRECTW: index, LOGFONTW
            Object o;
            o.kind = Object::Font;
            o.fontHeight = r.s32(12);
            o.escapement = r.s32(20);
            o.font = MakeFont(Utf16At(r, 40, 32).section(QChar(0), 0, 0), r.s32(28), r.u32(32) & 0xFF,
                              (r.u32(32) >> 8) & 0xFF, (r.u32(32) >> 16) & 0xFF);
            pl.objects[r.u32(8)] = o;
            break;
        }
        case 42: pl.ellipse(Rect32(r, 8)); break;
        case 43: pl.rectangle(Rect32(r, 8)); break;
        case 44: pl.rectangle(Rect32(r, 8), r.s32(24), r.s32(28)); break;
        case 45:
        case 46:
        case 47:
            pl.arc(Rect32(r, 8), QPointF(r.s32(24), r.s32(28)), QPointF(r.s32(32), r.s32(36)), type - 45);
            break;
        case 54: pl.lineTo(QPointF(r.s32(8), r.s32(12))); break;
        case 58: pl.dc.miterLimit = std::clamp(static_cast<double>(r.f32(8)), 1.0, 100.0); break;
        case 59: pl.path.emplace(); pl.path->setFillRule(pl.dc.fillRule); break;
        case 60: pl.endPath(); break;
        case 61: if (pl.path) pl.path->closeSubpath(); break;
        case 62: pl.pathOp(true, false); break;
        case 63: pl.pathOp(true, true); break;
        case 64: pl.pathOp(false, true); break;
        case 67: pl.clipToPath(); break;
        case 68: pl.path.reset(); pl.lastPath = QPainterPath(); break;
        case 83:
        case 84: { // EXTTEXTOUTA / W: bounds, graphics mode, scales, then the EMRTEXT
            const QPointF ref(r.s32(36), r.s32(40));
            const std::uint32_t chars = std::min<std::uint32_t>(r.u32(44), 100000);
            const std::uint32_t offString = r.u32(48), options = r.u32(52);
            const QRectF rect = Rect32(r, 56);
            const std::uint32_t offDx = r.u32(72);
            QString s;
            if (type == 84)
                s = Utf16At(r, offString, chars);
            else if (r.has(offString, chars))
                s = QString::fromLatin1(reinterpret_cast<const char*>(r.p + offString), chars);
            std::vector<double> dx;
            if (offDx != 0 && r.has(offDx, qsizetype(chars) * 4))
                for (std::uint32_t i = 0; i < chars; ++i)
                    dx.push_back(r.s32(offDx + i * 4));
            pl.text(ref, s, dx, options, rect);
            break;
        }
        case 76:
        case 77: { // BITBLT / STRETCHBLT
            const QRectF dest(r.s32(24), r.s32(28), r.s32(32), r.s32(36));
            const std::uint32_t rop = r.u32(40);
            const std::uint32_t offBmi = r.u32(84), cbBmi = r.u32(88), offBits = r.u32(92), cbBits = r.u32(96);
            if (cbBmi == 0) {
                // No source: a pattern fill with the brush (PATCOPY) or black/white.
                if (rop == 0x00F00021)
                    pl.fillRect(dest, pl.dc.brush);
                else if (rop == 0x00000042)
                    pl.fillRect(dest, Qt::black);
                else if (rop == 0x00FF0062)
                    pl.fillRect(dest, Qt::white);
                break;
            }
            const auto bitmap = DibOf(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits));
            if (!bitmap)
                break;
            QRectF src(r.s32(44), r.s32(48), dest.width(), dest.height());
            if (type == 77)
                src.setSize(QSizeF(r.s32(100), r.s32(104)));
            pl.image(*bitmap, dest, src, rop);
            break;
        }
        case 81: { // STRETCHDIBITS
            const QRectF dest(r.s32(8 + 16), r.s32(28), r.s32(72), r.s32(76));
            const std::uint32_t offBmi = r.u32(48), cbBmi = r.u32(52), offBits = r.u32(56), cbBits = r.u32(60);
            const auto bitmap = DibOf(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits));
            if (!bitmap)
                break;
            // The source's y counts from the bottom row of a bottom-up bitmap.
            const double sx = r.s32(32), sy = r.s32(36), sw = r.s32(40), sh = r.s32(44);
            const bool topDown = r.s32(offBmi + 8) < 0;
            pl.image(*bitmap, dest, QRectF(sx, topDown ? sy : bitmap->info.Height - sy - sh, sw, sh), r.u32(68));
            break;
        }
        default: break;
        }
    }
}

void PlayWmf(Player& pl, Bytes b, qsizetype start, const QRectF& everything) {
    pl.wmf = true;
    // A new object takes the lowest free entry of the table (65,535 entries): the entries
    // freed below those ever taken are kept in order, so that a full table is not
    // searched at each creation.
    std::vector<bool> used;
    std::set<std::uint16_t> freed;
    auto create = [&](const Object& o) {
        std::size_t i;
        if (!freed.empty()) {
            i = *freed.begin();
            freed.erase(freed.begin());
        } else if (used.size() < 65535) {
            i = used.size();
            used.push_back(false);
        } else {
            return;
        }
        used[i] = true;
        pl.objects[static_cast<std::uint32_t>(i)] = o;
    };
    auto point = [&](const Bytes& r, qsizetype at) { return QPointF(r.s16(at + 2), r.s16(at)); }; // y first
    auto rect = [&](const Bytes& r, qsizetype at) { // bottom, right, top, left
        return QRectF(QPointF(r.s16(at + 6), r.s16(at + 4)), QPointF(r.s16(at + 2), r.s16(at)));
    };
    qsizetype at = start + 18;
    while (b.has(at, 6)) {
        const std::uint64_t bytes = std::uint64_t(b.u32(at)) * 2;
        const std::uint16_t fn = b.u16(at + 4);
        if (bytes < 6 || bytes > static_cast<std::uint64_t>(b.size - at))
            break;
        const Bytes r = b.sub(at, static_cast<qsizetype>(bytes));
        at += static_cast<qsizetype>(bytes);
        if (pl.stopping())
            return;
        const qsizetype p = 6; // parameters
        switch (fn) {
        case 0x0000: return;
        case 0x0626: // ESCAPE: only SETMITERLIMIT, the WMF's form of the EMF record
            if (r.u16(p) == 23 && r.u16(p + 2) >= 4)
                pl.dc.miterLimit = std::clamp<double>(r.s32(p + 4), 1.0, 100.0);
            break;
        case 0x0103: pl.dc.mapMode = r.s16(p); break;
        case 0x0102: pl.dc.opaqueBk = r.u16(p) == 2; break;
        case 0x0106: pl.dc.fillRule = r.u16(p) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case 0x012E: pl.dc.textAlign = r.u16(p); break;
        case 0x0209: pl.dc.textColor = ColorRef(r.u32(p)); break;
        case 0x0201: pl.dc.bkColor = ColorRef(r.u32(p)); break;
        case 0x020B: pl.dc.windowOrg = point(r, p); break;
        case 0x020C: pl.dc.windowExt = QSizeF(r.s16(p + 2), r.s16(p)); break;
        case 0x0214: pl.moveTo(point(r, p)); break;
        case 0x0213: pl.lineTo(point(r, p)); break;
        case 0x0324:
        case 0x0325: {
            const std::uint16_t n = r.u16(p);
            const QPolygonF pts = [&] {
                QPolygonF q;
                if (!r.has(p + 2, qsizetype(n) * 4))
                    return q;
                for (int i = 0; i < n; ++i)
                    q << QPointF(r.s16(p + 2 + i * 4), r.s16(p + 4 + i * 4));
                return q;
            }();
            if (fn == 0x0324)
                pl.polygon(pts);
            else
                pl.polyline(pts);
            break;
        }
        case 0x0538: { // POLYPOLYGON
            const std::uint16_t polys = r.u16(p);
            qsizetype q = p + 2 + qsizetype(polys) * 2;
            std::vector<QPolygonF> list;
            for (int i = 0; i < polys; ++i) {
                const std::uint16_t n = r.u16(p + 2 + i * 2);
                if (!r.has(q, qsizetype(n) * 4))
                    break;
                QPolygonF poly;
                for (int k = 0; k < n; ++k)
                    poly << QPointF(r.s16(q + k * 4), r.s16(q + k * 4 + 2));
                q += qsizetype(n) * 4;
                list.push_back(poly);
            }
            pl.polyPolygon(list);
            break;
        }
        case 0x041B: pl.rectangle(rect(r, p)); break;
        case 0x0418: pl.ellipse(rect(r, p)); break;
        case 0x061C: pl.rectangle(rect(r, p + 4), r.s16(p + 2), r.s16(p)); break;
        case 0x0817:
        case 0x0830:
        case 0x081A: // ARC, CHORD, PIE: end point, start point, rectangle (all reversed)
            pl.arc(rect(r, p + 8), point(r, p + 4), point(r, p), fn == 0x0817 ? 0 : fn == 0x0830 ? 1 : 2);
            break;
        case 0x012D: pl.select(r.u16(p)); break;
        case 0x01F0: {
            const std::uint16_t i = r.u16(p);
            pl.objects.erase(i);
            if (i < used.size() && used[i]) {
                used[i] = false;
                freed.insert(i);
            }
            break;
        }
        case 0x02FA: { // CREATEPENINDIRECT: style, width (x, y), colour
            Object o;
            o.kind = Object::Pen;
            o.pen = MakePen(r.u16(p), r.s16(p + 2), ColorRef(r.u32(p + 6)), false);
            create(o);
            break;
        }
        case 0x02FC: {
            Object o;
            o.kind = Object::Brush;
            o.brush = MakeBrush(r.u16(p), ColorRef(r.u32(p + 2)), r.u16(p + 6));
            create(o);
            break;
        }
        case 0x02FB: { // CREATEFONTINDIRECT: LOGFONT with 16-bit fields, face in ANSI
            Object o;
            o.kind = Object::Font;
            o.fontHeight = r.s16(p);
            o.escapement = r.s16(p + 4);
            QByteArray face;
            for (qsizetype i = p + 18; r.has(i, 1) && i < p + 18 + 32 && r.p[i]; ++i)
                face += static_cast<char>(r.p[i]);
            o.font = MakeFont(QString::fromLatin1(face), r.s16(p + 8), r.p && r.has(p + 10, 1) && r.p[p + 10],
                              r.has(p + 11, 1) && r.p[p + 11], r.has(p + 12, 1) && r.p[p + 12]);
            create(o);
            break;
        }
        case 0x00F7: // CREATEPALETTE
        case 0x01F9: // CREATEPATTERNBRUSH
        case 0x0142: // DIBCREATEPATTERNBRUSH
        case 0x06FF: // CREATEREGION
            create(fn == 0x0142 || fn == 0x01F9 ? Object{Object::Brush, {}, QBrush(QColor(128, 128, 128)), {}, 0, 0}
                                                : Object{Object::Other, {}, {}, {}, 0, 0});
            break;
        case 0x001E: pl.save(); break;
        case 0x0127: pl.restore(r.s16(p)); break;
        case 0x0416: pl.intersectClip(rect(r, p)); break;
        case 0x0415: pl.excludeClip(rect(r, p), everything); break;
        case 0x0521: { // TEXTOUT: length, string (padded to words), y, x
            const std::uint16_t n = r.u16(p);
            const qsizetype strAt = p + 2, after = strAt + ((n + 1) & ~1);
            if (!r.has(strAt, n))
                break;
            const QString s = QString::fromLatin1(reinterpret_cast<const char*>(r.p + strAt), n);
            pl.text(QPointF(r.s16(after + 2), r.s16(after)), s, {}, 0, {});
            break;
        }
        case 0x0A32: { // EXTTEXTOUT: y, x, length, options, [rectangle], string, [dx]
            const QPointF ref(r.s16(p + 2), r.s16(p));
            const std::uint16_t n = r.u16(p + 4), options = r.u16(p + 6);
            qsizetype q = p + 8;
            QRectF clip;
            if (options & 6) {
                clip = QRectF(QPointF(r.s16(q), r.s16(q + 2)), QPointF(r.s16(q + 4), r.s16(q + 6)));
                q += 8;
            }
            if (!r.has(q, n))
                break;
            const QString s = QString::fromLatin1(reinterpret_cast<const char*>(r.p + q), n);
            q += (n + 1) & ~1;
            std::vector<double> dx;
            if (r.has(q, qsizetype(n) * 2))
                for (int i = 0; i < n; ++i)
                    dx.push_back(r.s16(q + i * 2));
            pl.text(ref, s, dx, options, clip);
            break;
        }
        case 0x0F43: { // STRETCHDIB: rop, usage, src h, src w, src y, src x, dst h, dst w, dst y, dst x, DIB
            const std::uint32_t rop = r.u32(p);
            const QRectF src(r.s16(p + 12), r.s16(p + 10), r.s16(p + 8), r.s16(p + 6));
            const QRectF dest(r.s16(p + 20), r.s16(p + 18), r.s16(p + 16), r.s16(p + 14));
            const Bytes dib = r.sub(p + 22, r.size - (p + 22));
            const std::uint32_t headerSize = dib.u32(0);
            if (headerSize == 0 || headerSize > static_cast<std::uint64_t>(dib.size))
                break;
            const auto bitmap = DibOf(dib, Bytes{});
            if (!bitmap)
                break;
            const bool topDown = dib.s32(8) < 0;
            pl.image(*bitmap, dest, QRectF(src.x(), topDown ? src.y() : bitmap->info.Height - src.y() - src.height(), src.width(), src.height()), rop);
            break;
        }
        case 0x0B41:
        case 0x0940: { // DIBSTRETCHBLT / DIBBITBLT
            const std::uint32_t rop = r.u32(p);
            const bool stretch = fn == 0x0B41;
            const qsizetype q = p + 4;
            QRectF src, dest;
            qsizetype dibAt;
            if (stretch) {
                src = QRectF(r.s16(q + 6), r.s16(q + 4), r.s16(q + 2), r.s16(q));
                dest = QRectF(r.s16(q + 14), r.s16(q + 12), r.s16(q + 10), r.s16(q + 8));
                dibAt = q + 16;
            } else {
                src = QRectF(r.s16(q + 2), r.s16(q), 0, 0);
                dest = QRectF(r.s16(q + 10), r.s16(q + 8), r.s16(q + 6), r.s16(q + 4));
                src.setSize(dest.size());
                dibAt = q + 12;
            }
            const Bytes dib = r.sub(dibAt, r.size - dibAt);
            if (dib.size == 0) {
                if (rop == 0x00F00021)
                    pl.fillRect(dest, pl.dc.brush);
                break;
            }
            const auto bitmap = DibOf(dib, Bytes{});
            if (!bitmap)
                break;
            const bool topDown = dib.s32(8) < 0;
            pl.image(*bitmap, dest, QRectF(src.x(), topDown ? src.y() : bitmap->info.Height - src.y() - src.height(), src.width(), src.height()), rop);
            break;
        }
        default: break;
        }
    }
}

// The transform that stretches `from` onto `to`.
QTransform Stretch(const QRectF& from, const QRectF& to) {
    QTransform t;
    t.translate(to.x(), to.y());
    t.scale(to.width() / from.width(), to.height() / from.height());
    t.translate(-from.x(), -from.y());
    return t;
}

// Plays a WMF with its placeable box (or the window its records set first) on
// `viewport`, then `base`; the picture shows in `shown` on the painter's device. Without
// a painter nothing is drawn; the result is then the rectangle the records draw, in the
// viewport's coordinates (empty when they draw nothing or the window is empty).
QRectF PlayWmfOnto(QPainter* painter, Bytes b, const WmfHeader& w, const QRectF& viewport, const QTransform& base,
                   const QRectF& shown = {}) {
    const QRectF window = WmfStartWindow(b, w);
    if (window.width() == 0 || window.height() == 0)
        return {};
    Player player(painter, base, 96 / 25.4);
    player.dc.mapMode = 8;
    player.dc.windowOrg = window.topLeft();
    player.dc.windowExt = window.size();
    player.dc.viewportOrg = viewport.topLeft();
    player.dc.viewportExt = viewport.size();
    player.drawsInto(shown);
    PlayWmf(player, b, w.start, viewport);
    return player.drawn;
}

} // namespace

TMetafileStop::TMetafileStop(std::function<bool()> stop) : stop_(std::move(stop)), outer_(innermostStop) {
    innermostStop = this;
}

TMetafileStop::~TMetafileStop() { innermostStop = outer_; }

bool TMetafileStop::Requested() {
    if (!innermostStop || !innermostStop->stop_ || askingStop)
        return false;
    askingStop = true;
    bool stop = false;
    try {
        stop = innermostStop->stop_();
    } catch (...) {
        askingStop = false;
        throw;
    }
    askingStop = false;
    return stop;
}

TMetafileKind MetafileKindOf(const QByteArray& bytes) {
    const Bytes b{reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()};
    if (ReadEmfHeader(b))
        return TMetafileKind::Emf;
    if (auto w = ReadWmfHeader(b))
        return w->start ? TMetafileKind::PlaceableWmf : TMetafileKind::Wmf;
    return TMetafileKind::None;
}

void TMetafile::SetScreenPixelsPerInch(int ppi) { screenPpi = ppi > 0 ? ppi : 96; }
int TMetafile::ScreenPixelsPerInch() { return screenPpi; }

bool MetafileHeadFits(const QByteArray& head) {
    const Bytes b{reinterpret_cast<const uchar*>(head.constData()), head.size()};
    // Every record that begins within the head must have a size a record can have, so
    // that zeros or noise after a good header fail at once.
    if (EmfSignatureAt(b)) {
        for (qsizetype at = 0; b.has(at, 8);) {
            const std::uint32_t size = b.u32(at + 4);
            if (size < 8 || size % 4 != 0)
                return false;
            if (b.u32(at) == 14) // EMR_EOF
                break;
            at += qsizetype(size);
        }
        return true;
    }
    const auto w = ReadWmfHeader(b);
    if (!w)
        return false;
    for (qsizetype at = w->start + 18; b.has(at, 6);) {
        const std::uint32_t words = b.u32(at);
        if (words < 3)
            return false;
        if (b.u16(at + 4) == 0) // the end record
            break;
        at += qsizetype(words) * 2;
    }
    return true;
}

void TMetafile::LoadFromStream(const QByteArray& bytes) {
    const Bytes b{reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()};
    int mmW = 0, mmH = 0;
    bool enhanced = false;
    if (const auto e = ReadEmfHeader(b)) {
        enhanced = true;
        mmW = static_cast<int>(std::clamp<std::int64_t>(std::int64_t(e->frame.right()) - e->frame.left(), -1, INT32_MAX));
        mmH = static_cast<int>(std::clamp<std::int64_t>(std::int64_t(e->frame.bottom()) - e->frame.top(), -1, INT32_MAX));
    } else if (const auto w = ReadWmfHeader(b)) {
        const QRectF box = WmfStartWindow(b, *w);
        // Without a placeable header the file gives only its window; its units are
        // taken as screen pixels.
        const double perInch = w->start ? w->unitsPerInch : ScreenPixelsPerInch();
        if (perInch <= 0)
            throw EInvalidGraphic(QStringLiteral("Metafile: bad units per inch"));
        mmW = static_cast<int>(std::lround(std::abs(box.width()) * 2540.0 / perInch));
        mmH = static_cast<int>(std::lround(std::abs(box.height()) * 2540.0 / perInch));
    } else {
        throw EInvalidGraphic(QStringLiteral("Metafile is not valid"));
    }
    if (mmW <= 0 || mmH <= 0 || mmW > 100000000 || mmH > 100000000)
        throw EInvalidGraphic(QStringLiteral("Metafile: bad picture size"));
    // The picture is drawn at its own size when it is opened, so its size in screen
    // pixels is bounded like any other picture's.
    CheckGraphicSize(std::max<std::int64_t>(ScreenPixels(mmW), 1), std::max<std::int64_t>(ScreenPixels(mmH), 1), 3,
                     "Metafile");
    data_ = bytes;
    enhanced_ = enhanced;
    mmWidth_ = mmW;
    mmHeight_ = mmH;
}

QByteArray TMetafile::SaveToStream() const {
    if (data_.isEmpty())
        throw EInvalidGraphic(QStringLiteral("Metafile: no picture to save"));
    return data_;
}

int TMetafile::Width() const {
    return static_cast<int>(ScreenPixels(mmWidth_));
}

int TMetafile::Height() const {
    return static_cast<int>(ScreenPixels(mmHeight_));
}

void TMetafile::Draw(QPainter& painter, const QRect& rect) const {
    if (data_.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    const Bytes b{reinterpret_cast<const uchar*>(data_.constData()), data_.size()};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF target(rect);
    if (const auto e = ReadEmfHeader(b)) {
        // The frame, in the file's device pixels, is what the target rectangle shows.
        const double pxPerMmX = double(e->device.width()) / e->millimetres.width();
        const double pxPerMmY = double(e->device.height()) / e->millimetres.height();
        const QRectF frame(e->frame.left() * pxPerMmX / 100, e->frame.top() * pxPerMmY / 100,
                           (double(e->frame.right()) - e->frame.left()) * pxPerMmX / 100,
                           (double(e->frame.bottom()) - e->frame.top()) * pxPerMmY / 100);
        if (frame.width() > 0 && frame.height() > 0) {
            Player player(&painter, Stretch(frame, target), pxPerMmX);
            player.drawsInto(target);
            PlayEmf(player, b, target);
        }
    } else if (const auto w = ReadWmfHeader(b)) {
        // Windows shows a WMF through an enhanced metafile made from it without a picture
        // size (the class library converts it so), whose frame is what the records draw:
        // that extent, not the placeable box or the window, is stretched onto the target.
        const QRectF drawn = PlayWmfOnto(nullptr, b, *w, target, QTransform());
        if (drawn.width() > 0 && drawn.height() > 0)
            PlayWmfOnto(&painter, b, *w, target, Stretch(drawn, target), target);
    }
    painter.restore();
}

QRectF TMetafile::WmfExtent() const {
    const Bytes b{reinterpret_cast<const uchar*>(data_.constData()), data_.size()};
    if (enhanced_ || data_.isEmpty())
        return {};
    const auto w = ReadWmfHeader(b);
    if (!w)
        return {};
    // Played onto its own window, the device is the logical space.
    return PlayWmfOnto(nullptr, b, *w, WmfStartWindow(b, *w), QTransform());
}

QImage TMetafile::ToImage() const {
    if (Empty() || !GraphicSizeAllowed(Width(), Height(), 3))
        return {};
    QImage image(Width(), Height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Draw(painter, image.rect());
    }
    return image.convertToFormat(QImage::Format_BGR888);
}
