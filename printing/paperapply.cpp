/*
 * Applies a chosen paper entry: repairs a missing user size or falls back to A4, refuses unusable
 * sizes, stores the entry, computes the printable frame and then sets the page model's paper.
 */
#include "printing/paperapply.h"

#include "settings/appsettings.h"
#include "printing/pagebackground.h"

std::optional<TAppliedPaper> ApplyPaperSize(const QString& chosen, TPaperUi& ui, TQuickRep& model,
                                            const TPaperFrameSettings& settings) {
    if (chosen.isEmpty())
        return std::nullopt;
    QString entry = chosen;
    TPaper paper = ParsePaperEntry(entry);
    auto fallBackToA4 = [&] {
        entry = A4PaperEntry;
        paper = ParsePaperEntry(entry);
        ui.SelectPaperEntry(entry);
    };
    if (entry == UserPaperEntry && (paper.Width <= 0 || paper.Height <= 0)) {
        ui.ShowError(UserSizeMissingMessage);
        // Only a 0 result means new sizes were written, so only then is the entry parsed again to
        // read them.
        if (ui.SetUserSize() == 0)
            paper = ParsePaperEntry(entry);
        if (paper.Width <= 0 || paper.Height <= 0) {
            ui.ShowError(UserSizeFallbackMessage);
            fallBackToA4();
        }
    }
    // A sheet beyond any printer's and any bitmap's reach would only fail later, when
    // the page is built; refuse it here, where the paper is still consistent.
    if (!IsUsablePaperSize(paper.Width, paper.Height)) {
        ui.ShowError(PageSizeRefusedMessage);
        fallBackToA4();
    }
    // Written after any fallback, so the stored name is the one actually applied.
    WriteIniString(SettingsSection, QStringLiteral("PaperSizeName"), entry);

    TPrintableInput frame;
    frame.PaperWidthMm = paper.Width;
    frame.PaperHeightMm = paper.Height;
    frame.NonPrintableW = settings.NonPrintableW;
    frame.NonPrintableH = settings.NonPrintableH;
    frame.TopMarginMm = settings.TopMarginMm;
    frame.LeftMarginMm = settings.LeftMarginMm;
    frame.ViewScale = settings.ViewScale;
    frame.ShowPrinterLine = settings.ShowPrinterLine;
    // Read before the page values change below, so without the printer line the frame is the
    // page's previous pixel size.
    frame.CurrentPagePixels = QSize(model.PixelWidth(), model.PixelHeight());

    TAppliedPaper applied{entry, paper, PrintableFrame(frame)};
    // The frame is already computed, so changing the model afterwards does not alter it.
    model.SetPaperSizeCustom();
    model.SetPageValue(TQuickRep::Width, paper.Width);
    model.SetPageValue(TQuickRep::Length, paper.Height);
    return applied;
}
