#include "mainstate.h"

#include "app/appsettings.h"
#include "platform/paths.h"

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

const QStringList& BuiltInPaperList() {
    static const QStringList list{A4PaperEntry,
                                  QStringLiteral("A5 148x210mm"),
                                  QStringLiteral("A5横 210x148mm"),
                                  QStringLiteral("B5 182x257mm"),
                                  QStringLiteral("はがき 100x148mm"),
                                  QStringLiteral("はがき横 148x100mm"),
                                  UserPaperEntry};
    return list;
}

QString PaperEntryForPaperNumber(const QString& code) {
    static const char* const codes[] = {"DMPAPER_A4", "DMPAPER_A5", "DMPAPER_A5_ROTATED", "DMPAPER_B5",
                                        "DMPAPER_JAPANESE_POSTCARD", "DMPAPER_DBL_JAPANESE_POSTCARD_ROTATED",
                                        "DMPAPER_USER"};
    if (code.isEmpty())
        return A4PaperEntry;
    for (int i = 0; i < 7; ++i)
        if (code == QLatin1String(codes[i]))
            return BuiltInPaperList().at(i);
    return QString();
}

TStartupPaper ReadStartupPaper(IniFile& ini, const TPaperParser& parse) {
    TStartupPaper result;
    result.Entries = BuiltInPaperList();

    const std::int32_t count = ReadStartupInteger(ini, "PaperDefineCount");
    if (count >= 0) {
        QStringList stored;
        bool failed = false;
        for (std::int32_t i = 0; i <= count && !failed; ++i) {
            const QString entry = ini.ReadString(SettingsSection, QStringLiteral("PaperDefine%1").arg(i), QString());
            const TPaper paper = entry.isEmpty() ? TPaper{} : parse(entry);
            failed = entry.isEmpty() || paper.Width == -1 || paper.Height == -1;
            stored.append(entry);
        }
        if (!failed && stored.last() == UserPaperEntry) {
            result.Entries = stored;
            result.StoredList = true;
        }
    }

    QString name = ini.ReadString(SettingsSection, QStringLiteral("PaperSizeName"), QString());
    if (name.isEmpty()) {
        name = PaperEntryForPaperNumber(
            ini.ReadString(SettingsSection, QStringLiteral("PaperSizeNumber"), QStringLiteral("DMPAPER_A4")));
        ini.DeleteKey(SettingsSection, QStringLiteral("PaperSizeNumber"));
    }
    TPaper paper = parse(name);
    if (paper.Width == -1) {
        name = A4PaperEntry;
        ini.WriteString(SettingsSection, QStringLiteral("PaperSizeName"), name);
        paper = parse(name);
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

QString StartupDefaultSizeText(const QString& stored, std::int32_t cgScale,
                               const std::function<std::int32_t(std::int32_t)>& percentToDpi,
                               const std::function<std::int32_t(std::int32_t)>& dpiToPercent) {
    const bool isPercent = stored.endsWith(QLatin1Char('%'));
    const bool wantPercent = cgScale == 0;
    if (isPercent == wantPercent)
        return stored;
    bool ok = false;
    std::int32_t n = stored.left(stored.size() - (isPercent ? 1 : 3)).toInt(&ok);
    if (!ok || n <= 0)
        return wantPercent ? QStringLiteral("100%") : QString::number(percentToDpi(100)) + QStringLiteral("dpi");
    return wantPercent ? QString::number(dpiToPercent(n)) + QLatin1Char('%')
                       : QString::number(percentToDpi(n)) + QStringLiteral("dpi");
}
