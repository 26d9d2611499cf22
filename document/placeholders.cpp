/*
 * StretchJpeg and DrawLayerFrame do nothing. RenderTextLayer and DrawFigure ignore n and return a
 * white 24-bit picture of the asked size, at least 1x1.
 */
#include "document/placeholders.h"

#include <algorithm>

void StretchJpeg(QImage&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const TJPEGImage&, std::uint32_t, bool,
                 bool) {}

void DrawLayerFrame(QImage&) {}

namespace {
QImage WhitePicture(int width, int height) {
    // Sizes below 1 are raised to 1, so the returned image is never null for a zero or negative
    // size.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_BGR888);
    image.fill(Qt::white);
    return image;
}
} // namespace

QImage RenderTextLayer(int, int width, int height) { return WhitePicture(width, height); }
QImage DrawFigure(int, int width, int height) { return WhitePicture(width, height); }
