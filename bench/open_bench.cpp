// Opens 20 large photo-like JPEG files at once, as a drop of 20 files does: 19 become
// layers (work copy, thumbnail, placed picture, page), the first the working element.
// The window's part is left out (a window that does nothing), so the line measures the
// reading, the work files and the drawing. Prints "open-20-jpegs <milliseconds>", the
// better of two runs.
#include "bench/benchui.h"
#include "document/opening.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

int main() {
    QTemporaryDir files;
    QStringList names;
    for (int i = 0; i < 20; ++i) {
        QFile f(files.filePath(QStringLiteral("photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(Photo(i));
        names << f.fileName();
    }
    qint64 best = -1;
    for (int run = 0; run < 2; ++run) {
        QTemporaryDir work;
        QDir(work.path()).mkdir(QStringLiteral("Undo"));
        TDocument doc;
        QuietUi ui;
        ui.settings.WorkFolder = work.path() + QStringLiteral("/");
        ui.settings.UndoFolder = work.path() + QStringLiteral("/Undo/");
        ui.settings.PrintableArea = QRect(13, 11, 767, 1081);
        QElapsedTimer timer;
        timer.start();
        if (!OpenImageFiles(doc, ui, names))
            return 1;
        const qint64 ms = timer.elapsed();
        if (best < 0 || ms < best)
            best = ms;
    }
    std::printf("open-20-jpegs %lld\n", static_cast<long long>(best));
    return 0;
}
