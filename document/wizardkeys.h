#pragma once
// The ten keys of a TWizardLayout, as the edit-data file's layer table and the wizard's
// setting sets both store them: the same names, order and defaults. The two files
// differ only in how WzStretch is written as text, so that text is the caller's.

#include "document/layertable.h"

#include <QString>
#include <optional>

// Each value handed to write(key, text) in the stored order; whole numbers in decimal.
template <class Write>
void WriteWizardLayout(const TWizardLayout& layout, const QString& stretchText, Write&& write) {
    write(QStringLiteral("WzRow"), QString::number(layout.WzRow));
    write(QStringLiteral("WzStretch"), stretchText);
    write(QStringLiteral("WzHeader"), QString::number(layout.WzHeader));
    write(QStringLiteral("WzHeaderLeft"), QString::number(layout.WzHeaderLeft));
    write(QStringLiteral("WzDownSpace"), QString::number(layout.WzDownSpace));
    write(QStringLiteral("WzRightSpace"), QString::number(layout.WzRightSpace));
    write(QStringLiteral("WzCenter"), QString::number(layout.WzCenter));
    write(QStringLiteral("WzCenterColumn"), QString::number(layout.WzCenterColumn));
    write(QStringLiteral("WzBaseSpace"), QString::number(layout.WzBaseSpace));
    write(QStringLiteral("WzRowCollect"), QString::number(layout.WzRowCollect));
}

// The values of one section of a profile file (IniFile or IniSnapshot), each missing key
// taking its default. WzStretch's text ("0.5" when missing) becomes a number through
// parseStretch; nullopt from it refuses the whole layout.
template <class Ini, class ParseStretch>
std::optional<TWizardLayout> ReadWizardLayout(const Ini& ini, const QString& section,
                                              ParseStretch&& parseStretch) {
    TWizardLayout w;
    w.WzRow = ini.ReadInteger(section, QStringLiteral("WzRow"), 2);
    const std::optional<double> stretch =
        parseStretch(ini.ReadString(section, QStringLiteral("WzStretch"), QStringLiteral("0.5")));
    if (!stretch)
        return std::nullopt;
    w.WzStretch = *stretch;
    w.WzHeader = ini.ReadInteger(section, QStringLiteral("WzHeader"), 0);
    w.WzHeaderLeft = ini.ReadInteger(section, QStringLiteral("WzHeaderLeft"), 0);
    w.WzDownSpace = ini.ReadInteger(section, QStringLiteral("WzDownSpace"), 0);
    w.WzRightSpace = ini.ReadInteger(section, QStringLiteral("WzRightSpace"), 0);
    w.WzCenter = ini.ReadInteger(section, QStringLiteral("WzCenter"), 0);
    w.WzCenterColumn = ini.ReadInteger(section, QStringLiteral("WzCenterColumn"), 0);
    w.WzBaseSpace = ini.ReadInteger(section, QStringLiteral("WzBaseSpace"), 4);
    w.WzRowCollect = ini.ReadInteger(section, QStringLiteral("WzRowCollect"), 1);
    return w;
}
