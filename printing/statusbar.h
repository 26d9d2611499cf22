#pragma once
// The four texts of the main window's status bar: pixel size, size on paper in
// centimetres at the printer's resolution, print ratio, number of elements.

#include "settings/sizetext.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The printer's resolution (LOGPIXELSX, LOGPIXELSY) and scale in percent; nullopt
// when there is no printer, which counts as 360 dpi at scale 100.
struct TPrinterMetrics {
    std::int32_t DpiX = 360, DpiY = 360;
    std::int32_t Scale = 100;
};

enum class TStatusAxis { Horizontal, Vertical };

// A length in printer pixels as centimetres with one decimal ("2.5").
QString FormatPrintSizeCm(std::int32_t printerPixels, TStatusAxis axis, const std::optional<TPrinterMetrics>& printer);

struct TStatusInput {
    int LayerType = 0;            // 0 image, 1 text, 2 figure
    bool Image1Visible = false;
    bool HasCaption = false;      // an image is loaded
    std::int32_t Image1Width = 0, Image1Height = 0;     // placed size, page pixels at ViewScale
    std::int32_t RichEditWidth = 0, RichEditHeight = 0; // a text element's box
    std::int32_t SourceWidth = 0, SourceHeight = 0;     // an image's source pixels
    long double ViewScale = 1;
    TSizeUnits Units = TSizeUnits::Percent;
    QString LayerCountText;
};

std::array<QString, 4> StatusBarTexts(const TStatusInput& in, const std::optional<TPrinterMetrics>& printer);
