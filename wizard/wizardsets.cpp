#include "wizard/wizardsets.h"

#include "document/workfiles.h"
#include "platform/inifile.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace {

const QString SetFileName = QStringLiteral("Kwwizard.ini");

QString decimalPoint() {
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QStringLiteral(".") : point;
}

} // namespace

QString WizardSetFileName(const QString& programDataFolder) {
    const QString found = FindFileIgnoringCase(programDataFolder, SetFileName);
    return found.isEmpty() ? programDataFolder + SetFileName : found;
}

QString FormatWizardStretch(double stretch) {
    QString text = QString::number(stretch, 'g', 15);
    text.replace(QLatin1Char('.'), decimalPoint());
    return text;
}

std::optional<double> ParseWizardStretch(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    t.replace(decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QStringList TWizardSets::Names() const {
    QStringList names = IniFile(fileName_).ReadSections();
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        return collator.compare(a.toCaseFolded(), b.toCaseFolded()) < 0;
    });
    return names;
}

bool TWizardSets::Exists(const QString& name) const { return !IniFile(fileName_).ReadSection(name).isEmpty(); }

bool TWizardSets::Write(const QString& name, const TWizardLayout& layout) const {
    IniFile ini(fileName_);
    bool ok = ini.WriteInteger(name, QStringLiteral("WzRow"), layout.WzRow);
    ok = ini.WriteString(name, QStringLiteral("WzStretch"), FormatWizardStretch(layout.WzStretch)) && ok;
    ok = ini.WriteInteger(name, QStringLiteral("WzHeader"), layout.WzHeader) && ok;
    ok = ini.WriteInteger(name, QStringLiteral("WzHeaderLeft"), layout.WzHeaderLeft) && ok;
    ok = ini.WriteInteger(name, QStringLiteral("WzDownSpace"), layout.WzDownSpace) && ok;
    ok = ini.WriteInteger(name, QStringLiteral("WzRightSpace"), layout.WzRightSpace) && ok;
    ok = ini.WriteInteger(name, QStringLiteral("WzCenter"), layout.WzCenter) && ok;
    ok = ini.WriteInteger(name, QStringLiteral("WzCenterColumn"), layout.WzCenterColumn) && ok;
    ok = ini.WriteInteger(name, QStringLiteral("WzBaseSpace"), layout.WzBaseSpace) && ok;
    ok = ini.WriteInteger(name, QStringLiteral("WzRowCollect"), layout.WzRowCollect) && ok;
    return ok;
}

TWizardSets::TRead TWizardSets::Read(const QString& name, TWizardLayout& layout) const {
    const IniFile ini(fileName_);
    if (ini.ReadSection(name).isEmpty())
        return TRead::Missing;
    // Read into a copy: a damaged value must not leave the others half applied.
    TWizardLayout read;
    read.WzRow = ini.ReadInteger(name, QStringLiteral("WzRow"), 2);
    const std::optional<double> stretch =
        ParseWizardStretch(ini.ReadString(name, QStringLiteral("WzStretch"), QStringLiteral("0.5")));
    if (!stretch)
        return TRead::Damaged;
    read.WzStretch = *stretch;
    read.WzHeader = ini.ReadInteger(name, QStringLiteral("WzHeader"), 0);
    read.WzHeaderLeft = ini.ReadInteger(name, QStringLiteral("WzHeaderLeft"), 0);
    read.WzDownSpace = ini.ReadInteger(name, QStringLiteral("WzDownSpace"), 0);
    read.WzRightSpace = ini.ReadInteger(name, QStringLiteral("WzRightSpace"), 0);
    read.WzCenter = ini.ReadInteger(name, QStringLiteral("WzCenter"), 0);
    read.WzCenterColumn = ini.ReadInteger(name, QStringLiteral("WzCenterColumn"), 0);
    read.WzBaseSpace = ini.ReadInteger(name, QStringLiteral("WzBaseSpace"), 4);
    read.WzRowCollect = ini.ReadInteger(name, QStringLiteral("WzRowCollect"), 1);
    layout = read;
    return TRead::Loaded;
}

bool TWizardSets::Erase(const QString& name) const { return IniFile(fileName_).EraseSection(name); }
