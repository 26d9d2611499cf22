#pragma once
// The image-organising wizard's layout: the wizard's data of each element and of the
// run, the rows-and-columns arithmetic that places every image of the wizard's order,
// the quarter-size preview drawn from the thumbnails Wz<n>.bmp, the default
// magnification and column count, and the limits a new magnification must respect.
//
// Lengths are page pixels at view scale 1 unless a name says millimetres; the layout
// values themselves (TWizardLayout) are the document's applied copy.

#include "document/layertable.h"
#include "platform/numeric.h"
#include "settings/sizetext.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// What the wizard keeps of one element during a run; only WzPrint (in TLayer) outlives it.
struct TWizardElement {
    std::int32_t WzUsed = 0; // 1 = an image taking part in this run
    // The rectangle of the last layout, page pixels at view scale 1.
    std::int32_t WzX = 0, WzY = 0, WzW = 0, WzH = 0;
    // 1 = the element's tile lies wholly inside the last preview at (WzTileX, WzTileY),
    // so the next layout may copy it from WizardPreviewCopy instead of resampling.
    std::int32_t WzTileValid = 0;
    std::int32_t WzTileX = 0, WzTileY = 0;
};

// The page as the wizard sees it, taken from the main window.
struct TWizardPage {
    QSize OnScreen;    // the page model's pixel size at the view scale
    QRect Printable;   // the printable-area frame Shape1 at the view scale
    Real ViewScale = 1;
};

// The preview before the dialog is set up: the size an A4 page gives.
inline constexpr QSize InitialWizardPreviewSize(198, 280);

struct TWizardData {
    std::array<TWizardElement, ElementCount> Elements{};
    // Entry k: the element of the k-th row of the order list; -1 none.
    std::array<std::int32_t, ElementCount> WzOrder{};
    std::int32_t WzMaxWidth = 0;   // widest OrigWidth among the used elements
    std::int32_t WzImageCount = 0; // elements with WzUsed = 1
    QSize PageSize;                // the page at view scale 1
    // areaLeft, areaTop and areaWidth (and the height) at view scale 1.
    QRect PrintableArea;
    QImage WizardPreview = QImage(InitialWizardPreviewSize, QImage::Format_BGR888);
    QImage WizardPreviewCopy;

    TWizardData() { WzOrder.fill(-1); }
    TWizardElement& operator[](int e) { return Elements.at(std::size_t(e)); }
    const TWizardElement& operator[](int e) const { return Elements.at(std::size_t(e)); }
    void EmptyTileCache();
};

// WzUsed of every element for a new run (the working element when there is one and it is
// an image, the image layers in use) and WzImageCount; the tile cache emptied.
void MarkWizardImages(TWizardData& data, const TDocument& doc);

// PageSize and PrintableArea from the page at its view scale (divided and truncated).
void TakeWizardPage(TWizardData& data, const TWizardPage& page);
// Trunc(page ÷ ViewScale ÷ 4) each way.
QSize WizardPreviewSize(const TWizardPage& page);

// The widest OrigWidth among the used elements, 0 when there is none.
std::int32_t WizardMaxWidth(const TWizardData& data, const TLayerTable& layers);

// The number of columns of the row that starts with the image of order number placed.
std::int32_t GetRowColumnCount(const TWizardData& data, const TLayerTable& layers, const TWizardLayout& layout,
                               int placed);
// The largest OrigHeight among the images of order numbers placed .. placed+columns-1
// (source pixels), 0 when none.
std::int32_t GetRowMaxHeight(const TWizardData& data, const TLayerTable& layers, int placed, int columns);

// The thumbnail Wz<n>.bmp of element n; a null picture when it cannot be read.
using TThumbnailLoader = std::function<QImage(int n)>;
// Reads each thumbnail of the folder once and keeps it while the loader lives (one
// wizard run): a new magnification then resamples without reading every file again.
TThumbnailLoader WorkFolderThumbnails(const QString& workFolder);

// Places every used image of the order and draws WizardPreview (then copied to
// WizardPreviewCopy). Recomputes WzMaxWidth; writes the rectangles and the tile cache.
// A thumbnail that cannot be read leaves a grey tile.
void LayoutWizardImages(TWizardData& data, const TLayerTable& layers, const TWizardLayout& layout,
                        const TThumbnailLoader& thumbnails);

// The initialise command's magnification, its size text and the column count for the
// current page and images (WzMaxWidth and WzImageCount already computed).
struct TWizardDefaults {
    double WzStretch = 0.5;
    QString WzStretchText;
    std::int32_t WzRow = 1;
};
TWizardDefaults DefaultWizardValues(const TWizardData& data, const TWizardPage& page, TSizeUnits units);

// The size text of a magnification: its whole percent in the units in force.
QString WizardStretchText(double stretch, TSizeUnits units);

// Whether a magnification of q percent keeps every used image within 3590 pixels a side.
bool WizardMagnificationFits(const TWizardData& data, const TLayerTable& layers, Real q);

// Why a magnification cannot be used, if it cannot: below one percent (or not a
// number), or too large for the images.
enum class TStretchProblem { None, BelowOnePercent, TooLarge };
TStretchProblem CheckWizardStretch(const TWizardData& data, const TLayerTable& layers, double stretch);

// The number fields and the millimetre values of a layout stay within this magnitude,
// so that no length of the layout passes the range of a page coordinate.
inline constexpr std::int32_t WizardNumberLimit = 10000;
// All ten values usable: the six numbers within the limit and a magnification without
// a problem (the three switches act only when 1, so any value of theirs is harmless).
bool WizardLayoutUsable(const TWizardData& data, const TLayerTable& layers, const TWizardLayout& layout);

// A number field's text: empty (ignored silently), refused (not a whole number, -1, or
// beyond WizardNumberLimit; the caller shows InvalidWizardInputMessage) or its value.
struct TWizardNumber {
    enum { Empty, Refused, Accepted } Result = Empty;
    std::int32_t Value = 0;
};
TWizardNumber CheckWizardNumber(const QString& text);
inline const QString InvalidWizardInputMessage = QStringLiteral("不正な入力値です。");

// The magnification in percent that a size text of the list stands for: "<n>%" read as a
// real in percent units, DpiToRealPercent of "<n>dpi" in dpi units; nullopt when the text
// gives none.
std::optional<Real> WizardChoicePercent(const QString& text, TSizeUnits units);
