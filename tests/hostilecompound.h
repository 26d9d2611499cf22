#pragma once
// Compound files written byte by byte, for the shapes no writer makes: streams that share
// one sector chain, storages nested thousands deep, storages of many thousand entries, a
// directory far longer than its tree.
// Every file is a sound version-3 file in the format's own terms (512-byte sectors, one
// FAT in the header's table, no mini stream, so every stream is empty or at least 4096
// bytes). The unit tests read them, and the fuzzers take small ones as seeds
// (tests/fuzz/hostile_seeds.cpp writes them out).

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace hostile {

inline constexpr std::uint32_t kCfbNone = 0xFFFFFFFFu;

// A directory entry; its number in the directory is its place in the list plus one (the
// root is entry 0). Links name entry numbers.
struct CfbEntry {
    QString name;
    int type = 2; // 1 storage, 2 stream
    std::uint32_t left = kCfbNone, right = kCfbNone, child = kCfbNone;
    int chain = -1; // the data chain the stream's bytes begin at; -1 for an empty stream
    std::uint32_t size = 0;
};

// The file: the header, its FAT, the directory (the root, whose child is rootChild, then
// the entries), then the sectors of each data chain in a row.
inline QByteArray CfbFile(const std::vector<CfbEntry>& entries, std::uint32_t rootChild,
                          const std::vector<QByteArray>& chains = {}) {
    constexpr std::uint32_t kEnd = 0xFFFFFFFEu, kFatSect = 0xFFFFFFFDu;
    const std::uint32_t dirSectors = std::uint32_t((entries.size() + 1 + 3) / 4);
    std::vector<std::uint32_t> chainStart;
    std::uint32_t dataSectors = 0;
    for (const QByteArray& c : chains) {
        chainStart.push_back(dataSectors);
        dataSectors += std::max<std::uint32_t>(1, std::uint32_t((c.size() + 511) / 512));
    }
    std::uint32_t fatSectors = 1;
    while (fatSectors * 128 < fatSectors + dirSectors + dataSectors)
        ++fatSectors;
    if (fatSectors > 109)
        throw std::length_error("the FAT would need its extension");
    const std::uint32_t dirStart = fatSectors, dataStart = fatSectors + dirSectors;
    const std::uint32_t total = dataStart + dataSectors;

    QByteArray out(qsizetype(512) * (1 + total), '\0');
    auto put16 = [&out](qsizetype at, std::uint16_t v) { qToLittleEndian(v, out.data() + at); };
    auto put32 = [&out](qsizetype at, std::uint32_t v) { qToLittleEndian(v, out.data() + at); };
    auto sector = [](std::uint32_t s) { return qsizetype(512) * (1 + s); };
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), signature, 8);
    put16(0x18, 0x3E);
    put16(0x1A, 3);
    put16(0x1C, 0xFFFE);
    put16(0x1E, 9);
    put16(0x20, 6);
    put32(0x2C, fatSectors);
    put32(0x30, dirStart);
    put32(0x38, 4096);
    put32(0x3C, kEnd); // no mini FAT
    put32(0x44, kEnd); // no FAT extension
    for (std::uint32_t i = 0; i < 109; ++i)
        put32(0x4C + 4 * i, i < fatSectors ? i : kCfbNone);

    std::vector<std::uint32_t> fat(std::size_t(fatSectors) * 128, kCfbNone);
    for (std::uint32_t s = 0; s < fatSectors; ++s)
        fat[s] = kFatSect;
    auto link = [&fat](std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t s = first; s + 1 < first + count; ++s)
            fat[s] = s + 1;
        fat[first + count - 1] = kEnd;
    };
    link(dirStart, dirSectors);
    for (std::size_t c = 0; c < chains.size(); ++c) {
        const std::uint32_t first = dataStart + chainStart[c];
        const std::uint32_t count = std::max<std::uint32_t>(1, std::uint32_t((chains[c].size() + 511) / 512));
        link(first, count);
        std::memcpy(out.data() + sector(first), chains[c].constData(), std::size_t(chains[c].size()));
    }
    for (std::size_t i = 0; i < fat.size(); ++i)
        put32(sector(std::uint32_t(i / 128)) + qsizetype(4 * (i % 128)), fat[i]);

    auto dirent = [&](std::uint32_t number, const QString& name, int type, std::uint32_t left,
                      std::uint32_t right, std::uint32_t child, std::uint32_t start, std::uint32_t size) {
        const qsizetype at = sector(dirStart) + qsizetype(128) * number;
        for (qsizetype i = 0; i < name.size() && i < 31; ++i)
            put16(at + 2 * i, name.at(i).unicode());
        put16(at + 0x40, std::uint16_t((std::min<qsizetype>(name.size(), 31) + 1) * 2));
        out[at + 0x42] = char(type);
        out[at + 0x43] = 1;
        put32(at + 0x44, left);
        put32(at + 0x48, right);
        put32(at + 0x4C, child);
        put32(at + 0x74, start);
        put32(at + 0x78, size);
    };
    dirent(0, QStringLiteral("Root Entry"), 5, kCfbNone, kCfbNone, rootChild, kEnd, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CfbEntry& e = entries[i];
        const std::uint32_t start = e.chain < 0 ? kEnd : dataStart + chainStart[std::size_t(e.chain)];
        dirent(std::uint32_t(i + 1), e.name, e.type, e.left, e.right, e.child, start, e.size);
    }
    return out;
}

// Links entries first..last (places in the list, their names already in the format's
// order) as a balanced tree of siblings; returns the number of its top entry.
inline std::uint32_t BalancedSiblings(std::vector<CfbEntry>& entries, std::size_t first, std::size_t last) {
    if (first >= last)
        return kCfbNone;
    const std::size_t middle = first + (last - first) / 2;
    entries[middle].left = BalancedSiblings(entries, first, middle);
    entries[middle].right = BalancedSiblings(entries, middle + 1, last);
    return std::uint32_t(middle + 1);
}

// Names of one length, so that their order is the format's: S00000, S00001, ...
inline QString NumberedName(std::size_t i) {
    return QStringLiteral("S%1").arg(qulonglong(i), 5, 10, QLatin1Char('0'));
}

// `count` streams at the root, each `chainBytes` long, all on the one chain.
inline QByteArray StreamsSharingOneChain(std::size_t count, std::uint32_t chainBytes) {
    std::vector<CfbEntry> entries(count);
    for (std::size_t i = 0; i < count; ++i)
        entries[i] = {NumberedName(i), 2, kCfbNone, kCfbNone, kCfbNone, 0, chainBytes};
    const std::uint32_t top = BalancedSiblings(entries, 0, count);
    return CfbFile(entries, top, {QByteArray(qsizetype(chainBytes), 'c')});
}

// `depth` storages, each the only element of the one before it, all of the longest name.
inline QByteArray NestedStorages(std::size_t depth) {
    std::vector<CfbEntry> entries(depth);
    for (std::size_t i = 0; i < depth; ++i)
        entries[i] = {QString(31, QLatin1Char('D')), 1, kCfbNone, kCfbNone,
                      i + 1 < depth ? std::uint32_t(i + 2) : kCfbNone};
    return CfbFile(entries, depth ? 1 : kCfbNone);
}

// `count` empty streams at the root.
inline QByteArray ManyEmptyStreams(std::size_t count) {
    std::vector<CfbEntry> entries(count);
    for (std::size_t i = 0; i < count; ++i)
        entries[i] = {NumberedName(i)};
    const std::uint32_t top = BalancedSiblings(entries, 0, count);
    return CfbFile(entries, top);
}

// One empty stream at the root, then `unused` entries that no link reaches: a directory
// as long as its entries make it, whatever the tree holds.
inline QByteArray DirectoryOfUnusedEntries(std::size_t unused) {
    std::vector<CfbEntry> entries(unused + 1);
    entries[0] = {NumberedName(0)};
    for (std::size_t i = 1; i < entries.size(); ++i)
        entries[i].type = 0;
    return CfbFile(entries, 1);
}

// An edit-data file whose four picture members (a bitmap, a PNG, a GIF and a metafile)
// each declare `zeros` bytes of zeros, packed at zlib's best, on layers 1 to 4; with
// shared, the four members are one chain.
inline QByteArray EditDataOfZeroPictures(std::uint32_t zeros, bool shared = false) {
    auto packed = [](const QByteArray& file, int level) {
        uLongf size = compressBound(uLong(file.size()));
        QByteArray out(4 + qsizetype(size), '\0');
        qToLittleEndian<std::uint32_t>(std::uint32_t(file.size()), out.data());
        compress2(reinterpret_cast<Bytef*>(out.data() + 4), &size, reinterpret_cast<const Bytef*>(file.constData()),
                  uLong(file.size()), level);
        out.truncate(4 + qsizetype(size));
        return out;
    };
    QByteArray table = "[Main]\r\nLayerType0000=2\r\n";
    const char* flags[] = {"", "HsPng", "HsGif", "MetaData"};
    for (int n = 1; n <= 4; ++n) {
        const QByteArray k = QByteArray::number(n).rightJustified(4, '0');
        table += "Existence" + k + "=1\r\nImgW" + k + "=10\r\nImgH" + k + "=10\r\nImgPosition" + k + "=" +
                 QByteArray::number(n) + "\r\n";
        if (*flags[n - 1])
            table += QByteArray(flags[n - 1]) + k + "=1\r\n";
    }
    // Stored without compression and long enough to need no mini stream.
    table += ";" + QByteArray(4096, '-') + "\r\n";
    const QByteArray picture = packed(QByteArray(qsizetype(zeros), '\0'), 9);
    std::vector<CfbEntry> entries;
    std::vector<QByteArray> chains;
    for (const char* name : {"Img1.bmp", "Img2.png", "Img3.gif", "Img4.emf"}) {
        entries.push_back({QString::fromLatin1(name), 2, kCfbNone, kCfbNone, kCfbNone, shared ? 0 : int(chains.size()),
                           std::uint32_t(picture.size())});
        if (!shared || chains.empty())
            chains.push_back(picture);
    }
    const QByteArray tableMember = packed(table, 0);
    entries.push_back({QStringLiteral("Save.ini"), 2, kCfbNone, kCfbNone, kCfbNone, int(chains.size()),
                       std::uint32_t(tableMember.size())});
    chains.push_back(tableMember);
    const std::uint32_t top = BalancedSiblings(entries, 0, entries.size());
    return CfbFile(entries, top, chains);
}

// A 24-bit BMP file of width x height pixels, all blue.
inline QByteArray BlueBmp(std::int32_t width, std::int32_t height) {
    const std::int32_t stride = (width * 3 + 3) / 4 * 4;
    QByteArray file(54 + qsizetype(stride) * height, '\0');
    char* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<std::uint32_t>(std::uint32_t(file.size()), p + 2);
    qToLittleEndian<std::uint32_t>(54, p + 10);
    qToLittleEndian<std::uint32_t>(40, p + 14);
    qToLittleEndian<std::int32_t>(width, p + 18);
    qToLittleEndian<std::int32_t>(height, p + 22);
    qToLittleEndian<std::uint16_t>(1, p + 26);
    qToLittleEndian<std::uint16_t>(24, p + 28);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            p[54 + qsizetype(y) * stride + 3 * x] = char(0xFF);
    return file;
}

// A PNG file of width x height RGBA pixels, transparent but for a half-transparent red
// square in its middle third: a picture of a few kilobytes that decodes to 4 bytes a pixel.
inline QByteArray TransparentPng(std::uint32_t width, std::uint32_t height) {
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToBigEndian<std::uint32_t>(std::uint32_t(data.size()), out.data());
        const QByteArray body = QByteArray(type, 4) + data;
        out += body;
        QByteArray crc(4, '\0');
        qToBigEndian<std::uint32_t>(std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
                                    crc.data());
        return out + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian<std::uint32_t>(width, header.data());
    qToBigEndian<std::uint32_t>(height, header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 6; // RGBA
    const qsizetype row = 1 + 4 * qsizetype(width);
    QByteArray rows(row * qsizetype(height), '\0');
    for (std::uint32_t y = height / 3; y < 2 * height / 3; ++y)
        for (std::uint32_t x = width / 3; x < 2 * width / 3; ++x) {
            char* p = rows.data() + qsizetype(y) * row + 1 + 4 * qsizetype(x);
            p[0] = char(200);
            p[1] = 40;
            p[2] = 40;
            p[3] = char(160);
        }
    uLongf size = compressBound(uLong(rows.size()));
    QByteArray packed(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.constData()),
              uLong(rows.size()), 9);
    packed.truncate(qsizetype(size));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", {});
}

// Pages of a few kilobytes whose layers are placed at the largest sizes a page allows:
// their layer tables (Save.ini), the member files they need, and the largest picture a
// load of them draws.
struct TLargeLayerPage {
    QString Name;
    QByteArray Table;
    std::vector<std::pair<QString, QByteArray>> Members; // member name, the file it holds
    std::int64_t Picture = 0;
    bool Heavy = false; // writes gigabytes
    QString PickUp = {}; // the name of a case that picks the bottom layer up after the load
};

inline std::vector<TLargeLayerPage> PagesOfLargeLayers() {
    const auto key = [](const char* name, int n) { return name + QByteArray::number(n).rightJustified(4, '0'); };
    // Layer n at position n, of kind `kind`, placed at (0, 0) w x h.
    const auto layer = [&key](int n, int kind, int w, int h) {
        return key("Existence", n) + "=1\r\n" + key("LayerType", n) + "=" + QByteArray::number(kind) + "\r\n" +
               key("ImgPosition", n) + "=" + QByteArray::number(n) + "\r\n" + key("ImgW", n) + "=" +
               QByteArray::number(w) + "\r\n" + key("ImgH", n) + "=" + QByteArray::number(h) + "\r\n";
    };
    // An outlined ellipse filled red, trans percent transparent.
    const auto ellipse = [&key](int n, int trans) {
        return key("BoxType", n) + "=2\r\n" + key("BoxLine", n) + "=1\r\n" + key("BoxPenWidthMm", n) + "=1\r\n" +
               key("BoxBrushColor", n) + "=255\r\n" + key("BoxBrushTrans", n) + "=" + QByteArray::number(trans) +
               "\r\n";
    };
    const auto picture = [](std::int64_t w, std::int64_t h) { return (w * 3 + 3) / 4 * 4 * h; };
    const QByteArray head = "[Main]\r\nLayerType0000=2\r\n";
    const int side = 18900; // a picture of just under 1 GiB
    std::vector<TLargeLayerPage> pages;
    pages.push_back({QStringLiteral("figure-18900-half-transparent"), head + layer(1, 2, side, side) + ellipse(1, 50),
                     {}, picture(side, side)});
    pages.push_back({QStringLiteral("figure-18900-opaque"), head + layer(1, 2, side, side) + ellipse(1, 0), {},
                     picture(side, side)});
    pages.push_back({QStringLiteral("working-figure-18900-half-transparent"),
                     "[Main]\r\nLayerType0000=2\r\nImgW0000=18900\r\nImgH0000=18900\r\n" + ellipse(0, 50), {},
                     picture(side, side)});
    pages.push_back({QStringLiteral("text-18900"), head + layer(1, 1, side, side), {{QStringLiteral("Text1.txt"), "large"}},
                     picture(side, side)});
    TLargeLayerPage bitmaps{QStringLiteral("five-bitmaps-24x16-at-9999"), head, {}, picture(9999, 9999)};
    for (int n = 1; n <= 5; ++n) {
        bitmaps.Table += layer(n, 0, 9999, 9999);
        bitmaps.Members.push_back({QStringLiteral("Img%1.bmp").arg(n), BlueBmp(24, 16)});
    }
    pages.push_back(bitmaps);
    // Its two pictures (500 MB less 33 KB) take just under half of a disk with 1000 MiB
    // free: the largest figure a load there takes.
    pages.push_back({QStringLiteral("figure-9347-half-transparent"), head + layer(1, 2, 9347, 9347) + ellipse(1, 50),
                     {}, picture(9347, 9347)});
    // A hundred transparent PNG pictures of 3500 x 3500 placed at 700 x 700 over each
    // other: the largest picture is one of them decoded and drawn over white, beside the
    // pictures of the others placed that memory keeps (64 MiB).
    TLargeLayerPage pngs{QStringLiteral("hundred-png-3500-at-700"), head, {}, 3500 * 3500 * 7 + (64 << 20), false,
                         QStringLiteral("pickup-100-png-layers")};
    const QByteArray png = TransparentPng(3500, 3500);
    for (int n = 1; n <= 100; ++n) {
        pngs.Table += layer(n, 0, 700, 700) + key("HsPng", n) + "=1\r\n" + key("ImgX", n) + "=" +
                      QByteArray::number(10 * (n % 10)) + "\r\n" + key("ImgY", n) + "=" +
                      QByteArray::number(10 * (n / 10)) + "\r\n";
        pngs.Members.push_back({QStringLiteral("Img%1.png").arg(n), png});
    }
    pages.push_back(pngs);
    TLargeLayerPage figures{QStringLiteral("forty-figures-6000"), head, {}, picture(6000, 6000), true};
    for (int n = 1; n <= 40; ++n)
        figures.Table += layer(n, 2, 6000, 6000) + ellipse(n, 50);
    pages.push_back(figures);
    return pages;
}

} // namespace hostile
