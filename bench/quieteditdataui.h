#pragma once
// The edit-data commands' window for the benchmarks: it does nothing, but clears the
// page as the window does and draws the page's background white.
#include "bench/benchui.h"
#include "document/deleteall.h"
#include "editdata/editdataui.h"
#include "printing/paper.h"
#include "settings/appfolders.h"

#include <QFile>
#include <QTemporaryDir>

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

// The program's folders under appData, as a start with that APPDATA and the program in
// program makes them; false when they cannot be made.
inline bool SetUpBenchFolders(const QTemporaryDir& appData, const QTemporaryDir& program) {
    qputenv("APPDATA", QFile::encodeName(appData.path()));
    return SetUpAppFolders(AppFolders(), program.filePath(QStringLiteral("TovrenKW"))).isEmpty();
}

// A run's page made fresh: the work folders emptied, and the window's settings on them
// with an A4 page's printable area.
inline void StartQuietPage(QuietUi& ui) {
    ClearWorkFolders();
    ui.settings.WorkFolder = AppFolders().WorkFolder;
    ui.settings.UndoFolder = AppFolders().UndoFolder;
    ui.settings.PrintableArea = QRect(13, 11, 767, 1081);
}
