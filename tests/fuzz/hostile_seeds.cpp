// Writes the hostile pictures the unit tests make (tests/hostilepictures.h) as seeds
// of the fuzz targets that read them: <folder>/png/, <folder>/metafile/ and the others
// named by a picture's extension.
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
    if (!WriteAll(root + QStringLiteral("/png"), hostile::PngsWithGreedyTextChunks()) ||
        !WriteAll(root + QStringLiteral("/metafile"), hostile::GreedyMetafiles()) || !WriteLarge(root)) {
        std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
