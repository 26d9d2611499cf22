#pragma once
// The page document: the table of 103 elements (0 = the working element, 1..102 the
// layers put down on the page), the working image and the values kept beside them.
// Plain data with the routines that every part of the program uses to change it; the
// main window owns one TDocument for the life of the program.

#include "platform/bigbitmap.h"
#include "platform/gifimage.h"
#include "platform/jpegimage.h"
#include "platform/metafile.h"
#include "platform/paths.h"
#include "platform/pngimage.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// Element numbers: 0 the working element, 1..LastLayer the layer slots.
inline constexpr int LastLayer = 102;
inline constexpr int ElementCount = LastLayer + 1;
// The add commands refuse at this many elements, with this message.
inline constexpr int MaxLayerCount = 102;
inline const QString LayerLimitMessage = QStringLiteral("レイヤー数が上限です。");

// Held as 32-bit integers: a value outside the names (from a hand-made edit-data file)
// is kept as it is.
enum TLayerKind : std::int32_t { lkImage = 0, lkText = 1, lkFigure = 2 };

// How an image element's source is held (CgType).
enum TFileKind : std::int32_t {
    fkBitmap = 0,           // Img<n>.bmp, 24 bits
    fkJpeg = 1,             // Img<n>.jpg as loaded, decoded only when pixels are needed
    fkJpegChanged = 2,      // of JPEG origin but changed: Img<n>.bmp
    fkJpegChangedSaved = 3, // as 2, with Img<n>.jpg re-encoded at the last save
};

// Orientation of an image: the source corner now shown at top-left, top-right,
// bottom-left and bottom-right; a permutation of 0..3.
struct TCornerMap {
    std::int32_t c1 = 0, c2 = 1, c3 = 2, c4 = 3;
    friend bool operator==(const TCornerMap&, const TCornerMap&) = default;
};

// Font style bits as one byte, in the order of the saved style set.
enum TFontStyleBit : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFontAttrs {
    QString Name;
    std::uint8_t Style = 0;      // TFontStyleBit
    std::int32_t Height = -11;   // pixels at view scale 1; negative = character height
    std::uint32_t Color = 0;     // COLORREF
    friend bool operator==(const TFontAttrs&, const TFontAttrs&) = default;
};

inline const QString DefaultFigureFontName = QStringLiteral("ＭＳ Ｐゴシック");

// Figure elements (LayerType 2). The defaults are those of a new figure.
struct TFigureAttrs {
    std::int32_t BoxType = 0;            // 0 rectangle, 1 square, 2 ellipse, 3 circle
    std::uint8_t BoxLine = 0;            // 1 = outline drawn
    std::uint32_t BoxPenColor = 0;       // COLORREF
    double BoxPenWidthMm = 0.5;
    std::uint8_t BoxBrushStyle = 0;      // 0 filled, 1 not filled
    std::uint32_t BoxBrushColor = 0x00FF7F3F; // red 63, green 127, blue 255
    std::int32_t BoxBrushTrans = 0;      // fill transparency, percent 0..100
    std::uint8_t BoxRoundRect = 0;       // rounded corners (rectangle, square)
    std::int32_t BoxPaintOp = 0;         // 0 normal, 1 add, 2 subtract, 3 multiply, 4 screen
    std::int32_t BoxRoundDegree = 48;    // corner ellipse, page pixels at view scale 1, 0..999
    friend bool operator==(const TFigureAttrs&, const TFigureAttrs&) = default;
};

// The one scratch copy through which figure attributes move between elements.
struct THeldFigureAttrs {
    TFigureAttrs Attrs;
    QString FontName;
    std::uint32_t FontColor = 0;
    std::uint8_t FontStyle = 0;
};

// Text elements (LayerType 1).
struct TTextAttrs {
    QStringList TextLines;
    std::uint8_t Alignment = 0;     // 0 left, 1 right, 2 centre
    TFontAttrs Font;
    std::int32_t Vertical = 0;      // 1 = vertical writing
    std::int32_t EditBackColor = 0; // edit box while typing: 0 light, 1 dark
};

// One colour-correction undo step and an element's row of them.
struct TUndoEntry {
    std::int32_t FileNo = 0; // 0 empty; k = <undo folder>k.bmp
    QString Caption;
    TCornerMap Corners;
};

inline constexpr int UndoEntryCount = 21; // entries 0..20; 1..UndoMax hold steps

struct TUndoHistory {
    std::array<TUndoEntry, UndoEntryCount> Entries;
    std::int32_t Position = -1; // -1 none, 0 the picture as loaded, else the step shown
};

// One element. Geometry is in page pixels at the current view scale; for element 0 it
// lives in the view control instead (and its text in the text box).
struct TLayer {
    TLayerKind LayerType = lkImage;
    std::int32_t Existence = 0; // 1 = slot in use (1..102)
    std::int32_t ImgX = 0, ImgY = 0, ImgW = 0, ImgH = 0;
    // The width and height at view scale 1 that the element was loaded with from an
    // edit-data file; 0 for an element that came from anywhere else. A side the view
    // scale empties (a rule one page pixel wide, loaded in reduced mode) draws nothing,
    // and a save writes it back at this length. Belongs to the element: it moves with it
    // on put-down and pick-up and goes when the slot takes another (StartNewElement).
    std::int32_t LoadedImgW = 0, LoadedImgH = 0;
    QString ImgSize;             // print size text, e.g. "100%", "96dpi", "----"
    std::int32_t ImgPosition = 0; // z-position: 1 = bottom; 0 = not placed
    QString FileName;            // full path of the source
    QString FileNameL;           // name shown, without folder
    TFileKind CgType = fkBitmap;
    std::int32_t MetaData = 0, HsPng = 0, HsGif = 0;
    TCornerMap Corners;
    TUndoHistory Undo;
    std::int32_t WzPrint = -1;   // place in the wizard's order, 0-based; -1 none
    // The element number the image is stored under in the edit-data file the page came
    // from or went to; -1 when it is not stored there. Names may repeat, numbers do not.
    std::int32_t EditDataMember = -1;
    std::int32_t OrigWidth = 0, OrigHeight = 0;
    TTextAttrs Text;
    TFigureAttrs Figure;
    std::int32_t PreviewValid = 0; // 1 = the preview bitmap is current
    std::int32_t ReusePixels = 0;  // 1 = next recomposition copies this layer's pixels
};

// An image whose source is a metafile, PNG or GIF: it is drawn from that source over
// what lies beneath it.
inline bool HasTransparentSource(const TLayer& layer) {
    return layer.MetaData == 1 || layer.HsPng == 1 || layer.HsGif == 1;
}

// The slot takes a new element (a picture opened or pasted, a new text or figure, a
// picture opened into a layer slot, delete-all, a load): what belonged to the element it
// held before does not carry over. The lengths it was loaded with, its orientation, its
// member in an edit-data file, its place in the wizard's order and how its source is held
// are those of an element that came from nowhere; the caller then gives it its own.
void StartNewElement(TLayer& layer);

// The name the caption shows for an element being worked on: its file's name, or what
// is being done to a text or figure.
inline QString WorkingElementCaptionName(const TLayer& element) {
    return element.LayerType == lkText     ? QStringLiteral("文字入力中")
           : element.LayerType == lkFigure ? QStringLiteral("図形編集中")
                                           : element.FileNameL;
}

// The name a layer's picture goes by in a message or a viewer's title: the file it came
// from, or the file it is shown from when it came from none.
inline QString ShownLayerName(const TLayer& layer, const QString& shownFile) {
    return layer.FileNameL.isEmpty() ? ExtractFileName(shownFile) : layer.FileNameL;
}

class TLayerTable {
public:
    // n must be 0..102.
    TLayer& operator[](int n) { return layers_.at(size_t(n)); }
    const TLayer& operator[](int n) const { return layers_.at(size_t(n)); }

private:
    std::array<TLayer, ElementCount> layers_{};
};

// The objects holding the working element's picture. The 24-bit buffer holds the
// decoded picture of every source but an unchanged JPEG; the JPEG, metafile, PNG or GIF
// object holds the file as loaded as well, as CgType, MetaData, HsPng and HsGif of
// element 0 say.
struct TWorkingImage {
    TWorkingImage() {
        Bmp.SetDrawMode(1);
        Jpeg.SetPerformance(TJPEGPerformance::jpBestSpeed);
    }
    TBigBitmap Bmp;
    TJPEGImage Jpeg;
    TMetafile Meta;
    TPNGObject Png;
    TGIFImage Gif;
};

// The wizard's ten layout values; their names are also the keys of the setting sets and
// of the edit-data file. Lengths in millimetres; WzStretch 1.0 = 100 %.
struct TWizardLayout {
    std::int32_t WzRow = 0;
    double WzStretch = 0.0;
    std::int32_t WzHeader = 0;
    std::int32_t WzHeaderLeft = 0;
    std::int32_t WzDownSpace = 0;
    std::int32_t WzRightSpace = 0;
    std::int32_t WzCenter = 0;
    std::int32_t WzCenterColumn = 0;
    std::int32_t WzBaseSpace = 0;
    std::int32_t WzRowCollect = 0;
    bool operator==(const TWizardLayout&) const = default;
};

class TDocument final {
public:
    TDocument();
    TDocument(const TDocument&) = delete;
    TDocument& operator=(const TDocument&) = delete;

    TLayerTable Layers;
    THeldFigureAttrs HeldFigureAttrs;
    TWorkingImage WorkingImage;
    // The main window's 24-bit work bitmap; 40 x 40 white once the document is cleared.
    QImage WorkBitmap;
    // The elements at preview-window scale: 1..102 the layers, 103 the working element.
    std::array<QImage, ElementCount + 1> PreviewBitmap;

    // The working element's caption name; empty = no working element.
    QString ElementCaption;
    std::int32_t DocumentLoaded = 0; // 1 once an image was opened, pasted or loaded
    std::int32_t ImageModified = 0;  // the working image changed since it was loaded
    QString CurrentFileName;         // the file last asked for as the working element
    QString EditDataFileName;        // the edit-data file the page came from or went to
    std::int32_t EditDataVersion = 0;
    QString PendingEditDataFile;
    // The page was changed (an element opened, pasted, added, moved, resized, corrected or
    // deleted, the paper changed) since it was last saved or loaded: closing it asks first.
    bool PageChanged = false;
    std::int32_t WzOkOne = 0;
    // The applied wizard layout (the page's own, saved with it) and its magnification as
    // a size text, which no file stores.
    TWizardLayout Wizard;
    QString WzStretchText;
    // 1 while a figure is being drawn: a figure drag ignores mouse moves meanwhile.
    std::int32_t FigureDrawing = 0;
    std::int32_t NextUndoNumber = 1;
    // The text box's option words: as created, and with vertical writing.
    std::uint32_t HorizontalEditOptions = 0;
    std::uint32_t VerticalEditOptions = 0;

    // Set by the callers around a reopening of a source through the opener, 0 at rest.
    std::int32_t PickingUp = 0;        // a layer is picked up: no element limit
    std::int32_t PickUpOpening = 0;    // its source is being reopened: no rendering
    std::int32_t ReopenInPlace = 0;    // keep ReopenGeometry, names, size text, undo row
    QRect ReopenGeometry;              // left, top, width, height
    std::int32_t UndoRestoring = 0;    // with ReopenInPlace: work files rewritten, view not shown
    std::int32_t Reloading = 0;        // keep the current position and WzPrint
    std::int32_t SuppressRecomposePaint = 0;
};

// The frames round the working element's picture and round stored layers' pictures
// (each with a white ring inside), COLORREF.
inline constexpr std::uint32_t WorkingElementFrameColour = 0x00FF0000; // RGB(0, 0, 255)
inline constexpr std::uint32_t LayerFrameColour = 0x00AAAAAA;          // RGB(170, 170, 170)

// A 24-bit picture of the size, white.
QImage WhiteBitmap(int width, int height);

// The ten figure attributes of element n back to the defaults, and its font to
// "ＭＳ Ｐゴシック", black, no style (the height stays).
void ResetFigureAttrs(TDocument& doc, int n);
// Element n's ten figure attributes and font face, colour and style into HeldFigureAttrs.
void SaveFigureAttrs(TDocument& doc, int n);
// HeldFigureAttrs into element n.
void RestoreFigureAttrs(TDocument& doc, int n);

// 0 when the working element is an image with no caption (nothing loaded); otherwise
// 1 for the working element plus the used slots.
std::int32_t GetLayerCount(const TDocument& doc);
// Whether any slot holds a layer (the working element not counted).
bool AnyLayerStored(const TDocument& doc);
// The used slot highest in the z-order (on equal positions the lowest slot), 0 when no
// slot is used.
int TopmostLayer(const TLayerTable& layers);
// Whether closing the page or replacing it would lose work: it holds something and was
// changed since it was last saved or loaded.
bool PageHasUnsavedChanges(const TDocument& doc);
// "レイヤー数" and the count, or empty for 0.
QString GetLayerCountText(const TDocument& doc);

// The z-order operations on slots 1..102:
//   1 put layerNo on top (its Existence already 1): its position := the used count;
//   2 with layerNo 0: take the topmost used layer out (ties: the lowest slot) and
//     return its slot, 0 when none;
//   2 or 3 with a layer: take it out and close the gap above it;
//   6 place layerNo above all used layers.
// Returns -1 except for op 2 with layerNo 0. Other ops, and slots outside 1..102,
// change nothing.
std::int32_t ChangeZOrder(TLayerTable& layers, int op, int layerNo);
