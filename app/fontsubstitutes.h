#pragma once
// The Windows Japanese faces that the forms, the settings and edit-data files name are
// drawn with Debian's IPA faces. Stored names stay as they are; only drawing changes.

#include <QString>
#include <utility>
#include <vector>

// Face name -> installed face.
const std::vector<std::pair<QString, QString>>& JapaneseFontSubstitutes();
void InstallJapaneseFontSubstitutes();
