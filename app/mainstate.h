#pragma once
// The arithmetic and the texts of the main window's state, kept apart from the widgets
// so that tests call them directly: the caption, the floating layer toolbar's place,
// and the paper list and current paper read at start-up.

#include "platform/inifile.h"
#include "printing/paper.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>

inline const QString ProgramTitle = QStringLiteral("Tovren Layzel");

// The caption for the working element's name: the shown form of the name, the
// edit-data file's name in front of it when wanted, the program title and the
// reduced-mode suffix (empty or " [縮小モード]").
QString DocumentCaptionText(const QString& name, const QString& editDataFileName, bool putTitleKwdName,
                            bool bringingUpLayers, const QString& reducedSuffix);

// Where the floating layer toolbar goes for an element at anchor on a page of the given
// pixel size: under the element, else above it, else at the page's foot; never past the
// page's right edge, never left of 0.
QPoint LayerToolbarPosition(const QRect& anchor, QSize toolbar, QSize page);

// A window's place as the settings file keeps it: its frame's left and top and its
// size, any 32-bit values (a hand-edited or damaged file may hold the extremes).
struct TWindowPlace {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// Where a window stored as `window` is shown: where it was, unless less than half of it
// would lie on any of the screens (their available areas); then just inside the
// nearest edge of the screen nearest its middle (the primary when no screen is
// listed), at its own size unless that screen is smaller. A size below 1 counts as 1.
// Computed in 64 bits: the extremes of 32-bit places and sizes neither wrap nor keep a
// window larger than every screen.
QRect PlaceWindowOnScreens(const TWindowPlace& window, const QList<QRect>& screens, const QRect& primary);

struct TStartupPaper {
    QStringList Entries;  // the paper combo's items
    QString Selected;     // the entry to select
    bool StoredList = false;
};

// The paper list and the current paper as the main window's creation reads them:
// a broken stored list gives the built-in one; an empty PaperSizeName comes from
// PaperSizeNumber, which is then deleted; an unparsable name becomes A4 and is
// written; a name not in the list selects "ユーザー定義" and its size becomes the
// user-defined size.
// ParsePaperEntry reads the user-defined size through the program's settings file.
TStartupPaper ReadStartupPaper(IniFile& ini);

// The default print size of start-up: the stored text (already "100%" unless it ends in
// "%" or "dpi") in the print units in force (0 percent, 1 dpi). A text whose number is
// not a positive whole number cannot be converted and counts as "100%"; so does a size
// no picture can take (SizeTextTakeable), in the stored units or in those in force.
// refused, when given, tells whether the stored text was replaced so.
QString StartupDefaultSizeText(const QString& stored, std::int32_t cgScale, bool* refused = nullptr);
// What start-up says of a stored default size that it replaced by used.
QString RefusedDefaultSizeMessage(const QString& stored, const QString& used, const QString& settingsFileName);
