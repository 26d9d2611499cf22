/*
 * Tests the page-mouse helpers: hit testing layers in z-order, removing a layer from the z-order,
 * copying a layer's source file for a window, one drag step on the display bitmap, resize handle
 * placement, dragging with and without a held aspect ratio, frame limits and wheel resizing. Each
 * test builds plain values such as layer tables, frames and small images, or files in a temporary
 * folder, and compares what the helpers return. The file tests share a fixture that owns that
 * folder and reads and writes files in it by name.
 */
#include "document/pagemouse.h"

#include "document/workfiles.h"
#include "testfiles.h"
#include "testpictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Found by the test macros next to TFrame, so failures show the frame.
void PrintTo(const TFrame& f, std::ostream* os) { *os << "(" << f.L << ", " << f.T << ", " << f.W << ", " << f.H << ")"; }

namespace {

// ---------------------------------------------------------------------------------------
// Hit test

TLayer placed(int x, int y, int w, int h, int position) {
    // Builds a used layer (Existence 1) at the given rectangle and z-position; tests then
    // overwrite single fields to make edge cases.
    TLayer l;
    l.Existence = 1;
    l.ImgX = x, l.ImgY = y, l.ImgW = w, l.ImgH = h;
    l.ImgPosition = position;
    return l;
}

// The cases pin strict containment: for a layer at x 100 of width 50, the points 100 and 150 lie
// on its borders and miss, so only 101 to 149 hit. Where layers overlap, the higher ImgPosition
// wins; on equal positions, the lower slot index wins.
TEST(PageMouseHitTest, StrictlyInsideFromTheTopOfTheZOrder) {
    TLayerTable layers;
    layers[4] = placed(100, 100, 50, 40, 1);
    layers[2] = placed(130, 120, 50, 40, 2); // overlaps 4, above it
    layers[7] = placed(300, 300, 20, 20, 3);
    // Slots 7 and 9 share both position and geometry, so the point (310, 310) tests only the tie
    // rule.
    layers[9] = placed(300, 300, 20, 20, 3); // same position as 7: the lower slot wins
    layers[11] = placed(500, 500, 30, 30, 0); // not placed
    layers[12] = placed(600, 600, 30, 30, 4);
    // The geometry still covers (610, 610), so only Existence 0 keeps this slot from being hit.
    layers[12].Existence = 0; // a freed slot keeps its geometry

    const struct {
        QPoint p;
        int hit;
        const char* why;
    } cases[] = {
        {{100, 120}, 0, "on the left border"},
        {{120, 100}, 0, "on the top border"},
        {{101, 101}, 4, "one pixel inside the corner"},
        {{149, 110}, 4, "last column inside"},
        {{150, 110}, 0, "on the right border"},
        {{120, 140}, 0, "on the bottom border"},
        {{140, 130}, 2, "overlap: the higher position"},
        {{131, 121}, 2, "just inside the upper layer"},
        {{130, 125}, 4, "on the upper layer's border, inside the lower"},
        {{310, 310}, 7, "equal positions: the lower slot"},
        {{510, 510}, 0, "position 0 is never hit"},
        {{610, 610}, 0, "a freed slot is never hit"},
        {{-5, -5}, 0, "off the page"},
    };
    // Each case carries its reason, so a failure names the rule that broke.
    for (const auto& c : cases)
        EXPECT_EQ(HitTestLayers(layers, c.p), c.hit) << c.why;
}

// ---------------------------------------------------------------------------------------
// Deleting from the layer menu, opening in a window

class PageMouseFiles : public ::testing::Test {
protected:
    // Each test gets its own temporary folder.
    QTemporaryDir dir;
    // folder() ends with a slash, so a file name joins straight onto it, both here and in the
    // paths the helpers return.
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    void write(const QString& name, const QByteArray& bytes) { WriteFile(folder() + name, bytes); }
    QByteArray read(const QString& name) const { return ReadFile(folder() + name); }
};

// Removing slot 2, at position 2, must shift every higher position down by one. Slot 5 goes from 3
// to 2 and slot 8 from 4 to 3, leaving positions 1 to 3 with no gap.
TEST_F(PageMouseFiles, DeletingALayerKeepsTheZOrderDenseAndEveryFile) {
    TDocument doc;
    doc.Layers[1] = placed(0, 0, 10, 10, 1);
    doc.Layers[2] = placed(0, 0, 10, 10, 2);
    doc.Layers[5] = placed(0, 0, 10, 10, 3);
    doc.Layers[8] = placed(0, 0, 10, 10, 4);
    // Set beforehand so the test can see the removal clear it.
    doc.Layers[2].PreviewValid = 1;
    for (const char* name : {"Img2.bmp", "Hs2.bmp", "Img5.jpg", "Hs5.bmp", "Img8.png"})
        write(QLatin1String(name), name);

    RemoveLayerFromPage(doc, 2);
    EXPECT_EQ(doc.Layers[2].Existence, 0);
    EXPECT_EQ(doc.Layers[2].PreviewValid, 0);
    EXPECT_EQ(doc.Layers[2].ImgPosition, 0);
    EXPECT_EQ(doc.Layers[1].ImgPosition, 1);
    EXPECT_EQ(doc.Layers[5].ImgPosition, 2);
    EXPECT_EQ(doc.Layers[8].ImgPosition, 3);
    // Every file, the removed slot's included, must still hold its own bytes afterwards.
    for (const char* name : {"Img2.bmp", "Hs2.bmp", "Img5.jpg", "Hs5.bmp", "Img8.png"})
        EXPECT_EQ(read(QLatin1String(name)), QByteArray(name));
}

// The flags choose which Img3 file is copied. fkJpeg copies the .jpg, fkJpegChanged copies the
// .bmp, and HsPng 1 copies the .png even when CgType is fkBitmap. The copy keeps the source's
// extension.
TEST_F(PageMouseFiles, TheWindowCopyIsTheSourceTheFlagsName) {
    write("Img3.jpg", "jpeg bytes");
    write("Img3.bmp", "bitmap bytes");
    write("Img3.png", "png bytes");
    const struct {
        TFileKind cgType;
        int png;
        const char* copy;
        QByteArray bytes;
    } cases[] = {
        {fkJpeg, 0, "TovrenKwdTemp.jpg", "jpeg bytes"},
        {fkJpegChanged, 0, "TovrenKwdTemp.bmp", "bitmap bytes"},
        {fkBitmap, 1, "TovrenKwdTemp.png", "png bytes"},
    };
    for (const auto& c : cases) {
        TLayer layer;
        layer.CgType = c.cgType;
        layer.HsPng = c.png;
        const QString copy = CopyLayerForWindow(folder(), 3, layer);
        EXPECT_EQ(copy, folder() + QLatin1String(c.copy));
        EXPECT_EQ(read(QLatin1String(c.copy)), c.bytes);
    }
    // An older copy is replaced, not kept.
    write("Img3.jpg", "newer jpeg");
    TLayer jpeg;
    jpeg.CgType = fkJpeg;
    EXPECT_FALSE(CopyLayerForWindow(folder(), 3, jpeg).isEmpty());
    EXPECT_EQ(read("TovrenKwdTemp.jpg"), QByteArray("newer jpeg"));
}

// A leftover TovrenKwdTemp.png sits in the folder while Img4.png is missing. The call must return
// an empty path and report through the optional out parameter the source it tried. It must also
// remove the leftover copy, so that no stale picture remains under that name.
TEST_F(PageMouseFiles, AFailedCopyLeavesNoOlderPictureUnderTheName) {
    write("TovrenKwdTemp.png", "another layer's picture");
    TLayer layer;
    layer.HsPng = 1;
    QString source;
    EXPECT_TRUE(CopyLayerForWindow(folder(), 4, layer, &source).isEmpty());
    EXPECT_EQ(source, folder() + "Img4.png");
    EXPECT_FALSE(QFile::exists(folder() + "TovrenKwdTemp.png"));
}

// ---------------------------------------------------------------------------------------
// One drag step

QImage filled(int w, int h, std::uint8_t tag) {
    // Writing the tag into all three channels lets any byte of a pixel be read back as the tag.
    return SolidPicture(w, h, QColor(tag, tag, tag));
}

// Reads the first byte of the pixel and assumes three bytes per pixel, as in the images these
// tests build.
int tagAt(const QImage& image, int x, int y) { return image.constScanLine(y)[x * 3]; }

// Placing returns the rectangle drawn onto PageDisplay after clipping to the page. Erasing returns
// the rectangle restored from PageImage. Worked case: (-2, 8, 4, 3) on the 20 x 10 page keeps x 0
// to 1 and y 8 to 9, giving (0, 8, 2, 2).
TEST(PageMouseDrag, AStepRestoresTheOldPlaceAndDrawsTheNewOneClippedToThePage) {
    TPageBitmaps page;
    page.PageImage = filled(20, 10, 1);
    page.ElementDragBitmap = filled(4, 3, 2);
    page.PageDisplay = page.PageImage.copy();
    // ASSERT, because every later check starts from this placement.
    ASSERT_EQ(PlaceDraggedElement(page, QRect(3, 2, 4, 3)), QRect(3, 2, 4, 3));
    EXPECT_EQ(tagAt(page.PageDisplay, 6, 4), 2);

    EXPECT_EQ(EraseDraggedElement(page, QRect(3, 2, 4, 3)), QRect(3, 2, 4, 3));
    EXPECT_EQ(PlaceDraggedElement(page, QRect(-2, 8, 4, 3)), QRect(0, 8, 2, 2));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(tagAt(page.PageDisplay, x, y), x < 2 && y >= 8 ? 2 : 1) << x << "," << y;
    // PageImage serves as the clean copy that erasing restores from, so drawing must leave it
    // untouched.
    EXPECT_EQ(tagAt(page.PageImage, 0, 9), 1); // the page itself never changes

    // Dragged far away: nothing to draw, nothing changed.
    EXPECT_TRUE(PlaceDraggedElement(page, QRect(100000, -100000, 4, 3)).isEmpty());
    // An empty rectangle restores nothing and returns empty.
    EXPECT_TRUE(EraseDraggedElement(page, QRect()).isEmpty());
}

// ---------------------------------------------------------------------------------------
// Resize frame and handles

TEST(PageMouseHandles, CentredOnTheFrameTruncatedTowardZero) {
    // Handles 1 to 3 run along the top, 4 and 5 sit at the middle of the sides, and 6 to 8 run
    // along the bottom; expected[0] is unused. Each position is the frame point minus half the
    // handle size, e.g. 100 - 2.5 = 97.5, truncated to 97.
    const TFrame frame{100, 50, 200, 100};
    const QPoint expected[9] = {{}, {97, 47}, {197, 47}, {297, 47}, {97, 97}, {297, 97}, {97, 147}, {197, 147}, {297, 147}};
    for (int handle = 1; handle <= 8; ++handle)
        EXPECT_EQ(ResizeHandlePosition(frame, handle, QSize(5, 5)), expected[handle]) << handle;
    // -2.5 and -1 go toward zero, not down.
    EXPECT_EQ(ResizeHandlePosition({0, 0, 3, 3}, 1, QSize(5, 5)), QPoint(-2, -2));
    // Handle 2 sits at the middle of a 3-wide frame: 1.5 - 2.5 = -1. Handle 8 gives 3 - 2.5 = 0.5,
    // which truncates to 0.
    EXPECT_EQ(ResizeHandlePosition({0, 0, 3, 3}, 2, QSize(5, 5)), QPoint(-1, -2));
    EXPECT_EQ(ResizeHandlePosition({0, 0, 3, 3}, 8, QSize(5, 5)), QPoint(0, 0));
}

// With diagonalFix off, the ratio is held only for Shift with the left button alone; Keypad may be
// added, but Control or a second button frees it. With diagonalFix on, the rule flips: no Shift
// holds, Shift alone frees, and Shift with Control holds. A grab size with a zero side never
// holds.
TEST(PageMouseHandles, WhenTheRatioIsHeld) {
    const QSize grab(200, 100);
    const struct {
        Qt::KeyboardModifiers shift;
        Qt::MouseButtons buttons;
        bool diagonalFix;
        QSize grab;
        bool held;
    } cases[] = {
        {Qt::ShiftModifier, Qt::LeftButton, false, grab, true},
        {Qt::ShiftModifier | Qt::KeypadModifier, Qt::LeftButton, false, grab, true},
        {Qt::ShiftModifier | Qt::ControlModifier, Qt::LeftButton, false, grab, false},
        {Qt::ShiftModifier, Qt::LeftButton | Qt::RightButton, false, grab, false},
        {Qt::NoModifier, Qt::LeftButton, false, grab, false},
        {Qt::NoModifier, Qt::LeftButton, true, grab, true},
        {Qt::ShiftModifier, Qt::LeftButton, true, grab, false},
        {Qt::ShiftModifier | Qt::ControlModifier, Qt::LeftButton, true, grab, true},
        {Qt::ShiftModifier, Qt::LeftButton, false, QSize(0, 100), false},
        {Qt::NoModifier, Qt::LeftButton, true, QSize(200, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldsAspectRatio(c.shift, c.buttons, c.diagonalFix, c.grab), c.held)
            << int(c.shift) << " " << int(c.buttons) << " " << c.diagonalFix;
}

// One drag: handle number, pointer centre, whether the ratio is held, and the frame expected.
struct HandleCase {
    int handle;
    QPoint centre;
    bool held;
    TFrame expected;
};

// Without the ratio, each handle moves only its own edges. Handle 2 at y 30 moves the top from 50
// to 30 while the bottom stays at 150, so the height becomes 120. With the ratio held, handle 1 at
// (60, 40) lies 40 out in x and 10 out in y, so x decides: width 240, height 240 / 2 = 120, and
// top 150 - 120 = 30.
TEST(PageMouseHandles, EachHandleMovesItsEdgesAndCornersFollowTheFurtherCoordinate) {
    const TFrame frame{100, 50, 200, 100}; // right 300, bottom 150, ratio 2:1
    const HandleCase cases[] = {
        // Ratio free.
        {1, {80, 40}, false, {80, 40, 220, 110}},
        {2, {123, 30}, false, {100, 30, 200, 120}},
        {3, {320, 40}, false, {100, 40, 220, 110}},
        {4, {90, 77}, false, {90, 50, 210, 100}},
        {5, {350, 77}, false, {100, 50, 250, 100}},
        {6, {80, 170}, false, {80, 50, 220, 120}},
        {7, {5, 180}, false, {100, 50, 200, 130}},
        {8, {330, 170}, false, {100, 50, 230, 120}},
        // Ratio held: the corner follows whichever coordinate lies further out; the
        // opposite corner stays.
        {1, {60, 40}, true, {60, 30, 240, 120}},
        {1, {90, 20}, true, {40, 20, 260, 130}},
        {3, {340, 40}, true, {100, 30, 240, 120}},
        {3, {310, 20}, true, {100, 20, 260, 130}},
        {6, {60, 170}, true, {60, 50, 240, 120}},
        {6, {90, 200}, true, {0, 50, 300, 150}},
        {8, {340, 160}, true, {100, 50, 240, 120}},
        {8, {310, 220}, true, {100, 50, 340, 170}},
        // The edge handles never hold it.
        {2, {123, 30}, true, {100, 30, 200, 120}},
        {4, {90, 77}, true, {90, 50, 210, 100}},
        {5, {350, 77}, true, {100, 50, 250, 100}},
        {7, {5, 180}, true, {100, 50, 200, 130}},
    };
    // The same point is passed as both pointer arguments, and the ratio comes from the 200 x 100
    // grab size.
    for (const HandleCase& c : cases)
        EXPECT_EQ(DragResizeHandle(frame, c.handle, c.centre, c.centre, QSize(200, 100), c.held), c.expected)
            << "handle " << c.handle << " at " << c.centre.x() << "," << c.centre.y() << (c.held ? " held" : "");
    // The ratio's divisions truncate toward zero: 150 * 233 / 200 = 174.75.
    EXPECT_EQ(DragResizeHandle({100, 50, 200, 150}, 8, {333, 160}, {333, 160}, QSize(200, 150), true),
              (TFrame{100, 50, 233, 174}));
}

// The limit is applied after the drag. A side that passes the opposite edge collapses to one pixel
// at that edge: handle 1 at x 320 gives width 1 at x 299, while the height runs from 80 to 150,
// giving 70. A side above maxSide is cut while the opposite edge stays: right edge 300 minus 1023
// puts the left at -723.
TEST(PageMouseHandles, FrameLimits) {
    const TFrame frame{100, 50, 200, 100};
    auto drag = [&](int handle, QPoint centre, int maxSide, const TFrame& from) {
        return LimitResizeFrame(from, DragResizeHandle(from, handle, centre, centre, QSize(), false), handle, maxSide);
    };
    // Handle 1 past the right edge: one pixel wide at the right edge, the height as dragged.
    EXPECT_EQ(drag(1, {320, 80}, 2046, frame), (TFrame{299, 80, 1, 70}));
    // Handle 5 past the left edge: one pixel wide at the left edge.
    EXPECT_EQ(drag(5, {40, 80}, 2046, frame), (TFrame{100, 50, 1, 100}));
    // Collapsed both ways: the frame keeps its bounds.
    EXPECT_EQ(drag(8, {90, 40}, 2046, frame), frame);
    // Handle 1 dragged onto the opposite corner collapses both sides, so the original frame comes
    // back.
    EXPECT_EQ(drag(1, {300, 150}, 2046, frame), frame);
    // No frame grows past the wheel's limit; the opposite edge stays.
    EXPECT_EQ(drag(8, {30000, 160}, 2046, frame), (TFrame{100, 50, 2046, 110}));
    EXPECT_EQ(drag(4, {-3000, 77}, 1023, frame), (TFrame{-723, 50, 1023, 100}));
    EXPECT_EQ(drag(2, {0, -5000}, 1023, frame), (TFrame{100, -873, 200, 1023}));
    // A side the handle does not change is left as the size list made it.
    EXPECT_EQ(drag(7, {0, 200}, 2046, {0, 0, 3000, 100}), (TFrame{0, 0, 3000, 200}));
    // The side limit follows the view scale: 2046 at 1 and 1023 at 0.5.
    EXPECT_EQ(MaxElementSide(1.0L), 2046);
    EXPECT_EQ(MaxElementSide(0.5L), 1023);
}

// ---------------------------------------------------------------------------------------
// The wheel

TEST(PageMouseWheel, StepPixelsByScaleAndSetting) {
    // The cases pin exact pixels. Zero and negative settings give 0, 1000 at scale 1 gives 999,
    // and 5000 at scale 0.5 gives 500.
    const struct {
        int setting;
        Real scale;
        int pixels;
    } cases[] = {
        {5, 1.0L, 5},   {1, 1.0L, 1},    {100, 1.0L, 100}, {5, 0.5L, 3},    {1, 0.5L, 1},
        {100, 0.5L, 51}, {0, 1.0L, 0},   {-3, 1.0L, 0},    {-3, 0.5L, 0},   {1000, 1.0L, 999},
        {5000, 0.5L, 500}, {999, 1.0L, 999},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WheelStepPixels(c.setting, c.scale), c.pixels) << c.setting << " at " << double(c.scale);
}

// For an image, a changes the height and the width follows the source aspect: 305 * 400 / 300 =
// 406.67, truncated to 406. Texts and figures change both sides by a. Each side stays between 10
// and the side limit, so 60 - 51 = 9 becomes 10.
TEST(PageMouseWheel, NewSizesAndLimits) {
    const struct {
        TLayerKind kind;
        QSize current;
        int a;
        QSize source;
        Real scale;
        QSize expected;
        const char* why;
    } cases[] = {
        {lkImage, {532, 300}, 5, {400, 300}, 1.0L, {406, 305}, "width from the height and the source's aspect"},
        {lkImage, {532, 300}, -5, {400, 300}, 1.0L, {394, 295}, "smaller: the aspect's part truncated toward zero"},
        {lkText, {200, 60}, 5, {40, 40}, 1.0L, {205, 65}, "a text grows alike in both directions"},
        {lkFigure, {200, 60}, -51, {}, 0.5L, {149, 10}, "a figure too, down to 10"},
        {lkImage, {2046, 2046}, 5, {100, 100}, 1.0L, {2046, 2046}, "2046 at scale 1"},
        {lkImage, {1023, 1023}, 3, {100, 100}, 0.5L, {1023, 1023}, "1023 at scale 0.5"},
        {lkImage, {1020, 1000}, 100, {300, 100}, 1.0L, {2046, 1100}, "each side limited alone"},
        {lkImage, {2, 2000}, 5, {1, 1000}, 1.0L, {10, 2005}, "a thin source keeps 10 wide"},
        {lkImage, {100, 100}, 5, {0, 0}, 1.0L, {105, 105}, "no source size: both sides alike"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WheelResizedSize(c.kind, c.current, c.a, c.source, c.scale), c.expected) << c.why;
}

// Unlike the strict hit test, the element's right and bottom edges count here: (150, 140) is over
// a 50 x 40 element at (100, 100).
TEST(PageMouseWheel, OverTheElementEdgesIncludedAndAStillPointerKeepsResizing) {
    TWheelState state;
    const QRect element(100, 100, 50, 40);
    EXPECT_TRUE(WheelOverElement(state, element, {120, 120}));
    EXPECT_FALSE(WheelOverElement(state, element, {151, 120}));
    EXPECT_FALSE(WheelOverElement(state, element, {99, 120}));
    EXPECT_TRUE(WheelOverElement(state, element, {150, 140})); // right and bottom edges count
    EXPECT_TRUE(WheelOverElement(state, element, {100, 100}));
    EXPECT_TRUE(WheelOverElement(state, element, {150, 140}));
    // The element shrank away from under a pointer that stayed put: still resized.
    EXPECT_TRUE(WheelOverElement(state, QRect(100, 100, 45, 35), {150, 140}));
    EXPECT_FALSE(WheelOverElement(state, QRect(100, 100, 45, 35), {150, 141}));
}

} // namespace
