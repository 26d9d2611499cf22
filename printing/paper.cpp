/*
 * Turns paper entries such as "A4 210x297mm" into millimetre sizes and Windows paper codes, checks
 * a stored list, maps the old numeric key onto the built-in list by position, and derives the
 * printable rectangle in page pixels.
 */
#include "paper.h"

#include "settings/appsettings.h"
#include "platform/numeric.h"

#include <array>

namespace {

struct KnownPaper {
    int Width, Height;
    const char* Code;
};
constexpr std::array kKnownPapers{
    KnownPaper{210, 297, "DMPAPER_A4"},
    KnownPaper{148, 210, "DMPAPER_A5"},
    KnownPaper{210, 148, "DMPAPER_A5_ROTATED"},
    KnownPaper{182, 257, "DMPAPER_B5"},
    KnownPaper{100, 148, "DMPAPER_JAPANESE_POSTCARD"},
    KnownPaper{148, 100, "DMPAPER_DBL_JAPANESE_POSTCARD_ROTATED"},
};

// Pixels per millimetre of the page: 10 mm come to 37.8 pixels.
constexpr long double kPixelsPerMm = 3.78L;

} // namespace

QString PaperCodeForSize(int width, int height) {
    for (const KnownPaper& p : kKnownPapers)
        if (p.Width == width && p.Height == height)
            return QString::fromLatin1(p.Code);
    return QString();
}

void ParsePaperEntry(const TPaperEntry& entry, TPaper& paper) {
    // Reset first so every early return leaves Name and PaperCode empty and each size not yet
    // parsed at -1.
    paper = TPaper();
    if (entry == UserPaperEntry) {
        paper.PaperCode = QStringLiteral("DMPAPER_USER");
        paper.Name = UserPaperEntry;
        // Read from the settings with default 0, so a missing user size gives 0, not -1.
        paper.Width = ReadIniInteger(SettingsSection, QStringLiteral("PaperSizeUserWidth"), 0);
        paper.Height = ReadIniInteger(SettingsSection, QStringLiteral("PaperSizeUserHeight"), 0);
        return;
    }
    // The last two characters are taken to be "mm" without looking.
    QString s = entry.left(entry.size() - 2);
    if (s.isEmpty())
        return;
    // Split at the last 'x': "A5横 210x148mm" leaves "A5横 210x148", giving Height 148, then "A5横
    // 210", whose last blank gives Width 210 and Name "A5横".
    const qsizetype x = s.lastIndexOf(QLatin1Char('x'));
    if (x < 0)
        return;
    // A later failure keeps the Height already set, with Width still -1.
    paper.Height = StrToIntDef(s.mid(x + 1), -1);
    if (paper.Height == -1)
        return;
    s.truncate(x);
    const qsizetype blank = s.lastIndexOf(QLatin1Char(' '));
    if (blank < 0)
        return;
    paper.Width = StrToIntDef(s.mid(blank + 1), -1);
    if (paper.Width == -1)
        return;
    // The code is looked up only after both sizes parse; other sizes give an empty code.
    paper.PaperCode = PaperCodeForSize(paper.Width, paper.Height);
    paper.Name = s.left(blank);
}

TPaper ParsePaperEntry(const TPaperEntry& entry) {
    TPaper paper;
    ParsePaperEntry(entry, paper);
    return paper;
}

const QStringList& BuiltInPaperList() {
    // The order matters: PaperEntryForOldNumber maps the code at index i to the entry at index i.
    static const QStringList list{A4PaperEntry,
                                  QStringLiteral("A5 148x210mm"),
                                  QStringLiteral("A5横 210x148mm"),
                                  QStringLiteral("B5 182x257mm"),
                                  QStringLiteral("はがき 100x148mm"),
                                  QStringLiteral("はがき横 148x100mm"),
                                  UserPaperEntry};
    return list;
}

std::optional<QStringList> ReadStoredPaperList(const IniFile& ini) {
    // The count is the last index, not the number of entries: count 0 means one entry, and 255 is
    // the highest accepted.
    const int count = ini.ReadInteger(SettingsSection, QStringLiteral("PaperDefineCount"), -1);
    if (count < 0 || count > MaxPaperEntries - 1)
        return std::nullopt;
    QStringList list;
    for (int i = 0; i <= count; ++i) {
        const QString entry = ini.ReadString(SettingsSection, QStringLiteral("PaperDefine%1").arg(i), QString());
        if (entry.isEmpty())
            return std::nullopt;
        const TPaper paper = ParsePaperEntry(entry);
        if (paper.Width == -1 || paper.Height == -1)
            return std::nullopt;
        list.append(entry);
    }
    // count is at least 0 here, so the list always has an entry to check.
    if (list.back() != UserPaperEntry)
        return std::nullopt;
    return list;
}

QString PaperEntryForOldNumber(const QString& number) {
    if (number.isEmpty())
        return A4PaperEntry;
    static const char* const codes[] = {"DMPAPER_A4", "DMPAPER_A5", "DMPAPER_A5_ROTATED", "DMPAPER_B5",
                                        "DMPAPER_JAPANESE_POSTCARD", "DMPAPER_DBL_JAPANESE_POSTCARD_ROTATED",
                                        "DMPAPER_USER"};
    for (int i = 0; i < 7; ++i)
        if (number == QLatin1String(codes[i]))
            return BuiltInPaperList()[i];
    return QString();
}

bool IsUsablePaperSize(int widthMm, int heightMm) {
    if (widthMm < MinPaperMm || heightMm < MinPaperMm)
        return false;
    // Millimetres to pixels in integers, truncated: 210 mm gives 79380 / 100 = 793 pixels.
    const std::int64_t w = std::int64_t(widthMm) * 378 / 100, h = std::int64_t(heightMm) * 378 / 100;
    return w <= MaxPlacedPosition && h <= MaxPlacedPosition && w * h <= MaxPaperPixels;
}

QRect PrintableFrame(const TPrintableInput& in) {
    if (!in.ShowPrinterLine)
        return QRect(QPoint(0, 0), in.CurrentPagePixels);
    const Real scale = in.ViewScale;
    // Tenths of a millimetre less the non-printable tenths: A4 with 69 and 109 at scale 1 gives
    // Trunc(2031 × 0.378) = 767 by Trunc(2861 × 0.378) = 1081.
    const int width = Trunc((in.PaperWidthMm * 10 - in.NonPrintableW) * kPixelsPerMm / 10 * scale);
    const int height = Trunc((in.PaperHeightMm * 10 - in.NonPrintableH) * kPixelsPerMm / 10 * scale);
    const int top = Trunc(in.TopMarginMm * kPixelsPerMm * scale);
    const int left = Trunc(in.LeftMarginMm * kPixelsPerMm * scale);
    return QRect(left, top, width, height);
}
