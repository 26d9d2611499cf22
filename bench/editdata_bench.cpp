// Saves a page of 30 layers of 4000 x 3000 JPEG photos, unchanged, on A4 (and a 31st
// photo as the working element) to an edit-data file, then loads that file over a
// cleared page. The window's part is left out (a window that does nothing), so the lines
// measure the page picture, the packing, the compound file, the unpacking and the
// layers drawn again. Prints "save-30-layers <milliseconds>" and "load-30-layers
// <milliseconds>", each the better of two runs, and "load-30-layers-floor
// <milliseconds>": reading the layer table and reading and inflating every member a
// load takes from the same file, into memory.
#include "bench/benchui.h"
#include "document/deleteall.h"
#include "document/opening.h"
#include "editdata/editdatafile.h"
#include "editdata/editdataload.h"
#include "editdata/editdatasave.h"
#include "printing/paper.h"
#include "settings/appfolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

class QuietEditDataUi : public TEditDataUi {
public:
    QuietEditDataUi(TDocument& doc, QuietUi& ui) : doc_(doc), ui_(ui) {}
    void ProcessEvents() override {}
    void ClearDocument() override {
        TDeleteAllSettings settings;
        settings.Folders = &AppFolders();
        DeleteAll(doc_, ui_, settings);
    }
    void EnableMainControls(bool) override {}
    void BringMainWindowToFront() override {}
    void FitPreviewToWindow() override {}
    TPageRenderInput PageRenderInput() const override {
        TPageRenderInput input;
        input.WorkFolder = AppFolders().WorkFolder;
        input.PagePixels = ui_.page.size();
        input.WithWorkingElement = true;
        input.WorkingBounds = ui_.image1;
        return input;
    }
    QString SelectedPaperEntry() const override { return A4PaperEntry; }
    bool SelectPaperEntry(const QString& entry) override { return entry == A4PaperEntry; }
    bool InsertPaperEntry(const QString&) override { return false; }
    void ApplyPaperSize() override {}
    void BuildPageBackground() override { ui_.page.fill(Qt::white); }
    void ApplyPrintUnit(std::int32_t) override {}
    void SwitchTextToVertical() override {}

private:
    TDocument& doc_;
    QuietUi& ui_;
};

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
    qputenv("APPDATA", QFile::encodeName(appData.path()));
    if (!SetUpAppFolders(AppFolders(), program.filePath(QStringLiteral("TovrenKW"))).isEmpty())
        return 1;
    const QStringList names = WritePhotos(files.path(), 31);
    if (names.isEmpty())
        return 1;
    const QString target = files.filePath(QStringLiteral("page.kwd"));
    qint64 bestSave = -1, bestLoad = -1, bestLoadFloor = -1;
    for (int run = 0; run < 2; ++run) {
        ClearWorkFolders();
        TDocument doc;
        QuietUi ui;
        QuietEditDataUi edit(doc, ui);
        ui.settings.WorkFolder = AppFolders().WorkFolder;
        ui.settings.UndoFolder = AppFolders().UndoFolder;
        ui.settings.PrintableArea = QRect(13, 11, 767, 1081);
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
    std::printf("save-30-layers %lld\n", static_cast<long long>(bestSave));
    std::printf("load-30-layers %lld\n", static_cast<long long>(bestLoad));
    std::printf("load-30-layers-floor %lld\n", static_cast<long long>(bestLoadFloor));
    return 0;
}
