#pragma once
// Names of the per-element files in the work folder, built here and nowhere else.
// n = 0 is the working element, 1..102 the layers.

#include <QString>

// Hs<n>.bmp: the element's picture at its placed size, as composed onto the page.
QString LayerCacheFileName(const QString& workFolder, int n);
