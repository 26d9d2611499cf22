/*
 * Stands in for the edit-data main window so that saving and loading run without a real window.
 * Paper selection works on an in-memory list, and the paper, print unit, clearing and vertical
 * switch that a load asks for are kept in public fields for tests to check. The page picture and
 * view scale come from the FakeElementUi shared with the document. ApplyPrintUnit also writes the
 * global AppOptions, so a test must reset it afterwards.
 */
#pragma once
// A main window for saving and loading edit data in tests: the page's paper list, the
// paper and print unit a load applies, and the clearing through the delete-all command.

#include "document/deleteall.h"
#include "document/elementui_fake.h"
#include "editdata/editdataui.h"
#include "platform/numeric.h"
#include "printing/paper.h"
#include "settings/appfolders.h"
#include "settings/appoptions.h"

#include <optional>

class FakeEditDataUi : public TEditDataUi {
public:
    FakeEditDataUi(TDocument& doc, FakeElementUi& ui) : doc_(doc), ui_(ui) {}
    QStringList papers = BuiltInPaperList();
    int selected = 0;
    QStringList applied;
    std::optional<std::int32_t> unit;
    int clears = 0;
    bool vertical = false;

    void ProcessEvents() override {}
    void ClearDocument() override {
        ++clears;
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
        input.ViewScale = ui_.settings.ViewScale;
        // The page is 794 by 1123 pixels at scale 1 and is truncated after scaling, so a ViewScale
        // of 0.5 gives 397 by 561.
        input.PagePixels = QSize(Trunc(794 * input.ViewScale), Trunc(1123 * input.ViewScale));
        input.WithWorkingElement = true;
        input.WorkingBounds = ui_.image1;
        return input;
    }
    QString SelectedPaperEntry() const override { return papers.value(selected); }
    bool SelectPaperEntry(const QString& entry) override {
        const qsizetype i = papers.indexOf(entry);
        if (i < 0)
            return false;
        selected = int(i);
        return true;
    }
    bool InsertPaperEntry(const QString& entry) override {
        if (papers.size() >= MaxPaperEntries)
            return false;
        // A new entry goes in before the last entry, which stays last. If the same entry already
        // appears earlier, that earlier position is the one selected.
        papers.insert(papers.size() - 1, entry);
        return SelectPaperEntry(entry);
    }
    void ApplyPaperSize() override { applied << SelectedPaperEntry(); }
    void BuildPageBackground() override { ui_.page.fill(Qt::white); }
    void ApplyPrintUnit(std::int32_t cgScale) override {
        unit = cgScale;
        AppOptions().CgScale = cgScale;
    }
    void SwitchTextToVertical() override { vertical = true; }

private:
    TDocument& doc_;
    FakeElementUi& ui_;
};
