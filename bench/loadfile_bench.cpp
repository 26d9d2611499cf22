// Loads each edit-data file named on the command line over a page holding one small
// picture, as the load command does, with a window that does nothing. Prints one line a
// file: "<name> <milliseconds> loaded|refused <bytes written> <bytes in the work folder>",
// the bytes written being all that the process handed to write() during the load. Run
// under /usr/bin/time -v it tells the most memory any of the files took.
#include "bench/benchutil.h"
#include "bench/quieteditdataui.h"
#include "document/opening.h"
#include "editdata/editdataload.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

qint64 BytesWritten() {
    return ProcSelfNumber(QStringLiteral("io"), "wchar:");
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTemporaryDir appData, program, files;
    if (!SetUpBenchFolders(appData, program))
        return 1;
    const QString before = WritePictureOpenedBefore(files.path());
    if (before.isEmpty())
        return 1;
    for (int i = 1; i < argc; ++i) {
        TDocument doc;
        QuietUi ui;
        QuietEditDataUi edit(doc, ui);
        StartQuietPage(ui);
        if (!OpenImageFiles(doc, ui, {before}))
            return 2;
        const QString name = QString::fromLocal8Bit(argv[i]);
        const qint64 written = BytesWritten();
        QElapsedTimer timer;
        timer.start();
        const bool loaded = LoadEditData(doc, ui, edit, name);
        const qint64 ms = timer.elapsed();
        std::printf("%s %lld %s %lld %lld\n", qPrintable(QFileInfo(name).fileName()), static_cast<long long>(ms),
                    loaded ? "loaded" : "refused", static_cast<long long>(BytesWritten() - written),
                    static_cast<long long>(BytesBelow(AppFolders().WorkFolder)));
        std::fflush(stdout);
    }
    return 0;
}
