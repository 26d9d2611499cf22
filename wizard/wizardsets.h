#pragma once
// The wizard's named setting sets: the file Kwwizard.ini in the program data folder,
// one section per set holding the ten layout values. The file is opened anew for
// every operation; nothing of it is kept.

#include "document/layertable.h"

#include <QString>
#include <QStringList>
#include <optional>

// The first entry of the set list, standing for no set; never a set's name.
inline const QString NoWizardSetName = QStringLiteral("<未指定>");

// The set file in a folder: an existing file whose name matches Kwwizard.ini without
// regard to case, else Kwwizard.ini (created by the first save).
QString WizardSetFileName(const QString& programDataFolder);

// WzStretch as the file holds it: general format, up to 15 significant digits, the
// user's decimal separator ("0.5"). Reading takes that form or a plain point; nullopt
// for anything that is not a number.
QString FormatWizardStretch(double stretch);
std::optional<double> ParseWizardStretch(const QString& text);

class TWizardSets {
public:
    explicit TWizardSets(QString fileName) : fileName_(std::move(fileName)) {}

    // Every section name, sorted without regard to case in the user's locale.
    QStringList Names() const;
    // A set exists when its section holds at least one key.
    bool Exists(const QString& name) const;
    // The ten values under the name, in their order. False when the file could not be written.
    bool Write(const QString& name, const TWizardLayout& layout) const;

    enum class TRead { Loaded, Missing, Damaged };
    // The ten values, each key missing taking its default. Damaged: a stored WzStretch
    // that is not a number; layout is then left as it was.
    TRead Read(const QString& name, TWizardLayout& layout) const;
    bool Erase(const QString& name) const;

private:
    QString fileName_;
};
