// Saves a page of 30 layers of 4000 x 3000 JPEG photos, unchanged, on A4 (and a 31st
// photo as the working element) to an edit-data file, then loads that file over a
// cleared page. The window's part is left out (a window that does nothing), so the lines
// measure the page picture, the packing, the compound file, the unpacking and the
// layers drawn again. Prints "save-30-layers <milliseconds>" and "load-30-layers
// <milliseconds>", each the better of two runs, and "load-30-layers-floor
// <milliseconds>": reading the layer table and reading and inflating every member a
// load takes from the same file, into memory.
//
// "save-30-layers-floor" is what no save can do without: the same member files read, packed
// and written one after the other into a file beside the target, which is synced once and
// renamed into place.
#include "bench/quieteditdataui.h"
#include "document/opening.h"
#include "editdata/editdatafile.h"
#include "editdata/editdataload.h"
#include "editdata/editdatasave.h"
#include "settings/appfolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

namespace {

// The members of the file the save wrote, unpacked into folder, by member name.
QStringList UnpackMembers(const QString& kwd, const QString& folder) {
    TStgManager manager;
    if (!manager.OpenRootReadOnly(kwd))
        return {};
    QStringList names;
    for (int i = 0; i < manager.Root->StreamCount(); ++i)
        names << manager.Root->StreamList.Name(i);
    for (const QString& name : names) {
        if (!manager.OpenExistingStream(name))
            return {};
        QByteArray member(qsizetype(GetStreamSize(manager.CurrentStream)), Qt::Uninitialized);
        manager.CurrentStream->Read(member.data(), std::int32_t(member.size()));
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(TPackedStream::Unpack(name, member, MaxSourceBytes)) < 0)
            return {};
    }
    return names;
}

// The floor's one run, in milliseconds; -1 when a file could not be read or written.
qint64 PackAndWrite(const QString& folder, const QStringList& names, const QString& target) {
    QElapsedTimer timer;
    timer.start();
    const QString temp = target + QStringLiteral(".floor");
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    for (const QString& name : names) {
        QFile in(folder + QLatin1Char('/') + name);
        if (!in.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray packed = TPackedStream::Pack(name, in.readAll());
        if (out.write(packed) != packed.size())
            return -1;
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return -1;
    out.close();
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
        return -1;
    return timer.elapsed();
}

// Every member a load unpacks, read and inflated; the bytes, so that nothing is
// optimised away.
qint64 ReadAndInflateMembers(const QString& fileName) {
    TEditDataFile file;
    if (!file.OpenForReading(fileName))
        return -1;
    const TEditDataTable table = ReadLayerTable(file.ReadMember(LayerTableMember, MaxLayerTableBytes));
    qint64 bytes = 0;
    for (int n = 0; n <= LastLayer; ++n) {
        const TEditDataElement& e = table.Elements[size_t(n)];
        if (n != 0 && e.Existence != 1)
            continue;
        const QString member = ReaderMemberName(e, n);
        if (!member.isEmpty())
            bytes += file.ReadMember(member, MemberLimit(member)).size();
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTemporaryDir appData, program, files;
    if (!SetUpBenchFolders(appData, program))
        return 1;
    const QStringList names = WritePhotos(files.path(), 31);
    if (names.isEmpty())
        return 1;
    const QString target = files.filePath(QStringLiteral("page.kwd"));
    qint64 bestSave = -1, bestLoad = -1, bestLoadFloor = -1;
    for (int run = 0; run < 2; ++run) {
        TDocument doc;
        QuietUi ui;
        QuietEditDataUi edit(doc, ui);
        StartQuietPage(ui);
        if (!OpenImageFiles(doc, ui, names))
            return 2;

        QElapsedTimer timer;
        timer.start();
        if (!SaveEditData(doc, ui, edit, target, 1.0f))
            return 3;
        const qint64 save = timer.elapsed();

        edit.ClearDocument();
        timer.restart();
        if (!LoadEditData(doc, ui, edit, target) || GetLayerCount(doc) != 31)
            return 4;
        const qint64 load = timer.elapsed();
        bestSave = bestSave < 0 ? save : std::min(bestSave, save);
        bestLoad = bestLoad < 0 ? load : std::min(bestLoad, load);

        timer.restart();
        if (ReadAndInflateMembers(target) <= 0)
            return 5;
        const qint64 loadFloor = timer.elapsed();
        bestLoadFloor = bestLoadFloor < 0 ? loadFloor : std::min(bestLoadFloor, loadFloor);
    }
    QTemporaryDir unpacked;
    const QStringList members = UnpackMembers(target, unpacked.path());
    if (members.isEmpty())
        return 5;
    qint64 floor = -1;
    for (int run = 0; run < 2; ++run) {
        const qint64 ms = PackAndWrite(unpacked.path(), members, files.filePath(QStringLiteral("floor.kwd")));
        if (ms < 0)
            return 6;
        floor = floor < 0 ? ms : std::min(floor, ms);
    }
    std::printf("save-30-layers %lld\n", static_cast<long long>(bestSave));
    std::printf("save-30-layers-floor %lld\n", static_cast<long long>(floor));
    std::printf("load-30-layers %lld\n", static_cast<long long>(bestLoad));
    std::printf("load-30-layers-floor %lld\n", static_cast<long long>(bestLoadFloor));
    return 0;
}
