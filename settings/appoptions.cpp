/*
 * Holds the program's one options instance and fills it at start-up from the settings file. Each
 * field comes through ReadStartupInteger, which applies the key's table rule and writes the result
 * back where the table says. The three readers cover the general options, the debug options and
 * the preview window's geometry. The geometry reader must read PreviewWidth before PreviewLeft,
 * whose default is computed from it.
 */
#include "appoptions.h"

#include "appsettings.h"

#include <algorithm>
#include <cstdint>
#include <limits>

TAppOptions& AppOptions() {
    static TAppOptions options;
    return options;
}

// Each key must be an integer row of the settings table; an unknown key would set its field to 0.
void ReadStartupOptions(IniFile& ini, TAppOptions& o) {
    o.SmoothZoom = ReadStartupInteger(ini, "SmoothZoom");
    o.LoadFileSetScale = ReadStartupInteger(ini, "LoadFileSetScale");
    o.PutTitleKwdName = ReadStartupInteger(ini, "PutTitleKwdName");
    o.LoadResize = ReadStartupInteger(ini, "LoadResize");
    o.LoadResizeSize = ReadStartupInteger(ini, "LoadResizeSize");
    o.KwdSaveZoom = ReadStartupInteger(ini, "KwdSaveZoom");
    o.CgRecompress = ReadStartupInteger(ini, "CgRecompress");
    o.UsesColorTL = ReadStartupInteger(ini, "UsesColorTL");
    o.ShowPrinterLine = ReadStartupInteger(ini, "ShowPrinterLine");
    o.AlertPushCg = ReadStartupInteger(ini, "AlertPushCg");
    o.AddListUnknown = ReadStartupInteger(ini, "AddListUnknown");
    o.DownLayerUpMode = ReadStartupInteger(ini, "DownLayerUpMode");
    o.LoadPaperPercent = ReadStartupInteger(ini, "LoadPaperPercent");
    o.ShowToolChip = ReadStartupInteger(ini, "ShowToolChip");
    o.WheelMode = ReadStartupInteger(ini, "WheelMode");
    o.MouseWheelZoom = ReadStartupInteger(ini, "MouseWheelZoom");
    o.MouseWheelZoomShift = ReadStartupInteger(ini, "MouseWheelZoomShift");
    o.MouseWheelZoomCtrl = ReadStartupInteger(ini, "MouseWheelZoomCtrl");
}

void ReadStartupDebugOptions(IniFile& ini, TAppOptions& o) {
    o.DebugPrinterAbort = ReadStartupInteger(ini, "DebugPrinterAbort");
    o.DiagonalMoveFixRatio = ReadStartupInteger(ini, "DiagonalMoveFixRatio");
}

// Width and height have no start-up rule and are taken as stored, 110 and 137 when absent.
void ReadStartupPreviewGeometry(IniFile& ini, TAppOptions& o, const QRect& w, QSize screen) {
    o.PreviewWidth = ReadStartupInteger(ini, "PreviewWidth");
    o.PreviewHeight = ReadStartupInteger(ini, "PreviewHeight");
    // The defaults in 64 bits, brought back into range: a stored width at either end of
    // the 32-bit range must not wrap the left that follows from it.
    const auto within32 = [](std::int64_t value) {
        return std::int32_t(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
    };
    // Default top is the main window's top plus 80, checked against the screen height: with top
    // 100 an absent key gives 180, while a stored 2000 on a 1080-pixel screen becomes 10 and is
    // written.
    o.PreviewTop = ReadStartupInteger(ini, "PreviewTop", within32(std::int64_t(w.top()) + 80), screen.height());
    // Default left puts the preview 30 pixels inside the main window's right edge: left 0, width
    // 1000 and preview width 110 give 860.
    o.PreviewLeft = ReadStartupInteger(
        ini, "PreviewLeft", within32(std::int64_t(w.left()) + w.width() - o.PreviewWidth - 30), screen.width());
}
