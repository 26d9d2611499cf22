/*
 * Stores and finds the wizard's named layout sets as sections of an ini file, reopening the file
 * on each call. The magnification is written as text with the user's decimal separator, and it is
 * read back through the same separator mapping. Set names are sorted the same way as the image
 * order's file names.
 */
#include "wizard/wizardsets.h"

#include "document/wizardkeys.h"
#include "document/workfiles.h"
#include "platform/inifile.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace {

const QString SetFileName = QStringLiteral("Kwwizard.ini");

QString decimalPoint() {
    const QString point = QLocale::system().decimalPoint();
    // Falls back to a point when the locale reports an empty separator.
    return point.isEmpty() ? QStringLiteral(".") : point;
}

} // namespace

QString WizardSetFileName(const QString& programDataFolder) {
    const QString found = FindFileIgnoringCase(programDataFolder, SetFileName);
    return found.isEmpty() ? programDataFolder + SetFileName : found;
}

QString FormatWizardStretch(double stretch) {
    // For example, 0.5 becomes "0.5", then "0,5" under a comma locale.
    QString text = QString::number(stretch, 'g', 15);
    text.replace(QLatin1Char('.'), decimalPoint());
    return text;
}

std::optional<double> ParseWizardStretch(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The user's separator is mapped back to a point before the C-locale parse, so "0,5" and "0.5"
    // both give 0.5 under a comma locale.
    t.replace(decimalPoint(), QStringLiteral("."));
    bool ok = false;
    // The C locale makes the parse independent of the user's settings; ok is false for any text
    // that is not a number.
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

// A section with no keys counts as absent.
bool TWizardSets::Exists(const QString& name) const { return !IniFile(fileName_).ReadSection(name).isEmpty(); }

bool TWizardSets::Write(const QString& name, const TWizardLayout& layout) const {
    IniFile ini(fileName_);
    bool ok = true;
    WriteWizardLayout(layout, FormatWizardStretch(layout.WzStretch),
                      [&](const QString& key, const QString& text) {
                          // WriteString is evaluated before ok, so every key is still written
                          // after a failure, while one failure makes the result false.
                          ok = ini.WriteString(name, key, text) && ok;
                      });
    return ok;
}

TWizardSets::TRead TWizardSets::Read(const QString& name, TWizardLayout& layout) const {
    const IniFile ini(fileName_);
    if (ini.ReadSection(name).isEmpty())
        return TRead::Missing;
    // Read whole before anything changes: a damaged value must not leave the others half applied.
    const std::optional<TWizardLayout> read = ReadWizardLayout(ini, name, ParseWizardStretch);
    if (!read)
        return TRead::Damaged;
    // Assigned only once the whole read has succeeded.
    layout = *read;
    return TRead::Loaded;
}

bool TWizardSets::Erase(const QString& name) const { return IniFile(fileName_).EraseSection(name); }
