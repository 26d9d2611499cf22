/*
 * Plans and draws a text element as a picture of a given size. PlanTextLayer compares that size
 * with the element's bounds to get its scale factors. From them it derives the page rectangle the
 * background is stretched from, the font and its height, the colour and where each line goes.
 * RenderTextLayer calls it, fills the picture with the stretched page picture or the box colour,
 * optionally frames it, then paints the lines. Slot 0 takes its bounds, lines, font and alignment
 * from context.Box, and every other slot takes them from the layer's stored text.
 */
#include "document/textrender.h"

#include "settings/appsettings.h"
#include "imaging/resample.h"
#include "platform/numeric.h"
#include "platform/systemerror.h"
#include "platform/textout.h"

#include <QPainter>

#include <cstdlib>

namespace {

// A factor of a size that is not there yet (a layer of no width) stays 1 rather than
// dividing by zero.
Real Ratio(Real value, Real divisor) {
    return divisor > 0 ? value / divisor : 1;
}

// The save scale in percent, read at each use with the bounds the settings give it.
Real SaveZoom() {
    // A missing key gives 100, a factor of 1; e.g. 150 gives 1.5, after the setting's rule when
    // one is found.
    const std::int32_t raw = ReadIniInteger(SettingsSection, QStringLiteral("KwdSaveZoom"), 100);
    const TAppSetting* setting = FindAppSetting("KwdSaveZoom");
    return static_cast<Real>(setting != nullptr ? ApplyStartupRule(*setting, raw) : raw) / 100;
}

bool IsWorking(int slot) {
    return slot == 0;
}

}  // namespace

QFont FontOfAttrs(const TFontAttrs& attrs) {
    QFont font(attrs.Name);
    font.setBold((attrs.Style & fsBold) != 0);
    font.setItalic((attrs.Style & fsItalic) != 0);
    font.setUnderline((attrs.Style & fsUnderline) != 0);
    font.setStrikeOut((attrs.Style & fsStrikeOut) != 0);
    return font;
}

std::uint8_t FontStyleOf(const QFont& f) {
    return std::uint8_t((f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) | (f.underline() ? fsUnderline : 0) |
                        (f.strikeOut() ? fsStrikeOut : 0));
}

TTextLayerPlan PlanTextLayer(const TDocument& doc, const TTextRenderContext& context, const QImage* background,
                             int w, int h, int slot, int mode) {
    const TLayer& layer = doc.Layers[slot];
    const bool working = IsWorking(slot);
    const QRect bounds = working ? context.Box.Bounds : QRect(layer.ImgX, layer.ImgY, layer.ImgW, layer.ImgH);
    // The drawn size over the element's size: a box 200 pixels wide drawn 100 wide gives fx 0.5,
    // and fonts shrink by the same factor.
    const Real fx = Ratio(w, bounds.width());
    const Real fy = Ratio(h, bounds.height());

    Real bx = fx, by = fy;
    // Only the background rectangle takes these scales; the page mode keeps fx and fy.
    if (mode == trmPreview) {
        bx = Ratio(context.PreviewPagePixels.width(), context.PagePixels.width());
        by = Ratio(context.PreviewPagePixels.height(), context.PagePixels.height());
    } else if (mode == trmEditDataPicture) {
        const Real z = SaveZoom();
        const Real scale = context.ViewScale;
        const Real pw = context.PagePixels.width(), ph = context.PagePixels.height();
        // Both branches come to z / scale; e.g. save zoom 1.5 at view scale 0.5 maps page pixels
        // by 3.
        bx = pw > 0 ? (pw / scale) * z / pw : z / scale;
        by = ph > 0 ? (ph / scale) * z / ph : z / scale;
    }

    TTextLayerPlan plan;
    if (background != nullptr)
        plan.BackgroundRect = QRect(Trunc(bounds.x() * bx), Trunc(bounds.y() * by), Trunc(bounds.width() * bx),
                                    Trunc(bounds.height() * by));

    const QStringList& lines = working ? context.Box.Lines : layer.Text.TextLines;
    const TFontAttrs& attrs = working ? context.Box.Font : layer.Text.Font;
    // The box's height is already at view scale, while a stored layer's must be brought to it;
    // e.g. height -20, view scale 0.5, fy 2 gives -20.
    plan.FontHeight = working ? Trunc(static_cast<Real>(attrs.Height) * fy)
                              : Trunc(static_cast<Real>(attrs.Height) * context.ViewScale * fy);
    plan.Font = FontWithWindowsHeight(FontOfAttrs(attrs), plan.FontHeight);
    plan.Color = ToQColor(attrs.Color);
    plan.Vertical = layer.Text.Vertical == 1;
    if (lines.isEmpty())
        return plan;

    if (plan.Vertical) {
        // Vertical writing needs the "@" face; a name that is already one is kept.
        if (!IsVerticalFaceName(attrs.Name))
            plan.Font.setFamily(QLatin1Char('@') + attrs.Name);
        const TVerticalLinesPlan vertical = PlanVerticalLines(plan.Font, lines, w);
        plan.LineStep = vertical.LineStep;
        plan.Lines = vertical.Columns;
        plan.Underlines = vertical.Underlines;
    } else {
        const std::uint8_t alignment = working ? context.Box.Alignment : layer.Text.Alignment;
        // A Windows font height may be negative, so its magnitude is the line step.
        plan.LineStep = std::abs(plan.FontHeight);
        plan.Lines = PlanHorizontalLines(plan.Font, lines, w, static_cast<TTextAlignment>(alignment), plan.LineStep);
    }
    return plan;
}

void RenderTextLayer(const TDocument& doc, const TTextRenderContext& context, QImage& target,
                     const QImage* background, int w, int h, int slot, bool withFrame, int mode) {
    // Checked before QImage is made, so a zero or negative size never yields a null picture.
    if (w < 1 || h < 1)
        throw EInvalidDrawSize(PictureSizeText(w, h));
    const TTextLayerPlan plan = PlanTextLayer(doc, context, background, w, h, slot, mode);
    target = QImage(w, h, QImage::Format_BGR888);
    // With no page picture, or an empty one, any slot gets the edit box's colour as background.
    if (background != nullptr && !background->isNull()) {
        // StretchBltBgr reads BGR views, so any other format is converted to a copy first.
        const QImage bgr = background->format() == QImage::Format_BGR888
                               ? *background
                               : background->convertToFormat(QImage::Format_BGR888);
        target.fill(Qt::white);
        StretchBltBgr(BgrViewOf(target), QRect(0, 0, w, h), BgrViewOf(bgr), plan.BackgroundRect);
    } else {
        FillRectOnBitmap(target, 0, 0, w - 1, h - 1, context.Box.Color);
    }
    if (withFrame)
        FrameRectOnBitmap(target, 0, 0, w - 1, h - 1, LayerFrameColour);

    const TLayer& layer = doc.Layers[slot];
    const QStringList& lines = IsWorking(slot) ? context.Box.Lines : layer.Text.TextLines;
    // No lines: the picture is only the background and frame, the same as the plan returned early.
    if (lines.isEmpty())
        return;
    QPainter painter(&target);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (plan.Vertical) {
        DrawVerticalLines(painter, plan.Font, lines, w, plan.Color);
    } else {
        const std::uint8_t alignment = IsWorking(slot) ? context.Box.Alignment : layer.Text.Alignment;
        DrawHorizontalLines(painter, plan.Font, lines, w, static_cast<TTextAlignment>(alignment), plan.LineStep,
                            plan.Color);
    }
}
