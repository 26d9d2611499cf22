#pragma once
// What saving and loading a page need of the main window beyond what putting elements
// down and opening files need (TElementUi): the delete-all, the paper list, the print
// units and the page picture's inputs. The main
// window implements it; tests give a recording fake.

#include "document/pagerender.h"
#include "settings/modeflags.h"

#include <QString>
#include <cstdint>

class TEditDataUi {
public:
    virtual ~TEditDataUi() = default;

    // Pending window messages run once (the caption and the page are painted).
    virtual void ProcessEvents() = 0;

    // The delete-all command's clearing of the page (D1Click), without its guards.
    virtual void ClearDocument() = 0;
    virtual void EnableMainControls(bool enabled) = 0;
    virtual void BringMainWindowToFront() = 0;
    virtual void FitPreviewToWindow() = 0;
    // What the page picture Sample.bmp is drawn from.
    virtual TPageRenderInput PageRenderInput() const = 0;

    // The paper list ComboBox3: its selected entry; an entry selected when the list
    // holds it (false when not); an entry inserted before the last one ("ユーザー定義")
    // and selected, false when the list is full.
    virtual QString SelectedPaperEntry() const = 0;
    virtual bool SelectPaperEntry(const QString& entry) = 0;
    virtual bool InsertPaperEntry(const QString& entry) = 0;
    // The selected paper applied to the page model, and the page background built anew.
    virtual void ApplyPaperSize() = 0;
    virtual void BuildPageBackground() = 0;
    // The print-unit command of the unit: 0 percent (N29Click), 1 dpi (DPID1Click).
    virtual void ApplyPrintUnit(std::int32_t cgScale) = 0;
    // A vertical text working element, just loaded into the text box, switched to
    // vertical writing (TateBtnClick).
    virtual void SwitchTextToVertical() = 0;
};

// EditDataBusy for as long as a save or load runs, also when it ends by an exception.
class TEditDataBusyFlag {
public:
    TEditDataBusyFlag() { EditDataBusy = true; }
    ~TEditDataBusyFlag() { EditDataBusy = false; }
    TEditDataBusyFlag(const TEditDataBusyFlag&) = delete;
    TEditDataBusyFlag& operator=(const TEditDataBusyFlag&) = delete;
};
