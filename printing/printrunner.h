#pragma once
// The print job itself: the page's layers bottom to top and the working element last,
// each drawn on the printer canvas at the printer's resolution; the layers that lie
// under an image or figure are drawn into the print work bitmap as well, so that what
// lies above them is composed over the same pixels. The window's part (the questions,
// the set-up dialog, the buttons) stays with the window; it reaches the job through
// TPrintPageUi.

#include "document/layertable.h"
#include "platform/bigbitmap.h"
#include "printing/printplan.h"
#include "printing/printtext.h"

#include <QImage>
#include <QRect>
#include <QString>

class TNkPrinter;

// What the window tells the job, read when the job starts.
struct TPrintPageInput {
    int Mode = pmWorkingOnly;
    QRect Image1;                 // the working element's rectangle, page pixels
    long double ViewScale = 1;
    bool SmoothZoom = true;
    bool DebugPrinterAbort = false;  // the test switch: the job is abandoned instead of ended
    std::int32_t LayerPartitionLine = kDefaultLayerPartitionLine;  // as the settings hold it
    std::int32_t ScreenPpi = 96;
    TWorkingText WorkingText;
    TPrintPlan Plan;
};

// What the job asks of the window while it runs.
class TPrintPageUi {
public:
    virtual ~TPrintPageUi() = default;
    virtual void ShowCaption(const QString& text) = 0;
    // Serves the message loop, then tells whether the user asked to stop.
    virtual bool CheckPrintAbort() = 0;
    virtual bool PrintAbortRequested() const = 0;
    virtual void ShowError(const QString& message) = 0;
    // The job is about to be ended: it can no longer be cancelled.
    virtual void JobEnding() = 0;
};

enum class TPrintResult {
    Printed,    // the job was ended and went to the printer
    Cancelled,  // the user stopped it: abandoned, "印刷中止しました。" shown
    Discarded,  // DebugPrinterAbort: abandoned at the end without a word
};

// Starts the job titled "Tovren - 印刷", prints and ends or abandons it. On every way out
// the job is ended or abandoned and `workBitmap` is emptied; a failure (the printer
// cannot start, the output cannot be written) raises once that is done. A layer whose
// picture cannot be read is left out with the loader's message and the rest prints.
TPrintResult RunPrintPage(TDocument& doc, TNkPrinter& printer, TBigBitmap& workBitmap, const TPrintPageInput& in,
                          TPrintPageUi& ui);
