#include "mainstate.h"

#include "settings/appsettings.h"
#include "platform/paths.h"
#include "settings/sizetext.h"

#include <algorithm>

QString DocumentCaptionText(const QString& name, const QString& editDataFileName, bool putTitleKwdName,
                            bool bringingUpLayers, const QString& reducedSuffix) {
    QString shown = name;
    if (name == QStringLiteral("文字レイヤー"))
        shown = QStringLiteral("文字入力中");
    if (bringingUpLayers)
        shown = QStringLiteral("レイヤー移動中･･");
    if (!editDataFileName.isEmpty() && putTitleKwdName) {
        // The stored name of the file without folder and extension. A file that is gone
        // shows the name part of the path it had.
        const QString fileName = ExtractFileName(editDataFileName);
        const QString stem = fileName.left(fileName.size() - ExtractFileExt(fileName).size());
        shown = stem + QStringLiteral(" [") + shown + QLatin1Char(']');
    }
    return shown + QStringLiteral(" - ") + ProgramTitle + reducedSuffix;
}

QPoint LayerToolbarPosition(const QRect& anchor, QSize toolbar, QSize page) {
    int x = anchor.left();
    if (x + toolbar.width() > page.width())
        x = toolbar.width() > page.width() ? 0 : page.width() - toolbar.width();
    int y = anchor.top() + anchor.height();
    if (y + toolbar.height() > page.height()) {
        y = anchor.top() - toolbar.height();
        if (y < 0)
            y = page.height() - toolbar.height();
    }
    return {std::max(x, 0), y};
}

TStartupPaper ReadStartupPaper(IniFile& ini) {
    TStartupPaper result;
    result.Entries = BuiltInPaperList();
    if (const std::optional<QStringList> stored = ReadStoredPaperList(ini)) {
        result.Entries = *stored;
        result.StoredList = true;
    }

    QString name = ini.ReadString(SettingsSection, QStringLiteral("PaperSizeName"), QString());
    if (name.isEmpty()) {
        name = PaperEntryForOldNumber(
            ini.ReadString(SettingsSection, QStringLiteral("PaperSizeNumber"), QStringLiteral("DMPAPER_A4")));
        ini.DeleteKey(SettingsSection, QStringLiteral("PaperSizeNumber"));
    }
    TPaper paper = ParsePaperEntry(name);
    if (paper.Width == -1) {
        name = A4PaperEntry;
        ini.WriteString(SettingsSection, QStringLiteral("PaperSizeName"), name);
        paper = ParsePaperEntry(name);
    }
    if (result.Entries.contains(name)) {
        result.Selected = name;
    } else {
        result.Selected = UserPaperEntry;
        ini.WriteInteger(SettingsSection, QStringLiteral("PaperSizeUserWidth"), paper.Width);
        ini.WriteInteger(SettingsSection, QStringLiteral("PaperSizeUserHeight"), paper.Height);
    }
    return result;
}

QString StartupDefaultSizeText(const QString& stored, std::int32_t cgScale) {
    QString text = stored;
    if (const std::optional<std::int32_t> n = SizeTextNumber(text); !n || *n <= 0)
        text = QStringLiteral("100%");
    return ConvertSizeText(text, cgScale == 1 ? TSizeUnits::Dpi : TSizeUnits::Percent);
}

namespace {

// Squared distance from a point to the nearest point of a rectangle; 0 inside it.
std::int64_t DistanceSquared(QPoint p, const QRect& r) {
    const std::int64_t dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
    const std::int64_t dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
    return dx * dx + dy * dy;
}

} // namespace

QRect PlaceWindowOnScreens(const QRect& window, const QList<QRect>& screens, const QRect& primary) {
    const std::int64_t area = std::int64_t(window.width()) * window.height();
    for (const QRect& screen : screens) {
        const QRect shown = screen.intersected(window);
        if (!shown.isEmpty() && 2 * std::int64_t(shown.width()) * shown.height() >= area)
            return window;
    }
    // The screen nearest the window's middle takes it, moved only as far as it must go
    // to lie wholly inside, so that it stays by the edge it had left by.
    QRect target = primary;
    std::int64_t nearest = -1;
    for (const QRect& screen : screens) {
        if (screen.isEmpty())
            continue;
        const std::int64_t d = DistanceSquared(window.center(), screen);
        if (nearest < 0 || d < nearest) {
            nearest = d;
            target = screen;
        }
    }
    if (target.isEmpty())
        return window;
    const QSize size = window.size().boundedTo(target.size());
    const int x = std::clamp(window.x(), target.left(), target.left() + target.width() - size.width());
    const int y = std::clamp(window.y(), target.top(), target.top() + target.height() - size.height());
    return QRect(QPoint(x, y), size);
}
