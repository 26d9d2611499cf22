#include "mainstate.h"

#include "settings/appsettings.h"
#include "platform/paths.h"
#include "settings/sizetext.h"

#include <algorithm>
#include <limits>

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

QString StartupDefaultSizeText(const QString& stored, std::int32_t cgScale, bool* refused) {
    const TSizeUnits units = cgScale == 1 ? TSizeUnits::Dpi : TSizeUnits::Percent;
    const QString converted = ConvertSizeText(stored, units);
    const bool takeable = SizeTextTakeable(stored) && SizeTextTakeable(converted);
    if (refused)
        *refused = !takeable;
    return takeable ? converted : ConvertSizeText(QStringLiteral("100%"), units);
}

QString RefusedDefaultSizeMessage(const QString& stored, const QString& used, const QString& settingsFileName) {
    return QStringLiteral("設定ファイルの画像読込時のデフォルトの大きさ「%1」は、どの画像にも使えない大きさです。\r%2\r"
                          "既定の %3 に戻します。")
        .arg(stored, settingsFileName, used);
}

namespace {

// A rectangle's sides in 64 bits, right and bottom excluded: no sum of 32-bit values
// wraps.
struct TSpan {
    std::int64_t Left, Top, Right, Bottom;
};

TSpan spanOf(const QRect& r) {
    return {r.left(), r.top(), std::int64_t(r.left()) + r.width(), std::int64_t(r.top()) + r.height()};
}

std::int64_t overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

// Squared distance from a point to the nearest point of a rectangle; 0 inside it. In
// long double: the distance of a point at the far end of the 32-bit range squares past
// 64 bits.
long double distanceSquared(long double x, long double y, const TSpan& r) {
    const long double dx = x < r.Left ? r.Left - x : x > r.Right - 1 ? x - (r.Right - 1) : 0;
    const long double dy = y < r.Top ? r.Top - y : y > r.Bottom - 1 ? y - (r.Bottom - 1) : 0;
    return dx * dx + dy * dy;
}

} // namespace

QRect PlaceWindowOnScreens(const TWindowPlace& window, const QList<QRect>& screens, const QRect& primary) {
    const std::int64_t width = std::max<std::int32_t>(window.Width, 1);
    const std::int64_t height = std::max<std::int32_t>(window.Height, 1);
    const TSpan w{window.Left, window.Top, window.Left + width, window.Top + height};
    // At most (2^31 - 1)^2: no product below wraps.
    const std::int64_t area = width * height;
    // A window that ends past the 32-bit range cannot be shown where it is.
    const bool representable =
        w.Right - 1 <= std::numeric_limits<int>::max() && w.Bottom - 1 <= std::numeric_limits<int>::max();
    for (const QRect& screen : screens) {
        if (!representable || screen.isEmpty())
            continue;
        const TSpan s = spanOf(screen);
        const std::int64_t shown = overlap(w.Left, w.Right, s.Left, s.Right) * overlap(w.Top, w.Bottom, s.Top, s.Bottom);
        if (shown > 0 && shown >= area - shown)
            return QRect(window.Left, window.Top, int(width), int(height));
    }
    // The screen nearest the window's middle takes it, moved only as far as it must go
    // to lie wholly inside, so that it stays by the edge it had left by.
    QRect target = primary;
    const long double middleX = (w.Left + w.Right - 1) / 2.0L, middleY = (w.Top + w.Bottom - 1) / 2.0L;
    long double nearest = -1;
    for (const QRect& screen : screens) {
        if (screen.isEmpty())
            continue;
        const long double d = distanceSquared(middleX, middleY, spanOf(screen));
        if (nearest < 0 || d < nearest) {
            nearest = d;
            target = screen;
        }
    }
    if (target.isEmpty()) {
        // No screen to go by: where it was, cut where the 32-bit range ends.
        const auto fitting = [](std::int64_t start, std::int64_t length) {
            return int(std::min<std::int64_t>(length, std::int64_t(std::numeric_limits<int>::max()) - start + 1));
        };
        return QRect(window.Left, window.Top, fitting(window.Left, width), fitting(window.Top, height));
    }
    const TSpan t = spanOf(target);
    const std::int64_t shownWidth = std::min<std::int64_t>(width, target.width());
    const std::int64_t shownHeight = std::min<std::int64_t>(height, target.height());
    const std::int64_t x = std::clamp<std::int64_t>(w.Left, t.Left, t.Right - shownWidth);
    const std::int64_t y = std::clamp<std::int64_t>(w.Top, t.Top, t.Bottom - shownHeight);
    return QRect(int(x), int(y), int(shownWidth), int(shownHeight));
}
