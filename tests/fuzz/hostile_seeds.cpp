// Writes the hostile pictures the unit tests make (tests/hostilepictures.h) as seeds
// of the fuzz targets that read them: <folder>/png/, <folder>/metafile/ and <folder>/jpeg/
// (whose fuzzer takes its options from the first byte: one eighth, best speed here).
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    auto metafiles = hostile::GreedyMetafiles();
    for (auto& file : hostile::MetafilesOfHugeBitmaps())
        metafiles.push_back(file);
    auto jpegs = hostile::JpegsWithEmptyScans();
    for (auto& [name, bytes] : jpegs)
        bytes.prepend('\x07');
    if (!WriteAll(root + QStringLiteral("/png"), hostile::PngsWithGreedyTextChunks()) ||
        !WriteAll(root + QStringLiteral("/metafile"), metafiles) ||
        !WriteAll(root + QStringLiteral("/jpeg"), jpegs)) {
        std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
