#pragma once
// The settings in force after start-up: read once by the main window's creation, each
// by its start-up rule, and changed afterwards by the commands and the options dialog
// that own them. Keys read at use (MouseWheelZoom..., KwdSaveZoom, LayerPartitionLine)
// are read from the file again where they are used; their start-up values are here
// only because start-up clamps them.

#include "platform/inifile.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

struct TAppOptions {
    std::int32_t CgScale = 0; // print units: 0 percent, 1 dpi
    std::int32_t UndoMax = 10;
    std::int32_t SmoothZoom = 1;
    std::int32_t LoadFileSetScale = 0;
    std::int32_t PutTitleKwdName = 1;
    std::int32_t LoadResize = 0;
    std::int32_t LoadResizeSize = 1024;
    std::int32_t KwdSaveZoom = 100;
    std::int32_t CgRecompress = 1;
    std::int32_t UsesColorTL = 0;
    std::int32_t ShowPrinterLine = 1;
    std::int32_t AlertPushCg = 1;
    std::int32_t AddListUnknown = 0;
    std::int32_t DownLayerUpMode = 0;
    std::int32_t LoadPaperPercent = 100;
    std::int32_t ShowToolChip = 1;
    std::int32_t WheelMode = 1;
    std::int32_t MouseWheelZoom = 5;
    std::int32_t MouseWheelZoomShift = 1;
    std::int32_t MouseWheelZoomCtrl = 100;
    QString CgDefaultSize = QStringLiteral("100%");
    std::int32_t DebugPrinterAbort = 0;
    std::int32_t DiagonalMoveFixRatio = 0;

    // The preview window's client size and place.
    std::int32_t PreviewWidth = 110;
    std::int32_t PreviewHeight = 137;
    std::int32_t PreviewTop = 0;
    std::int32_t PreviewLeft = 0;

    // Paper width and height minus the printable width and height, in 0.1 mm.
    std::int32_t NonPrintableW = 69;
    std::int32_t NonPrintableH = 109;
};

TAppOptions& AppOptions();

// The options of the start-up's settings step, in its order, each by its rule and
// written back where the key table says so.
void ReadStartupOptions(IniFile& ini, TAppOptions& options);
// DebugPrinterAbort (not written back) and DiagonalMoveFixRatio.
void ReadStartupDebugOptions(IniFile& ini, TAppOptions& options);
// The preview window's geometry; its defaults follow the main window's frame, and a
// place past the screen's extent becomes 10 and is written.
void ReadStartupPreviewGeometry(IniFile& ini, TAppOptions& options, const QRect& mainWindow, QSize screen);
