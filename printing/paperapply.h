#pragma once
// Choosing the paper: applying an entry of the paper list to the page model, with the
// user-defined size's checks and the sane-size guard.

#include "platform/quickrep.h"
#include "printing/paper.h"

#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>

inline const QString UserSizeMissingMessage =
    QStringLiteral("ユーザー定義サイズが定義されていません。\rもしくは0以下になっています。1以上の値を入れてください。");
inline const QString UserSizeFallbackMessage = QStringLiteral("0以下のサイズは設定出来ません。\rA4サイズに設定します。");

// What applying a paper needs of the main window and the support library.
class TPaperUi {
public:
    virtual ~TPaperUi() = default;
    virtual void ShowError(const QString& message) = 0;
    // The support library's user-size dialog: 0 when new sizes were written to the
    // settings, anything else when nothing changed or the call failed.
    virtual std::int32_t SetUserSize() = 0;
    // Selects the entry in the paper combo without running its change handler.
    virtual void SelectPaperEntry(const QString& entry) = 0;
};

// The printer's geometry and the options that shape the printable frame.
struct TPaperFrameSettings {
    int NonPrintableW = 69, NonPrintableH = 109; // 0.1 mm
    Real TopMarginMm = 0, LeftMarginMm = 0;
    Real ViewScale = 1;
    bool ShowPrinterLine = true;
};

struct TAppliedPaper {
    QString Entry; // the entry applied (A4 when the chosen one was refused)
    TPaper Paper;
    QRect Frame;   // the printable area on the page, in page pixels at the view scale
};

// Applies entry: a user-defined size that is missing asks for one once and falls back to
// A4; a size that is no usable paper (IsUsablePaperSize) is refused with PageSizeRefusedMessage
// and A4 is applied instead. Writes the entry to PaperSizeName, computes the frame from
// the page model's size as it is now, then gives the model the paper's millimetres.
// nullopt (nothing done) for an empty entry.
std::optional<TAppliedPaper> ApplyPaperSize(const QString& entry, TPaperUi& ui, TQuickRep& model,
                                            const TPaperFrameSettings& settings);
