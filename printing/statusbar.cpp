/*
 * Builds the status bar's four texts from the working element's size, the view scale and the
 * printer's resolution. StatusBarTexts picks the pixel size by element type, turns the placed size
 * into printer pixels with the printer's dpi and scale, and formats centimetres through
 * FormatPrintSizeCm. For an image it adds a ratio, in percent or dpi as in.Units chooses. When no
 * case applies, all four panels stay empty.
 */
#include "statusbar.h"

#include "platform/numeric.h"

namespace {
constexpr long double kCmPerInch = 2.54L;

// A ratio that RealPercentToDpi gives no value for is shown as "-".
QString dpiText(long double ratio) {
    const auto dpi = RealPercentToDpi(ratio);
    return dpi ? QString::number(*dpi) : QStringLiteral("-");
}
} // namespace

QString FormatPrintSizeCm(std::int32_t pixels, TStatusAxis axis, const std::optional<TPrinterMetrics>& printer) {
    // 360 dpi stands in when there is no printer or its resolution is not positive, so the
    // division below never divides by zero.
    std::int32_t d = 360;
    if (printer)
        d = axis == TStatusAxis::Horizontal ? printer->DpiX : printer->DpiY;
    if (d <= 0)
        d = 360;
    // Pixels over pixels per centimetre give centimetres, then scaled by 100/96: 360 pixels at 360
    // dpi are 2.54 cm, times 100/96 is 2.6458, shown as "2.6".
    const Real cm = pixels / (d / kCmPerInch) * 100 / 96;
    return QString::asprintf("%.1Lf", cm);
}

std::array<QString, 4> StatusBarTexts(const TStatusInput& in, const std::optional<TPrinterMetrics>& printer) {
    std::array<QString, 4> panels;
    const bool image = in.LayerType == 0;
    // Empty when the element is not a text and Image1 is hidden, when an image element has no
    // picture loaded, or when the view scale is not positive, which also guards the divisions by
    // ViewScale below.
    if (!(in.LayerType == 1 || in.Image1Visible) || (image && !in.HasCaption) || !(in.ViewScale > 0))
        return panels;

    // A printer with a non-positive scale falls back to 360 dpi at 100 %, keeping the division by
    // Scale safe; FormatPrintSizeCm still gets the printer as passed.
    const TPrinterMetrics p = printer && printer->Scale > 0 ? *printer : TPrinterMetrics();
    // DpiX * 100 / Scale is integer arithmetic and truncates: 360 dpi at scale 150 gives 240, so
    // fx is 2.4 at view scale 1, and a 100-pixel width becomes 240 printer pixels.
    const Real fx = static_cast<Real>(p.DpiX * 100 / p.Scale) / 100 / in.ViewScale;
    const Real fy = static_cast<Real>(p.DpiY * 100 / p.Scale) / 100 / in.ViewScale;
    const std::int32_t pw = Trunc(in.Image1Width * fx);
    const std::int32_t ph = Trunc(in.Image1Height * fy);

    // r and o are the pixel size shown: a text's box or a figure's placed size brought back to
    // view scale 1, or an image's source pixels.
    std::int32_t r, o;
    if (in.LayerType == 1) {
        r = Trunc(in.RichEditWidth / in.ViewScale);
        o = Trunc(in.RichEditHeight / in.ViewScale);
    } else if (in.LayerType == 2) {
        r = Trunc(in.Image1Width / in.ViewScale);
        o = Trunc(in.Image1Height / in.ViewScale);
    } else {
        r = in.SourceWidth;
        o = in.SourceHeight;
        // A zero source side would divide by zero in the ratio below.
        if (r == 0 || o == 0)
            return panels;
    }

    QString ratio;
    if (image) {
        // Placed size at view scale 1 over source pixels, in percent: 200 placed over 100 source
        // pixels gives 200.
        const Real qx = in.Image1Width / in.ViewScale / r * 100;
        const Real qy = in.Image1Height / in.ViewScale / o * 100;
        if (in.Units == TSizeUnits::Dpi)
            ratio = QStringLiteral("ドット密度 ") + dpiText(qx) + QStringLiteral("dpi x") + dpiText(qy) +
                    QStringLiteral("dpi");
        else
            ratio = QStringLiteral("画像印刷比 ") + QString::number(Trunc(qx)) + QStringLiteral("% x") +
                    QString::number(Trunc(qy)) + QStringLiteral("%");
    }

    panels[0] = QStringLiteral("画像サイズ(Pixel) ") + QString::number(r) + QLatin1Char('x') + QString::number(o);
    panels[1] = QStringLiteral("印刷サイズ(cm) ") + FormatPrintSizeCm(pw, TStatusAxis::Horizontal, printer) +
                QLatin1Char('x') + FormatPrintSizeCm(ph, TStatusAxis::Vertical, printer);
    panels[2] = ratio;
    panels[3] = in.LayerCountText;
    return panels;
}
