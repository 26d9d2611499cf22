#pragma once
// The names of the files an element keeps in the work folder, spelt in one place.

#include "app/appfolders.h"

#include <QString>

namespace TWorkFiles {

// Img<n><ext>: the element's source as loaded (ext ".jpg", ".bmp", ".emf", ".png", ".gif").
inline QString Img(int n, const QString& ext) {
    return AppFolders().WorkFolder + QStringLiteral("Img") + QString::number(n) + ext;
}
// Hs<n>.bmp: the layer at its placed size as the page shows it.
inline QString Hs(int n) {
    return AppFolders().WorkFolder + QStringLiteral("Hs") + QString::number(n) + QStringLiteral(".bmp");
}

}  // namespace TWorkFiles
