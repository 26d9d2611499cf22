#include "document/placeholders.h"

void StretchJpeg(QImage&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const TJPEGImage&, std::uint32_t, bool,
                 bool) {}

void DrawLayerFrame(QImage&) {}
