// Opens 20 large photo-like JPEG files at once, as a drop of 20 files does: 19 become
// layers (work copy, thumbnail, placed picture, page), the first the working element.
// The window's part is left out (a window that does nothing), so the line measures the
// reading, the work files and the drawing. Prints "open-20-jpegs <milliseconds>", the
// better of two runs.
#include "bench/benchui.h"
#include "document/opening.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

int main() {
    QTemporaryDir files;
    const QStringList names = WritePhotos(files.path(), 20);
    if (names.isEmpty())
        return 1;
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
