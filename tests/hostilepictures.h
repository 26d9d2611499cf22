#pragma once
// Small picture files written byte by byte, for the cases no drawing program writes:
// PNGs with chosen chunks and sample depths, and metafiles whose headers and records
// claim far more than their bytes hold. The unit tests read them, and the fuzzers take
// the hostile ones as seeds (tests/fuzz/hostile_seeds.cpp writes them out).

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <zlib.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace hostile {

inline void Put32Be(QByteArray& out, std::uint32_t v) {
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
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

// Files of a few bytes that declare pictures near the picture limit: a GIF whose screen
// (transparent around its one pixel) is 16000 x 16000, a 1-bit PNG of 16384 x 16384 and
// an RLE BMP of 18000 x 18000.
inline std::vector<std::pair<QString, QByteArray>> LargePicturesOfFewBytes() {
    return {
        {QStringLiteral("screen-16000.gif"), GifFile(16000, 16000, 1, 1)},
        {QStringLiteral("bilevel-16384.png"), BilevelPng(16384, 16384)},
        {QStringLiteral("rle8-18000.bmp"), Rle8BmpFile(18000, 18000)},
    };
}

} // namespace hostile
