#pragma once
// A text element drawn as a picture of its placed size: the page under it, then its
// stored lines in its font, aligned left, right or centre, or in vertical writing as
// columns from the right edge leftwards. The same routine serves the page (view
// scale), the preview window (preview scale) and the page picture stored in edit-data
// files (the save scale).

#include "document/layertable.h"
#include "imaging/resample.h"  // EInvalidDrawSize
#include "platform/canvasrules.h"

#include <QFont>
#include <QImage>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The answer to a font dialog's choice whose height passes MaxFontHeight
// (settings/layerlimits.h).
inline const QString FontHeightTooLargeMessage = QStringLiteral("数値が大きすぎます。");

// What is read from the text box that holds the working element's text while it is
// edited: its bounds on the page, lines, font (height already at view scale),
// paragraph alignment and colour. The colour is also the background of a layer
// rendered without a page picture.
struct TTextBoxState {
    QRect Bounds;
    QStringList Lines;
    TFontAttrs Font;
    std::uint8_t Alignment = 0;
    COLORREF Color = 0x00FFFFFF;
};

struct TTextRenderContext {
    long double ViewScale = 1;
    QSize PagePixels;          // the page model's pixel width and height
    QSize PreviewPagePixels;   // the preview window's page picture (mode 1)
    TTextBoxState Box;
};

enum TTextRenderMode : int { trmPage = 0, trmPreview = 1, trmEditDataPicture = 2 };

// Everything RenderTextLayer decides before it draws.
struct TTextLayerPlan {
    QRect BackgroundRect;    // the part of the background stretched over the picture
    QFont Font;              // as drawn ("@" face for vertical writing)
    std::int32_t FontHeight = 0;  // the Windows height the font was made with
    QColor Color;
    bool Vertical = false;
    int LineStep = 0;
    std::vector<QPoint> Lines;      // where each line is written
    std::vector<QLine> Underlines;  // vertical writing's hand-drawn underlines
};

// The face and style of an element's font (its size is set where it is drawn).
QFont FontOfAttrs(const TFontAttrs& attrs);
// A font's style as the one byte TFontAttrs keeps (TFontStyleBit).
std::uint8_t FontStyleOf(const QFont& font);

// `background` is the page picture the layer's background comes from, or nullptr.
// KwdSaveZoom is read from the settings each time mode 2 plans.
TTextLayerPlan PlanTextLayer(const TDocument& doc, const TTextRenderContext& context, const QImage* background,
                             int width, int height, int slot, int mode);

// Makes Target a width x height picture of text element `slot` (0: the working element,
// read from context.Box). withFrame draws a one-pixel frame in LayerFrameColour.
// Sizes below 1 raise EInvalidDrawSize.
void RenderTextLayer(const TDocument& doc, const TTextRenderContext& context, QImage& target,
                     const QImage* background, int width, int height, int slot, bool withFrame, int mode);
