#pragma once
// Papers: the entry text "<name> <width>x<height>mm", the parsed record, the built-in
// list and the list stored in the settings, and the printable-area rectangle.

#include "platform/inifile.h"
#include "settings/layerlimits.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

using TPaperEntry = QString;

inline const QString UserPaperEntry = QStringLiteral("ユーザー定義");
inline const QString A4PaperEntry = QStringLiteral("A4 210x297mm");
inline constexpr int MaxPaperEntries = 256;

struct TPaper {
    QString Name;      // the text before the size; empty when the size is not parsed
    QString PaperCode; // "DMPAPER_A4"... for the known sizes, "DMPAPER_USER", else empty
    int Width = -1;    // millimetres; -1 when not parsed
    int Height = -1;
};

// Never fails: what does not parse stays -1. The user-defined entry takes its size from
// PaperSizeUserWidth and PaperSizeUserHeight of the settings.
void ParsePaperEntry(const TPaperEntry& entry, TPaper& paper);
TPaper ParsePaperEntry(const TPaperEntry& entry);

// The Windows paper constant's name for a size, empty for other sizes.
QString PaperCodeForSize(int width, int height);

// "A4 210x297mm" ... "ユーザー定義": the list of a fresh installation.
const QStringList& BuiltInPaperList();

// The list stored as PaperDefineCount and PaperDefine0.., or nullopt when none is stored
// or any of it is unusable (an empty or unparsable entry, the last not "ユーザー定義").
std::optional<QStringList> ReadStoredPaperList(const IniFile& ini);

// The older key PaperSizeNumber's text as a paper entry; empty for an unknown text.
QString PaperEntryForOldNumber(const QString& paperSizeNumber);

// A paper is usable when it is at least 1 mm each way, its page at 3.78 pixels a
// millimetre is no larger than that of a 2000 mm square sheet (the page's pictures are
// held several times over), and neither side passes the farthest place of an element:
// a long banner of 2500 x 300 mm is a page, a sheet of 3000 x 3000 mm is not.
inline constexpr int MinPaperMm = 1;
inline constexpr std::int64_t MaxPaperPixels = std::int64_t(MaxSheetSide) * MaxSheetSide;
bool IsUsablePaperSize(int widthMm, int heightMm);

// The printable area on the page in page pixels at the view scale, from the paper's
// millimetres, the printer's non-printable width and height (0.1 mm) and the page
// margins (mm). Without the printer line the whole current page is printable.
struct TPrintableInput {
    int PaperWidthMm = 0, PaperHeightMm = 0;
    int NonPrintableW = 0, NonPrintableH = 0;
    long double TopMarginMm = 0, LeftMarginMm = 0;
    long double ViewScale = 1;
    bool ShowPrinterLine = true;
    QSize CurrentPagePixels; // used when ShowPrinterLine is off
};
QRect PrintableFrame(const TPrintableInput& in);
