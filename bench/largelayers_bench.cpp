// Loads small edit-data files whose layers are placed at the largest sizes a page
// allows: a figure of 18900 x 18900 page pixels (a picture of just under 1 GiB) with a
// half-transparent fill and with an opaque one, such a figure as the working element (the
// window draws its view), a text of that size, five bitmaps of 24 x 16 pixels placed at
// 9999 x 9999, a figure of 9347 x 9347, a hundred transparent PNG pictures of
// 3500 x 3500 placed at 700 x 700 over each other, and, with --all, forty figures of
// 6000 x 6000 (8 GiB of work files). Each file is loaded over a page of one small
// picture by a process of its own, with a window that does nothing; the page of PNG
// pictures then has its bottom layer picked up (the window recomposes the page, as a
// click on the layer does: every layer above it is drawn again over what now lies
// beneath). Prints "<case> <milliseconds>";
// on stderr the process's peak memory beside its bound (the case's largest picture and
// 192 MiB for the program) and the bytes left in the work folder. Fails when a peak
// passes its bound.
//
// largelayers_bench --write <folder> writes the files there, for opening them from the
// command line of the program; largelayers_bench --load <file> is one load.
#include "bench/benchutil.h"
#include "bench/quieteditdataui.h"
#include "document/layerrenderer.h"
#include "document/opening.h"
#include "document/putdown.h"
#include "editdata/editdatafile.h"
#include "editdata/editdataload.h"
#include "hostilecompound.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool WriteCase(const hostile::TLargeLayerPage& c, const QString& fileName) {
    QFile::remove(fileName);
    TStgManager out;
    if (!out.OpenRoot(fileName))
        return false;
    auto write = [&out](const QString& member, const QByteArray& bytes) {
        const QByteArray packed = TPackedStream::Pack(member, bytes);
        return out.OpenStream(member) &&
               out.CurrentStream->Write(packed.constData(), std::int32_t(packed.size())) == packed.size();
    };
    bool ok = write(LayerTableMember, c.Table);
    for (const auto& [member, bytes] : c.Members)
        ok = ok && write(member, bytes);
    return out.CloseRoot() && ok;
}

// The quiet window, but recomposing the page once a document is given, as the
// program's window does.
class RecomposingUi : public QuietUi {
public:
    TDocument* Doc = nullptr;
    std::int32_t Threshold = 0;
    void SetRecomposeThreshold(std::int32_t threshold) override { Threshold = threshold; }
    void RecomposePage() override {
        if (!Doc)
            return;
        TPageBitmaps bitmaps;
        bitmaps.PageBackground = QImage(page.size(), QImage::Format_BGR888);
        bitmaps.PageBackground.fill(Qt::white);
        bitmaps.PageImage = std::move(page);
        TRecomposeSettings settings;
        settings.RecomposeThreshold = Threshold;
        TPageLayerRenderer renderer(1, bitmaps.PageBackground.size(), this);
        ::RecomposePage(*Doc, bitmaps, renderer, settings);
        page = std::move(bitmaps.PageImage);
    }
};

// One load in this process, and the pick-up after it when pickUp; prints "<milliseconds>
// <bytes in the work folder> <milliseconds of the pick-up, or -1>".
int LoadOne(const QString& fileName, bool pickUp) {
    QTemporaryDir appData, program, files;
    if (!SetUpBenchFolders(appData, program))
        return 1;
    const QString before = WritePictureOpenedBefore(files.path());
    if (before.isEmpty())
        return 1;
    TDocument doc;
    RecomposingUi ui;
    QuietEditDataUi edit(doc, ui);
    StartQuietPage(ui);
    if (!OpenImageFiles(doc, ui, {before}))
        return 2;
    QElapsedTimer timer;
    timer.start();
    if (!LoadEditData(doc, ui, edit, fileName))
        return 3;
    const qint64 loaded = timer.elapsed();
    qint64 pickedUp = -1;
    if (pickUp) {
        ui.Doc = &doc;
        timer.restart();
        if (!SelectLayer(doc, ui, 1))
            return 4;
        pickedUp = timer.elapsed();
    }
    std::printf("%lld %lld %lld\n", static_cast<long long>(loaded),
                static_cast<long long>(BytesBelow(AppFolders().WorkFolder)), static_cast<long long>(pickedUp));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--load") == 0) {
        QGuiApplication app(argc, argv);
        return LoadOne(QString::fromLocal8Bit(argv[2]), argc == 4 && std::strcmp(argv[3], "--pickup") == 0);
    }
    QCoreApplication app(argc, argv);
    const bool all = argc == 2 && std::strcmp(argv[1], "--all") == 0;
    const QString writeTo = argc == 3 && std::strcmp(argv[1], "--write") == 0 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir files;
    const QString folder = writeTo.isEmpty() ? files.path() : writeTo;
    int failures = 0;
    for (const hostile::TLargeLayerPage& c : hostile::PagesOfLargeLayers()) {
        const QByteArray name = c.Name.toLatin1();
        const QString fileName = folder + QLatin1Char('/') + c.Name + QStringLiteral(".kwd");
        if (!WriteCase(c, fileName))
            return 1;
        if (!writeTo.isEmpty() || (c.Heavy && !all))
            continue;
        // The load in a process of its own, its peak taken as it ends.
        const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
        const QByteArray file = QFile::encodeName(fileName);
        const QByteArray report = QFile::encodeName(files.filePath(QStringLiteral("report.txt")));
        char* args[] = {const_cast<char*>(self.constData()), const_cast<char*>("--load"),
                        const_cast<char*>(file.constData()),
                        c.PickUp.isEmpty() ? nullptr : const_cast<char*>("--pickup"), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, report.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, self.constData(), &actions, nullptr, args, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s: the load failed\n", name.constData());
            ++failures;
            continue;
        }
        QFile reported(QString::fromLocal8Bit(report));
        if (!reported.open(QIODevice::ReadOnly))
            return 1;
        const QList<QByteArray> out = reported.readAll().trimmed().split(' ');
        const std::int64_t peak = std::int64_t(usage.ru_maxrss) << 10;
        const std::int64_t bound = c.Picture + (std::int64_t(192) << 20);
        Print(name.constData(), out.value(0).toDouble());
        if (!c.PickUp.isEmpty())
            Print(c.PickUp.toLatin1().constData(), out.value(2).toDouble());
        std::fprintf(stderr, "%s: peak %lld MB (bound %lld MB), work folder %lld MB\n", name.constData(),
                     static_cast<long long>(peak >> 20), static_cast<long long>(bound >> 20),
                     static_cast<long long>(out.value(1).toLongLong() >> 20));
        if (peak > bound)
            ++failures;
    }
    return failures == 0 ? 0 : 2;
}
