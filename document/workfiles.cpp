#include "document/workfiles.h"

QString LayerCacheFileName(const QString& workFolder, int n) {
    return workFolder + QStringLiteral("Hs%1.bmp").arg(n);
}
