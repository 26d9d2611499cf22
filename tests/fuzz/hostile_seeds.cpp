// Writes the hostile pictures and compound files the unit tests make
// (tests/hostilepictures.h, tests/hostilecompound.h) as seeds of the fuzz targets that
// read them: <folder>/png/, <folder>/metafile/, <folder>/jpeg/ (whose fuzzer takes its
// options from the first byte: one eighth, best speed here), the others named by a
// picture's extension, <folder>/storage_reader/ and <folder>/editdata_reader/ (whose
// inputs begin with the byte choosing a whole file or a layer table alone).
#include "hostilecompound.h"
#include "hostilepictures.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

bool WriteAll(const QString& folder, const std::vector<std::pair<QString, QByteArray>>& files) {
    if (!QDir().mkpath(folder))
        return false;
    for (const auto& [name, bytes] : files) {
        QFile out(folder + QLatin1Char('/') + name);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// The edit-data fuzzer reads a layer table alone when its first byte is 1.
std::vector<std::pair<QString, QByteArray>> AsLayerTables(std::vector<std::pair<QString, QByteArray>> files) {
    for (auto& file : files)
        file.second.prepend('\1');
    return files;
}

// The layer tables of the pages of large layers.
std::vector<std::pair<QString, QByteArray>> LargeLayerTables() {
    std::vector<std::pair<QString, QByteArray>> tables;
    for (const hostile::TLargeLayerPage& page : hostile::PagesOfLargeLayers())
        tables.push_back({page.Name + QStringLiteral(".ini"), page.Table});
    return tables;
}

// Each large picture into the seeds of the parser of its kind (the folder its extension names).
bool WriteLarge(const QString& root) {
    for (const auto& [name, bytes] : hostile::LargePicturesOfFewBytes())
        if (!WriteAll(root + QLatin1Char('/') + name.section(QLatin1Char('.'), -1), {{name, bytes}}))
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const std::vector<std::pair<QString, QByteArray>> compound = {
        {QStringLiteral("streams-sharing-one-chain.cfb"), hostile::StreamsSharingOneChain(40, 64 << 10)},
        {QStringLiteral("storages-1000-deep.cfb"), hostile::NestedStorages(1000)},
        {QStringLiteral("empty-streams-5000.cfb"), hostile::ManyEmptyStreams(5000)},
        {QStringLiteral("directory-of-7100-entries.cfb"), hostile::DirectoryOfUnusedEntries(7098)},
    };
    const QByteArray wholeFile(1, '\0');
    const std::vector<std::pair<QString, QByteArray>> editData = {
        {QStringLiteral("pictures-of-zeros.kwd"), wholeFile + hostile::EditDataOfZeroPictures(64 << 20)},
        {QStringLiteral("pictures-of-zeros-on-one-chain.kwd"), wholeFile + hostile::EditDataOfZeroPictures(64 << 20, true)},
    };
    auto metafiles = hostile::GreedyMetafiles();
    for (auto& file : hostile::MetafilesOfHugeBitmaps())
        metafiles.push_back(file);
    metafiles.push_back({QStringLiteral("two-page-bitmaps.emf"), hostile::EmfOfTwoPageBitmaps()});
    // The zigzag's shape is what a seed needs; its length, which the unit tests and the
    // metafile benchmark take to the full 20,000 points, would only slow every mutation.
    metafiles.push_back({QStringLiteral("zigzag-polygon-2000.emf"), hostile::EmfOfZigzagPolygon(2000)});
    metafiles.push_back({QStringLiteral("zigzag-outline-2000.emf"), hostile::EmfOfZigzagPolygon(2000, 3)});
    // The costly drawings of a metafile's work, each at a size that shows its shape.
    metafiles.push_back({QStringLiteral("dashed-ellipse-1e20.emf"), hostile::EmfOfDashedEllipse(1e20f)});
    metafiles.push_back({QStringLiteral("dashed-ellipse-1e6.emf"), hostile::EmfOfDashedEllipse(1e6f)});
    metafiles.push_back({QStringLiteral("zigzag-clip-10-records.emf"), hostile::EmfOfZigzagClip(2000, 10)});
    metafiles.push_back({QStringLiteral("intersected-zigzag-clips.emf"), hostile::EmfOfZigzagClip(2000, 1, true)});
    metafiles.push_back({QStringLiteral("excluded-clips-saved.wmf"), hostile::WmfOfExcludedClips(400)});
    metafiles.push_back({QStringLiteral("excluded-clips-saved.emf"), hostile::EmfOfExcludedClips(400)});
    metafiles.push_back({QStringLiteral("wide-pen-zigzag-2000.emf"), hostile::EmfOfWidePenZigzag(2000, 2000000000u)});
    metafiles.push_back({QStringLiteral("zero-advance-glyphs-2000.emf"), hostile::EmfOfGlyphsOnOnePlace(2000, -1200)});
    metafiles.push_back({QStringLiteral("full-object-table.wmf"), hostile::WmfOfFullObjectTable(1000)});
    metafiles.push_back({QStringLiteral("default-pen-zigzag-2000.emf"), hostile::EmfOfDefaultPenZigzag(2000)});
    auto jpegs = hostile::JpegsWithEmptyScans();
    for (auto& [name, bytes] : jpegs)
        bytes.prepend('\x07');
    if (!WriteAll(root + QStringLiteral("/png"), hostile::PngsWithGreedyTextChunks()) ||
        !WriteAll(root + QStringLiteral("/metafile"), metafiles) ||
        !WriteAll(root + QStringLiteral("/jpeg"), jpegs) || !WriteLarge(root) ||
        !WriteAll(root + QStringLiteral("/mag"), hostile::MagPicturesHeldOnce()) ||
        !WriteAll(root + QStringLiteral("/storage_reader"), compound) ||
        !WriteAll(root + QStringLiteral("/editdata_reader"), editData) ||
        !WriteAll(root + QStringLiteral("/editdata_reader"), AsLayerTables(hostile::LayerTablesOfNoUse())) ||
        !WriteAll(root + QStringLiteral("/editdata_reader"), AsLayerTables(LargeLayerTables()))) {
        std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
