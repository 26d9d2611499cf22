#pragma once
// Small picture files written byte by byte, for the cases no drawing program writes:
// PNGs with chosen chunks and sample depths, and metafiles whose headers and records
// claim far more than their bytes hold. The unit tests read them, and the fuzzers take
// the hostile ones as seeds (tests/fuzz/hostile_seeds.cpp writes them out).

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace hostile {

inline void Put32Be(QByteArray& out, std::uint32_t v) {
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}
inline void Put16Be(QByteArray& out, std::uint16_t v) {
    char b[2];
    qToBigEndian(v, b);
    out.append(b, 2);
}
inline void Put16Le(QByteArray& out, std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
inline void Put32Le(QByteArray& out, std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

inline QByteArray Deflate(const QByteArray& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
             static_cast<uLong>(data.size()));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// One PNG chunk; `declared` overrides the length field (the data stays as given).
inline QByteArray PngChunk(const char type[5], const QByteArray& data, std::int64_t declared = -1) {
    QByteArray out;
    Put32Be(out, static_cast<std::uint32_t>(declared < 0 ? data.size() : declared));
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    Put32Be(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                                                  static_cast<uInt>(body.size()))));
    return out;
}

// A PNG of width x height, not interlaced, with samples row by row (one value a channel,
// at `depth` bits: 8 or 16) and `before` between the header and the pixels.
inline QByteArray PngFile(int width, int height, int depth, int colourType, const std::vector<std::uint16_t>& samples,
                          const QByteArray& before = {}) {
    const int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
    QByteArray raw;
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        raw += '\0'; // no filter
        for (int n = 0; n < width * channels; ++n, ++i) {
            const std::uint16_t v = i < samples.size() ? samples[i] : 0;
            if (depth == 16)
                raw += static_cast<char>(v >> 8);
            raw += static_cast<char>(v & 0xFF);
        }
    }
    QByteArray header;
    Put32Be(header, static_cast<std::uint32_t>(width));
    Put32Be(header, static_cast<std::uint32_t>(height));
    header += static_cast<char>(depth);
    header += static_cast<char>(colourType);
    header += QByteArray(3, '\0'); // deflate, adaptive filters, not interlaced
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + before + PngChunk("IDAT", Deflate(raw)) +
           PngChunk("IEND", {});
}

// The body of an iCCP chunk holding a colour profile that is not sRGB: a display
// profile of `space` ("GRAY" or "RGB ") with a white point and nothing else, which says
// nothing of the samples' gamma.
inline QByteArray IccpOtherThanSrgb(const char space[5]) {
    QByteArray profile(128, '\0');
    qToBigEndian<std::uint32_t>(164, profile.data());            // size
    qToBigEndian<std::uint32_t>(0x04300000, profile.data() + 8); // version 4.3
    profile.replace(12, 4, "mntr");
    profile.replace(16, 4, space);
    profile.replace(20, 4, "XYZ ");
    profile.replace(36, 4, "acsp");
    const std::uint32_t d50[] = {0xF6D6, 0x10000, 0xD32D}; // the illuminant, and the white point
    for (int i = 0; i < 3; ++i)
        qToBigEndian<std::uint32_t>(d50[i], profile.data() + 68 + 4 * i);
    Put32Be(profile, 1); // one tag: the white point, at 144
    profile += "wtpt";
    Put32Be(profile, 144);
    Put32Be(profile, 20);
    profile += QByteArray("XYZ \0\0\0\0", 8);
    for (std::uint32_t v : d50)
        Put32Be(profile, v);
    // libpng takes a chunk as too short unless 11 bytes follow its first 81: a long name.
    return QByteArray("A display profile that is not sRGB and says nothing of gamma") + QByteArray(2, '\0') +
           Deflate(profile);
}

// A grey 1 x 1 PNG whose text chunk before the pixels declares about 1.7 GB, of each
// kind of text chunk; the bytes end long before.
inline std::vector<std::pair<QString, QByteArray>> PngsWithGreedyTextChunks() {
    constexpr std::int64_t kClaim = 1'700'000'000;
    const QByteArray key("Comment\0", 8);
    return {
        {QStringLiteral("text-chunk-claims-1.7gb.png"),
         PngFile(1, 1, 8, 0, {128}, PngChunk("tEXt", key + "hello", kClaim))},
        {QStringLiteral("ztxt-chunk-claims-1.7gb.png"),
         PngFile(1, 1, 8, 0, {128}, PngChunk("zTXt", key + '\0' + Deflate(QByteArray(100, 'x')), kClaim))},
        {QStringLiteral("itxt-chunk-claims-1.7gb.png"),
         PngFile(1, 1, 8, 0, {128}, PngChunk("iTXt", key + QByteArray("\1\0\0\0", 4) + Deflate(QByteArray(100, 'x')), kClaim))},
    };
}

// A JPEG marker segment: 0xFF, the marker, the length and the body.
inline QByteArray JpegSegment(std::uint8_t marker, const QByteArray& body) {
    QByteArray out("\xFF", 1);
    out += static_cast<char>(marker);
    Put16Be(out, static_cast<std::uint16_t>(body.size() + 2));
    return out + body;
}

// A JPEG of width x height with `components` (1 or 3, each sampled 1 x 1), progressive
// unless `sof` says otherwise, whose data are `scans` scans of the first component's
// AC coefficients where every block is one run of empty blocks: a few bytes a scan,
// each a full pass of the decoder over the component. Without scans the file ends
// after the first scan's header (enough for reading the header).
inline QByteArray JpegWithEmptyScans(int width, int height, int scans, int components = 1, std::uint8_t sof = 0xC2) {
    QByteArray out("\xFF\xD8", 2);
    out += JpegSegment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1')); // one quantisation table of ones
    QByteArray frame(1, '\x08');
    Put16Be(frame, static_cast<std::uint16_t>(height));
    Put16Be(frame, static_cast<std::uint16_t>(width));
    frame += static_cast<char>(components);
    for (int c = 1; c <= components; ++c) {
        frame += static_cast<char>(c);
        frame += QByteArray("\x11\0", 2); // sampled 1 x 1, quantisation table 0
    }
    out += JpegSegment(sof, frame);
    // One AC code, "0", for the longest end-of-band run: 2^14 blocks plus 14 bits more.
    QByteArray table("\x10\x01", 2);
    table += QByteArray(15, '\0');
    table += '\xE0';
    out += JpegSegment(0xC4, table);
    const QByteArray acScan("\x01\x01\x00\x01\x3F\x00", 6); // component 1, AC 1..63
    if (scans <= 0)
        return out + JpegSegment(0xDA, acScan);
    const std::int64_t blocks = std::int64_t((width + 7) / 8) * ((height + 7) / 8);
    QByteArray data;
    std::uint32_t bits = 0;
    int count = 0;
    auto put = [&](std::uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            bits = (bits << 1) | ((value >> i) & 1);
            if (++count == 8) {
                data += static_cast<char>(bits);
                if (bits == 0xFF)
                    data += '\0'; // stuffed, as in any entropy-coded data
                bits = 0;
                count = 0;
            }
        }
    };
    for (std::int64_t left = blocks; left > 0; left -= 32767)
        put(0x3FFF, 15); // the code 0, then 14 one bits
    while (count != 0)
        put(1, 1);
    for (int s = 0; s < scans; ++s)
        out += JpegSegment(0xDA, acScan) + data;
    return out + QByteArray("\xFF\xD9", 2);
}

// Progressive JPEGs that make the decoder pass over their blocks far more often than
// any encoder does, at sizes the picture limit allows.
inline std::vector<std::pair<QString, QByteArray>> JpegsWithEmptyScans() {
    return {
        {QStringLiteral("300-empty-scans-2000x2000.jpg"), JpegWithEmptyScans(2000, 2000, 300)},
        {QStringLiteral("600-empty-scans-640x480.jpg"), JpegWithEmptyScans(640, 480, 600)},
    };
}

// A WMF without a placeable header: the standard header and the records, each given as
// its function and 16-bit parameters; the end record is added.
inline QByteArray WmfFile(const std::vector<std::pair<std::uint16_t, std::vector<std::int16_t>>>& records) {
    QByteArray body;
    std::uint16_t largest = 3;
    for (const auto& [function, params] : records) {
        const auto words = static_cast<std::uint32_t>(3 + params.size());
        largest = std::max<std::uint16_t>(largest, static_cast<std::uint16_t>(words));
        Put32Le(body, words);
        Put16Le(body, function);
        for (std::int16_t p : params)
            Put16Le(body, static_cast<std::uint16_t>(p));
    }
    Put32Le(body, 3);
    Put16Le(body, 0);
    QByteArray out;
    Put16Le(out, 1);     // in memory
    Put16Le(out, 9);     // header words
    Put16Le(out, 0x300); // version
    Put32Le(out, static_cast<std::uint32_t>((18 + body.size()) / 2));
    Put16Le(out, 0); // objects
    Put32Le(out, largest);
    Put16Le(out, 0);
    return out + body;
}

// An EMF record of `type` with its parameters (padded to whole words).
inline QByteArray EmfRecord(std::uint32_t type, QByteArray params) {
    while (params.size() % 4)
        params += '\0';
    QByteArray out;
    Put32Le(out, type);
    Put32Le(out, static_cast<std::uint32_t>(8 + params.size()));
    return out + params;
}

struct EmfFrame {
    std::int32_t right = 1000, bottom = 1000; // hundredths of a millimetre, from 0, 0
    std::int32_t deviceWidth = 1024, deviceHeight = 768;
    std::int32_t mmWidth = 320, mmHeight = 240;
};

// An EMF of the header (88 bytes), the records and the end record.
inline QByteArray EmfFile(const EmfFrame& f, const std::vector<QByteArray>& records) {
    QByteArray body;
    for (const QByteArray& r : records)
        body += r;
    QByteArray eof;
    for (std::uint32_t v : {0u, 16u, 20u})
        Put32Le(eof, v);
    body += EmfRecord(14, eof);
    QByteArray h;
    for (std::uint32_t v : {1u, 88u, 0u, 0u, 100u, 100u}) // type, size, bounds
        Put32Le(h, v);
    for (std::int32_t v : {0, 0, f.right, f.bottom}) // frame
        Put32Le(h, static_cast<std::uint32_t>(v));
    Put32Le(h, 0x464D4520);
    Put32Le(h, 0x10000);
    Put32Le(h, static_cast<std::uint32_t>(88 + body.size()));
    Put32Le(h, static_cast<std::uint32_t>(records.size() + 2));
    Put16Le(h, 1); // handles
    Put16Le(h, 0);
    for (int i = 0; i < 3; ++i) // description, palette
        Put32Le(h, 0);
    for (std::int32_t v : {f.deviceWidth, f.deviceHeight, f.mmWidth, f.mmHeight})
        Put32Le(h, static_cast<std::uint32_t>(v));
    return h + body;
}

// EXTCREATEFONTINDIRECTW of a font `height` logical units high into `index`.
inline QByteArray EmfFont(std::uint32_t index, std::int32_t height) {
    QByteArray p;
    Put32Le(p, index);
    for (std::int32_t v : {height, 0, 0, 0, 400})
        Put32Le(p, static_cast<std::uint32_t>(v));
    p += QByteArray("\0\0\0\1\0\0\0\0", 8);
    QByteArray face(64, '\0');
    face[0] = 'A';
    return EmfRecord(82, p + face);
}

inline QByteArray EmfSelect(std::uint32_t index) {
    QByteArray p;
    Put32Le(p, index);
    return EmfRecord(37, p);
}

// EXTTEXTOUTW of `text` at x, y.
inline QByteArray EmfText(std::int32_t x, std::int32_t y, const QString& text) {
    QByteArray p(16, '\0'); // bounds
    Put32Le(p, 1);          // graphics mode
    p += QByteArray("\0\0\x80\x3f\0\0\x80\x3f", 8); // scales 1.0
    Put32Le(p, static_cast<std::uint32_t>(x));
    Put32Le(p, static_cast<std::uint32_t>(y));
    Put32Le(p, static_cast<std::uint32_t>(text.size()));
    Put32Le(p, 8 + 68); // the string after the parameters, counted from the record's start
    Put32Le(p, 0);      // options
    p += QByteArray(16, '\0'); // rectangle
    Put32Le(p, 0);             // no advances
    for (QChar c : text)
        Put16Le(p, c.unicode());
    return EmfRecord(84, p);
}

// Metafiles of a few hundred bytes that ask for far more than a picture may take: a WMF
// without a placeable header whose window (taken as screen pixels) is 32767 x 32767, and
// EMFs with an enormous device size and a font near 2^31 units high writing text, one
// whose frame makes a picture beyond the limit and one of a small picture.
inline std::vector<std::pair<QString, QByteArray>> GreedyMetafiles() {
    const std::vector<QByteArray> hugeText = {EmfFont(1, -0x7FFFFFFF), EmfSelect(1), EmfText(0, 0, QStringLiteral("AB")),
                                              EmfText(100, 100, QStringLiteral("CD"))};
    EmfFrame beyond;
    beyond.right = beyond.bottom = 866000; // 8.66 m: 32730 screen pixels a side
    beyond.deviceWidth = beyond.deviceHeight = 0x7FFFFFFF;
    beyond.mmWidth = beyond.mmHeight = 1;
    EmfFrame small = beyond;
    small.right = small.bottom = 1000;
    return {
        {QStringLiteral("window-32767.wmf"),
         WmfFile({{0x020B, {0, 0}}, {0x020C, {32767, 32767}}, {0x0418, {32000, 32000, 10, 10}}})},
        {QStringLiteral("huge-device-font-text-beyond-limit.emf"), EmfFile(beyond, hugeText)},
        {QStringLiteral("huge-device-font-text.emf"), EmfFile(small, hugeText)},
    };
}

// Layer tables (Save.ini) that are mostly something the reader never uses: thousands of
// sections with a key each, and thousands of keys of no field, before the one real key.
inline std::vector<std::pair<QString, QByteArray>> LayerTablesOfNoUse() {
    QByteArray sections, keys = "[Main]\r\n";
    for (int n = 0; n < 20000; ++n) {
        sections += "[" + QByteArray::number(n) + "]\r\nk=\r\n";
        keys += "k" + QByteArray::number(n) + "=\r\n";
    }
    return {
        {QStringLiteral("many-sections.ini"), sections + "[Main]\r\nImgX0000=1\r\n"},
        {QStringLiteral("many-keys.ini"), keys + "ImgX0000=1\r\n"},
    };
}

// A packed bitmap of width x height at 8 bits, run-length encoded, of one palette entry,
// `colour` (0xRRGGBB): the end-of-bitmap mark alone, so every pixel is that entry. Two
// bytes of runs for a picture of any size.
inline QByteArray RleDib(std::int32_t width, std::int32_t height, std::uint32_t colour) {
    QByteArray dib;
    for (std::uint32_t v : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
        Put32Le(dib, v);
    Put16Le(dib, 1);
    Put16Le(dib, 8);
    for (std::uint32_t v : {1u, 2u, 0u, 0u, 1u, 0u}) // RLE8, 2 bytes, resolution, 1 colour
        Put32Le(dib, v);
    Put32Le(dib, colour);
    return dib + QByteArray("\0\1", 2);
}

// A WMF record STRETCHDIB drawing the whole of `dib` (of width x height) into the
// rectangle (x, y, w, h) with SRCCOPY, for WmfFile.
inline std::pair<std::uint16_t, std::vector<std::int16_t>> WmfStretchDib(const QByteArray& dib, std::int16_t width,
                                                                         std::int16_t height, std::int16_t x,
                                                                         std::int16_t y, std::int16_t w, std::int16_t h) {
    std::vector<std::int16_t> p = {0x0020, 0x00CC, 0, height, width, 0, 0, h, w, y, x};
    for (qsizetype i = 0; i + 1 < dib.size(); i += 2)
        p.push_back(static_cast<std::int16_t>(qFromLittleEndian<std::uint16_t>(dib.constData() + i)));
    return {0x0F43, p};
}

// A WMF whose window is 100 x 100 with `records` STRETCHDIB records, each drawing a red
// RLE bitmap of side x side over the whole window.
inline QByteArray WmfOfRleBitmaps(int records, std::int16_t side) {
    std::vector<std::pair<std::uint16_t, std::vector<std::int16_t>>> r = {{0x020B, {0, 0}}, {0x020C, {100, 100}}};
    for (int i = 0; i < records; ++i)
        r.push_back(WmfStretchDib(RleDib(side, side, 0xFF0000), side, side, 0, 0, 100, 100));
    return WmfFile(r);
}

// An EMF record STRETCHDIBITS drawing the whole of an RLE bitmap of width x height in
// `colour` (RleDib) into (0, 0, destWidth, destHeight) with SRCCOPY.
inline QByteArray EmfStretchRleBitmap(std::int32_t width, std::int32_t height, std::uint32_t colour,
                                      std::int32_t destWidth, std::int32_t destHeight) {
    const QByteArray dib = RleDib(width, height, colour);
    QByteArray p(16, '\0'); // bounds
    for (std::int32_t v : {0, 0, 0, 0, width, height, 80, 44, 124, 2, 0, 0x00CC0020, destWidth, destHeight})
        Put32Le(p, static_cast<std::uint32_t>(v)); // dest, source, where the bitmap is, usage, rop, dest size
    return EmfRecord(81, p + dib);
}

// An EMF of a 10 mm frame (32 device pixels) with a STRETCHDIBITS record drawing a red
// RLE bitmap of side x side at one device pixel a bitmap pixel, from the frame's corner
// far beyond it.
inline QByteArray EmfOfRleBitmap(std::int32_t side) {
    return EmfFile(EmfFrame{}, {EmfStretchRleBitmap(side, side, 0xFF0000, side, side)});
}

// An EMF of an A4 page (210 x 297 mm, 672 x 951 device pixels) with two records each
// drawing an RLE bitmap of the page at 600 dpi (4961 x 7016) over the whole page: red,
// then blue over it. Printed at 600 dpi each takes the page's 35 M pixels.
inline QByteArray EmfOfTwoPageBitmaps() {
    EmfFrame a4;
    a4.right = 21000;
    a4.bottom = 29700;
    return EmfFile(a4, {EmfStretchRleBitmap(4961, 7016, 0xFF0000, 672, 951),
                        EmfStretchRleBitmap(4961, 7016, 0x0000FF, 672, 951)});
}

// An EMF of a 10 cm frame (320 x 320 device pixels) holding one POLYGON16 of `points`
// points that zigzags from the frame's top to its bottom and back, left to right, so
// that every edge crosses every row: filled red without a pen, or with `penWidth` > 0
// not filled and outlined red by a pen that wide.
inline QByteArray EmfOfZigzagPolygon(int points, std::int32_t penWidth = 0) {
    EmfFrame frame;
    frame.right = frame.bottom = 10000;
    QByteArray brush, pen, polygon(16, '\0'); // the polygon's bounds
    for (std::uint32_t v : {1u, penWidth > 0 ? 1u : 0u, 0x0000FFu, 0u}) // index, style (hollow), colour, hatch
        Put32Le(brush, v);
    for (std::uint32_t v : {2u, 0u, static_cast<std::uint32_t>(penWidth), 0u, 0x0000FFu}) // index, style, width, colour
        Put32Le(pen, v);
    Put32Le(polygon, static_cast<std::uint32_t>(points));
    for (int i = 0; i < points; ++i) {
        Put16Le(polygon, static_cast<std::uint16_t>(i * 320 / points));
        Put16Le(polygon, static_cast<std::uint16_t>(i % 2 ? 320 : 0));
    }
    return EmfFile(frame, {EmfRecord(39, brush), EmfSelect(1), EmfRecord(38, pen),
                           EmfSelect(penWidth > 0 ? 2u : 0x80000008u), EmfRecord(86, polygon)});
}

// Records of an EMF for the builders below.
inline QByteArray EmfWords(std::uint32_t type, const std::vector<std::int64_t>& words) {
    QByteArray p;
    for (std::int64_t v : words)
        Put32Le(p, static_cast<std::uint32_t>(v));
    return EmfRecord(type, p);
}
inline void PutFloatLe(QByteArray& out, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32Le(out, v);
}
// POLYGON16 (86) or POLYLINE16 (87) of the points.
inline QByteArray EmfPoints16(std::uint32_t type, const std::vector<std::pair<int, int>>& points) {
    QByteArray p(16, '\0'); // bounds
    Put32Le(p, static_cast<std::uint32_t>(points.size()));
    for (const auto& [x, y] : points) {
        Put16Le(p, static_cast<std::uint16_t>(x));
        Put16Le(p, static_cast<std::uint16_t>(y));
    }
    return EmfRecord(type, p);
}
// `points` points zigzagging over the square (0, 0, side, side): left to right from its
// top to its bottom and back, or, `across`, top to bottom from its left to its right.
inline std::vector<std::pair<int, int>> Zigzag(int points, int side, bool across = false) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < points; ++i) {
        const int along = int(std::int64_t(i) * side / points), to = i % 2 ? side : 0;
        out.emplace_back(across ? to : along, across ? along : to);
    }
    return out;
}
// A 10 cm frame (320 x 320 device pixels).
inline EmfFrame TenCentimetreFrame() {
    EmfFrame frame;
    frame.right = frame.bottom = 10000;
    return frame;
}
// A solid brush `index` of `colour` (0x00BBGGRR), and selected.
inline std::vector<QByteArray> EmfSolidBrush(std::uint32_t index, std::uint32_t colour) {
    return {EmfWords(39, {index, 0, colour, 0}), EmfSelect(index)};
}

// An EMF of a 10 mm frame (32 device pixels) holding an ellipse outlined by a dashed pen
// one pixel wide (width 0), under a world transform of `scale`: the ellipse is two units wide and
// high and touches the frame's middle with its right end, so that what shows of it is a
// dashed line down the middle. 204 bytes.
inline QByteArray EmfOfDashedEllipse(float scale) {
    QByteArray world;
    for (float v : {scale, 0.0f, 0.0f, scale, 16.0f, 16.0f})
        PutFloatLe(world, v);
    return EmfFile(EmfFrame{}, {EmfWords(38, {1, 1, 0, 0, 0x000000}), EmfSelect(1), EmfRecord(35, world),
                                EmfWords(42, {-2, -1, 0, 1})});
}

// The clip of a path of `points` points zigzagging over a 10 cm frame (RGN_AND), or of
// two such paths, one across the other, intersected; then `records` rectangles over the
// whole frame filled red without a pen.
inline QByteArray EmfOfZigzagClip(int points, int records, bool twoClips = false) {
    std::vector<QByteArray> r = {EmfRecord(59, {}), EmfPoints16(86, Zigzag(points, 320)), EmfRecord(60, {}),
                                 EmfWords(67, {1})};
    if (twoClips)
        for (const QByteArray& q : {EmfRecord(59, {}), EmfPoints16(86, Zigzag(points, 320, true)), EmfRecord(60, {}),
                                    EmfWords(67, {1})})
            r.push_back(q);
    for (const QByteArray& q : EmfSolidBrush(1, 0x0000FF))
        r.push_back(q);
    r.push_back(EmfSelect(0x80000008)); // NULL_PEN
    for (int i = 0; i < records; ++i)
        r.push_back(EmfWords(43, {0, 0, 320, 320}));
    return EmfFile(TenCentimetreFrame(), r);
}

// `states` times a saved state and a small rectangle excluded from the clip, the
// rectangles marching down the diagonal of a frame of 1000 x 1000 units, then a
// rectangle over the whole frame filled red without a pen: a WMF or an EMF of a 10 cm frame.
inline QByteArray WmfOfExcludedClips(int states) {
    std::vector<std::pair<std::uint16_t, std::vector<std::int16_t>>> r = {{0x020B, {0, 0}}, {0x020C, {1000, 1000}}};
    r.push_back({0x02FC, {0, 0x00FF, 0, 0}}); // a red brush, object 0
    r.push_back({0x012D, {0}});
    r.push_back({0x02FA, {5, 0, 0, 0, 0}}); // a null pen, object 1
    r.push_back({0x012D, {1}});
    for (int i = 0; i < states; ++i) {
        const auto at = static_cast<std::int16_t>(i * 997 / std::max(states, 1));
        r.push_back({0x001E, {}});
        r.push_back({0x0415, {std::int16_t(at + 3), std::int16_t(at + 3), at, at}}); // bottom, right, top, left
    }
    r.push_back({0x041B, {1000, 1000, 0, 0}});
    return WmfFile(r);
}
inline QByteArray EmfOfExcludedClips(int states) {
    std::vector<QByteArray> r = EmfSolidBrush(1, 0x0000FF);
    r.push_back(EmfSelect(0x80000008)); // NULL_PEN
    for (int i = 0; i < states; ++i) {
        const int at = i * 317 / std::max(states, 1);
        r.push_back(EmfRecord(33, {}));
        r.push_back(EmfWords(29, {at, at, at + 2, at + 2}));
    }
    r.push_back(EmfWords(43, {0, 0, 320, 320}));
    return EmfFile(TenCentimetreFrame(), r);
}

// A polyline of `points` points zigzagging over a 10 cm frame, drawn by a geometric pen
// with round joins and ends `width` units wide, red.
inline QByteArray EmfOfWidePenZigzag(int points, std::uint32_t width) {
    return EmfFile(TenCentimetreFrame(), {EmfWords(95, {1, 0, 0, 0, 0, 0x10000, width, 0, 0x0000FF, 0, 0}),
                                          EmfSelect(1), EmfPoints16(87, Zigzag(points, 320))});
}

// Text of `glyphs` letters M in a font `height` units high at the middle of a 10 cm frame,
// every advance zero: the glyphs lie one on the other.
inline QByteArray EmfOfGlyphsOnOnePlace(int glyphs, std::int32_t height) {
    QByteArray p(16, '\0'); // bounds
    Put32Le(p, 1);          // graphics mode
    p += QByteArray("\0\0\x80\x3f\0\0\x80\x3f", 8); // scales 1.0
    for (std::int64_t v : {160, 160, glyphs, 8 + 68, 0})  // reference, characters, the string's offset, options
        Put32Le(p, static_cast<std::uint32_t>(v));
    p += QByteArray(16, '\0'); // rectangle
    Put32Le(p, static_cast<std::uint32_t>(8 + 68 + ((glyphs * 2 + 3) & ~3))); // the advances, after the string
    for (int i = 0; i < glyphs; ++i)
        Put16Le(p, 'M');
    while (p.size() % 4)
        p += '\0';
    p += QByteArray(qsizetype(glyphs) * 4, '\0');
    return EmfFile(TenCentimetreFrame(), {EmfFont(1, height), EmfSelect(1), EmfRecord(84, p)});
}

// A WMF that fills its object table (65,535 brushes), frees object 5, creates a green
// brush (which takes object 5), then tries `more` creations into the full table, selects
// object 5 and fills the window (100 x 100) with it.
inline QByteArray WmfOfFullObjectTable(int more) {
    std::vector<std::pair<std::uint16_t, std::vector<std::int16_t>>> r = {{0x020B, {0, 0}}, {0x020C, {100, 100}}};
    for (int i = 0; i < 65535; ++i)
        r.push_back({0x02FC, {0, 0x00FF, 0, 0}}); // red
    r.push_back({0x01F0, {5}});
    r.push_back({0x02FC, {0, std::int16_t(0xFF00), 0, 0}}); // green
    for (int i = 0; i < more; ++i)
        r.push_back({0x02FC, {0, 0, 0xFF, 0}}); // blue
    r.push_back({0x012D, {5}});
    r.push_back({0x041B, {100, 100, 0, 0}});
    return WmfFile(r);
}

// One POLYGON16 of `points` points zigzagging over a 10 cm frame with no pen or brush
// selected: the default black pen one pixel wide and the white brush.
inline QByteArray EmfOfDefaultPenZigzag(int points) {
    return EmfFile(TenCentimetreFrame(), {EmfPoints16(86, Zigzag(points, 320))});
}

// Real drawings beside the hostile ones, of the kinds a user opens: a filled outline of
// 100,000 points, a wavy circle, as a plan or a map holds them; a chart of 50 filled bars,
// a filled area of 1000 points and a line of 1000 points 3 wide.
inline QByteArray RealOutline() {
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < 100000; ++i) {
        const double a = 2 * M_PI * i / 100000, r = 150 + 8 * std::sin(a * 400);
        points.emplace_back(160 + int(r * std::cos(a)), 160 + int(r * std::sin(a)));
    }
    std::vector<QByteArray> r = EmfSolidBrush(1, 0x00C0C0);
    r.push_back(EmfPoints16(86, points));
    return EmfFile(TenCentimetreFrame(), r);
}
inline QByteArray RealChart() {
    std::vector<QByteArray> records = EmfSolidBrush(1, 0xC08040);
    for (int i = 0; i < 50; ++i)
        records.push_back(EmfWords(43, {i * 6 + 10, 300 - (i * 37) % 250, i * 6 + 14, 300}));
    std::vector<std::pair<int, int>> area, line;
    for (int i = 0; i < 1000; ++i) {
        const int y = 200 + int(60 * std::sin(i / 40.0) + 20 * std::sin(i / 7.0));
        area.emplace_back(10 + i * 300 / 1000, y);
        line.emplace_back(10 + i * 300 / 1000, y - 100);
    }
    area.emplace_back(310, 310);
    area.emplace_back(10, 310);
    for (const QByteArray& q : EmfSolidBrush(2, 0x40C040))
        records.push_back(q);
    records.push_back(EmfPoints16(86, area));
    records.push_back(EmfWords(38, {3, 0, 3, 0, 0x2020C0}));
    records.push_back(EmfSelect(3));
    records.push_back(EmfPoints16(87, line));
    return EmfFile(TenCentimetreFrame(), records);
}

// Metafiles of a few hundred bytes whose records each declare a bitmap of 18000 x 18000
// (972 MB at 24 bits) in two bytes of runs.
inline std::vector<std::pair<QString, QByteArray>> MetafilesOfHugeBitmaps() {
    return {
        {QStringLiteral("rle-bitmap-18000.wmf"), WmfOfRleBitmaps(1, 18000)},
        {QStringLiteral("ten-rle-bitmaps-18000.wmf"), WmfOfRleBitmaps(10, 18000)},
        {QStringLiteral("rle-bitmap-18000-beyond-the-frame.emf"), EmfOfRleBitmap(18000)},
    };
}

// A GIF of one frame, frameWidth x frameHeight at 0, 0, every pixel colour 0 of a two-colour
// table (black, white), on a screen of screenWidth x screenHeight; with transparentIndex
// 0 or 1 a graphic control extension makes that colour transparent.
inline QByteArray GifFile(int screenWidth, int screenHeight, int frameWidth, int frameHeight,
                          int transparentIndex = -1) {
    QByteArray out("GIF89a");
    Put16Le(out, static_cast<std::uint16_t>(screenWidth));
    Put16Le(out, static_cast<std::uint16_t>(screenHeight));
    out += '\x80'; // a global table of two colours
    out += QByteArray(2, '\0');
    out += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    if (transparentIndex >= 0) {
        out += QByteArray("\x21\xf9\x04\x01\x00\x00", 6);
        out += static_cast<char>(transparentIndex);
        out += '\0';
    }
    out += '\x2c';
    Put16Le(out, 0);
    Put16Le(out, 0);
    Put16Le(out, static_cast<std::uint16_t>(frameWidth));
    Put16Le(out, static_cast<std::uint16_t>(frameHeight));
    out += '\0';
    // LZW at two bits: a clear code before every pixel keeps the codes three bits wide.
    out += '\x02';
    QByteArray data;
    std::uint32_t bits = 0;
    int count = 0;
    const auto put = [&](std::uint32_t code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    for (std::int64_t i = 0; i < std::int64_t(frameWidth) * frameHeight; ++i) {
        put(4);
        put(0);
    }
    put(5);
    if (count > 0)
        data += static_cast<char>(bits & 0xFF);
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out += static_cast<char>(block.size());
        out += block;
    }
    out += '\0';
    out += '\x3b';
    return out;
}

// A black bilevel (1-bit grey) PNG of width x height: a few bytes a row before deflating,
// hardly any after.
inline QByteArray BilevelPng(int width, int height) {
    const int rowBytes = 1 + (width + 7) / 8;
    QByteArray header;
    Put32Be(header, static_cast<std::uint32_t>(width));
    Put32Be(header, static_cast<std::uint32_t>(height));
    header += '\x01';
    header += '\0';
    header += QByteArray(3, '\0');
    const QByteArray raw(qsizetype(rowBytes) * height, '\0');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", Deflate(raw)) +
           PngChunk("IEND", {});
}

// An 8-bit RLE BMP of width x height whose data is only the end of the picture.
inline QByteArray Rle8BmpFile(int width, int height) {
    QByteArray out("BM");
    const std::uint32_t offset = 14 + 40 + 4;
    Put32Le(out, offset + 2);
    Put32Le(out, 0);
    Put32Le(out, offset);
    Put32Le(out, 40);
    Put32Le(out, static_cast<std::uint32_t>(width));
    Put32Le(out, static_cast<std::uint32_t>(height));
    Put16Le(out, 1);
    Put16Le(out, 8);
    Put32Le(out, 1); // BI_RLE8
    Put32Le(out, 2);
    Put32Le(out, 2835);
    Put32Le(out, 2835);
    Put32Le(out, 1);
    Put32Le(out, 0);
    Put32Le(out, 0x00336699);
    out += QByteArray("\x00\x01", 2);
    return out;
}

// An icon file holding one image (a device-independent bitmap, or a PNG file), its
// directory entry saying 256 x 256 as it does for any image that large or larger.
inline QByteArray IconFile(const QByteArray& image) {
    QByteArray out;
    Put16Le(out, 0);
    Put16Le(out, 1); // an icon
    Put16Le(out, 1); // one image
    out += QByteArray(4, '\0'); // 256 x 256, no colour count, reserved
    Put16Le(out, 1);            // planes
    Put16Le(out, 32);           // bits a pixel
    Put32Le(out, static_cast<std::uint32_t>(image.size()));
    Put32Le(out, 6 + 16);
    return out + image;
}

// An icon's image of width x height packed by run lengths (8 bits, or 4): the end of
// the picture and nothing else, so every pixel is colour 0. Such an image has no mask.
inline QByteArray PackedIcon(int width, int height, int bits = 8) {
    QByteArray image = Rle8BmpFile(width, height).mid(14);
    qToLittleEndian<std::int32_t>(2 * height, image.data() + 8); // colour and mask rows
    if (bits == 4) {
        qToLittleEndian<std::uint16_t>(4, image.data() + 14);
        qToLittleEndian<std::uint32_t>(2, image.data() + 16); // BI_RLE4
    }
    return IconFile(image);
}

// The header of an icon's image of width x height at `bits` a pixel, not packed: its
// height counts the colour and the mask rows; sizes, densities and colour counts are
// left to the reader.
inline QByteArray IconImageHeader(int width, int height, int bits) {
    QByteArray header;
    Put32Le(header, 40);
    Put32Le(header, static_cast<std::uint32_t>(width));
    Put32Le(header, static_cast<std::uint32_t>(2 * height));
    Put16Le(header, 1);
    Put16Le(header, static_cast<std::uint16_t>(bits));
    return header + QByteArray(24, '\0');
}

// An icon's image of width x height at 1 bit a pixel, black, with its AND mask: every
// pixel masked out (transparent) when `masked`, none when not.
inline QByteArray MaskedIcon(int width, int height, bool masked) {
    QByteArray image = IconImageHeader(width, height, 1);
    Put32Le(image, 0);              // black
    Put32Le(image, 0x00FFFFFF);     // white
    const qsizetype row = (qsizetype(width) + 31) / 32 * 4;
    image += QByteArray(row * height, '\0');
    image += QByteArray(row * height, masked ? '\xff' : '\0');
    return IconFile(image);
}

// An icon's image of width x height at 32 bits a pixel, mid grey at alpha 128, with an
// empty mask.
inline QByteArray AlphaIcon(int width, int height) {
    QByteArray image = IconImageHeader(width, height, 32);
    for (qsizetype i = 0; i < qsizetype(width) * height; ++i)
        image += QByteArray("\x80\x80\x80\x80", 4);
    image += QByteArray((qsizetype(width) + 31) / 32 * 4 * height, '\0');
    return IconFile(image);
}

// A 16-colour MAG picture of width x height whose flags are all 0 (every pair of pixels
// from the pixel data) and which holds no pixel data: a file of width x height / 64 bytes
// of flags, every pixel colour 0 (the palette's first colour, dark blue).
inline QByteArray MagFile(int width, int height) {
    QByteArray out("MAKI02  ");
    out += "PC98";
    out += QByteArray(18, ' '); // user name
    out += '\x1a';
    const int right = ((width - 1) / 8 + 1) * 8;
    const std::uint32_t flagBytes = static_cast<std::uint32_t>(right / 2 / 4);
    const std::uint32_t flagA = 32 + 16 * 3;
    const std::uint32_t flagASize = (flagBytes * static_cast<std::uint32_t>(height) + 7) / 8;
    const std::uint32_t end = flagA + flagASize;
    out += QByteArray(4, '\0'); // header start, machine, flags, 16-colour screen
    Put16Le(out, 0);
    Put16Le(out, 0);
    Put16Le(out, static_cast<std::uint16_t>(width - 1));
    Put16Le(out, static_cast<std::uint16_t>(height - 1));
    Put32Le(out, flagA);
    Put32Le(out, end); // flag B: none
    Put32Le(out, 0);
    Put32Le(out, end); // pixels: none
    Put32Le(out, 0);
    out += QByteArray("\x00\x00\x80", 3); // colour 0: green, red, blue
    out += QByteArray(15 * 3, '\xff');
    out += QByteArray(static_cast<qsizetype>(flagASize), '\0');
    return out;
}

// MAG pictures whose flags take each pair of pixels from the pixel data, which the file
// leaves out: 4096 x 4000 (48 MB of picture in 256 KB) and 16 x 16.
inline std::vector<std::pair<QString, QByteArray>> MagPicturesHeldOnce() {
    return {
        {QStringLiteral("flat-4096.mag"), MagFile(4096, 4000)},
        {QStringLiteral("flat-16.mag"), MagFile(16, 16)},
    };
}

// Files of a few bytes that declare pictures near the picture limit: a GIF whose screen
// (transparent around its one pixel) is 16000 x 16000, a 1-bit PNG of 16384 x 16384, an
// RLE BMP of 18000 x 18000, an icon whose RLE image is 16300 x 16300 and one whose
// 4-bit RLE image is 32 pixels wide and 3,637,280 high.
inline std::vector<std::pair<QString, QByteArray>> LargePicturesOfFewBytes() {
    return {
        {QStringLiteral("screen-16000.gif"), GifFile(16000, 16000, 1, 1)},
        {QStringLiteral("bilevel-16384.png"), BilevelPng(16384, 16384)},
        {QStringLiteral("rle8-18000.bmp"), Rle8BmpFile(18000, 18000)},
        {QStringLiteral("packed-16300.ico"), PackedIcon(16300, 16300)},
        {QStringLiteral("packed4-tall.ico"), PackedIcon(32, 3637280, 4)},
    };
}

// An EMF whose frame is 32 x 32 device pixels, filled red by a polygon that reaches 32
// pixels past it on every side; with `clipped`, its own clip keeps the top half of the
// frame and as much again above it.
inline QByteArray EmfReachingPastItsFrame(bool clipped) {
    QByteArray brush, polygon(16, '\0'), clip;
    for (std::uint32_t v : {1u, 0u, 0x0000FFu, 0u}) // index, solid, red, hatch
        Put32Le(brush, v);
    Put32Le(polygon, 4);
    for (const auto& [x, y] : {std::pair{-32, -32}, {64, -32}, {64, 64}, {-32, 64}}) {
        Put16Le(polygon, std::uint16_t(std::int16_t(x)));
        Put16Le(polygon, std::uint16_t(std::int16_t(y)));
    }
    for (const std::int32_t v : {-32, -32, 64, 16}) // left, top, right, bottom
        Put32Le(clip, std::uint32_t(v));
    std::vector<QByteArray> records = {EmfRecord(39, brush), EmfSelect(1), EmfSelect(0x80000008u)};
    if (clipped)
        records.push_back(EmfRecord(30, clip)); // INTERSECTCLIPRECT
    records.push_back(EmfRecord(86, polygon));
    return EmfFile(EmfFrame{}, records);
}

} // namespace hostile
