#pragma once
// Text elements on the printer: written with the printer's fonts as text (sharp at any
// resolution, and text in a PDF), horizontally by alignment or in vertical columns from
// the right, the vertical underline drawn as a bar of its own. A text under an image or
// figure is also drawn into the print work bitmap band by band, so that what lies above
// it is composed over it.

#include "document/figuredraw.h"
#include "document/layertable.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <cstdint>
#include <vector>

// The text box (RichEdit1) as it stood when the job started: the working element's text.
struct TWorkingText {
    QStringList Lines;
    TFontAttrs Font;                      // Height as the box shows it, at the view scale
    std::int32_t UnscaledHeight = -11;    // the working text's height at view scale 1
    std::uint8_t Alignment = 0;
};

// Resolutions the fonts move between: the screen's the element fonts were made at, and
// the printer's (LOGPIXELSY).
struct TTextPrintDevice {
    std::int32_t ScreenPpi = 96;
    std::int32_t PrinterPpi = 600;
};

// The printer font of one text element, before vertical writing changes it.
struct TPrinterTextFont {
    QFont Font;                   // pixel size: Height on the printer
    QColor Color;
    std::int32_t Height = 0;      // the Windows height on the printer
    std::int32_t LineStep = 0;    // printer pixels from one line to the next
    // A bold the face has no glyphs for: Font is the regular face, thickened by this many
    // printer pixels as the screen thickens it at the view's size.
    qreal Emboldening = 0;
    // The font the page shows the element in at 100 % (its unscaled height in page
    // pixels): vertical columns are laid out with it, as on the screen, and the layout is
    // scaled to the printer, so that they come out the same whatever the view's scale.
    QFont PageFont;
};

// Where the columns of a vertical text go on the printer: laid out as the page at 100 %
// lays them out and scaled by `scale` (printer pixels per page pixel), each column's right
// edge counted leftwards from the element's right edge, its underline shift included. The
// cell height in whole pixels at the page's size is not the printer's cell height scaled:
// columns stepped at each size on its own drift apart column by column.
std::vector<int> PrintedColumnOffsets(const QFont& pageFont, int columns, double scale);

// Slot 0 takes the working text's font and unscaled height; a layer its own font. The
// font keeps its size in whole points when it moves to the printer, then grows by the
// screen's pixels per inch over 96.
TPrinterTextFont PrinterTextFont(const TLayer& layer, const TWorkingText& working, int slot, double scale,
                                 long double viewScale, const TTextPrintDevice& device);

// Vertical writing: the line step becomes the text height of the font, the face takes
// the "@" (once), and the style keeps bold, italic and strike-out while the underline
// comes out (it is drawn as a bar). Returns the line step.
std::int32_t PrepareVerticalPrinterFont(QFont& font, const QString& firstLine);

// The vertical underline: a bar two pixels wide and `length` high at (x - 1, y).
void DrawVerticalUnderline(QPainter& canvas, int x, int y, int length, const QColor& color);

// Prints text element `slot` (0 the working element, whose lines and alignment are first
// taken from `working` into the table) in the printer rectangle (x, y, width, height);
// scale is PrinterScaleY. overlapped: the text is drawn into job.WorkBitmap as well, in
// bands of job.BandRows rows (clamped to the element's height; a band of no rows is
// skipped). Returns false when the job's abort hook stopped it.
bool PrintTextLayer(TFigurePrintJob& job, TDocument& doc, const TWorkingText& working,
                    const TTextPrintDevice& device, int slot, int x, int y, int width, int height, double scale,
                    bool overlapped);
