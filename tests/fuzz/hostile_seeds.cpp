// Writes the hostile inputs the unit tests make (tests/hostilepictures.h) as seeds of
// the fuzz targets that read them: <folder>/png/, <folder>/metafile/ and, as layer
// tables, <folder>/editdata_reader/.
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    if (!WriteAll(root + QStringLiteral("/png"), hostile::PngsWithGreedyTextChunks()) ||
        !WriteAll(root + QStringLiteral("/metafile"), hostile::GreedyMetafiles()) ||
        !WriteAll(root + QStringLiteral("/editdata_reader"), AsLayerTables(hostile::LayerTablesOfNoUse()))) {
        std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
