#include "document/figureedit.h"
#include "document/layercommands.h"
#include "document/opening.h"
#include "document/putdown.h"
#include "workfolder_fixture.h"
#include "platform/bmpcodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TLayer layerAt(int x, int y, int w, int h) {
    TLayer l;
    l.Existence = 1;
    l.ImgX = x, l.ImgY = y, l.ImgW = w, l.ImgH = h;
    return l;
}

// The working element at (100, 100), 100 x 100: its right and bottom edges are 200.
TEST(HiddenLayers, TheTwoTests) {
    const QRect w(100, 100, 100, 100);
    const struct {
        const char* what;
        TLayer layer;
        bool contained, overlapping;
    } cases[] = {
        {"same place and size", layerAt(100, 100, 100, 100), true, false},
        {"inside", layerAt(120, 120, 20, 20), true, true},
        {"enclosing", layerAt(50, 50, 300, 300), false, false},
        {"over the top-left corner", layerAt(50, 50, 100, 100), false, true},
        {"over the right edge", layerAt(150, 120, 100, 20), false, true},
        {"touching the right edge from outside", layerAt(200, 150, 40, 40), false, true},
        {"left of it, touching", layerAt(40, 120, 60, 20), false, true},
        {"far away", layerAt(400, 400, 20, 20), false, false},
        {"above it, across its width", layerAt(50, 20, 300, 50), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsHiddenLayer(w, c.layer, hlContained), c.contained) << c.what;
        EXPECT_EQ(IsHiddenLayer(w, c.layer, hlOverlapping), c.overlapping) << c.what;
    }
    // Shift chooses the other test.
    EXPECT_EQ(HiddenLayerMode(0, false), 0);
    EXPECT_EQ(HiddenLayerMode(0, true), 1);
    EXPECT_EQ(HiddenLayerMode(1, true), 0);
}

TEST(LayerCommands, DuplicateOffsetAtBothScales) {
    EXPECT_EQ(DuplicateOffset(1.0L), 10);
    EXPECT_EQ(DuplicateOffset(0.5L), 5);
}

class LayerCommandsTest : public WorkFolderTest {
protected:
    // A figure layer told apart by its fill colour, at slot n and position z.
    TLayer& figure(int n, int z, QRect r, std::uint32_t colour) {
        TLayer& l = doc.Layers[n];
        l = layerAt(r.x(), r.y(), r.width(), r.height());
        l.LayerType = lkFigure;
        l.ImgPosition = z;
        l.Figure.BoxBrushColor = colour;
        return l;
    }
    void workingFigure(QRect r, std::uint32_t colour) {
        doc.Layers[0].LayerType = lkFigure;
        doc.Layers[0].Figure.BoxBrushColor = colour;
        doc.ElementCaption = QStringLiteral("図形レイヤー");
        ui.image1 = r;
    }
    // The fill colours of the used layers bottom to top, then the working element's.
    std::vector<std::uint32_t> zOrder() const {
        std::vector<std::uint32_t> order;
        for (int z = 1; z <= LastLayer; ++z)
            for (int n = 1; n <= LastLayer; ++n)
                if (doc.Layers[n].Existence == 1 && doc.Layers[n].ImgPosition == z)
                    order.push_back(doc.Layers[n].Figure.BoxBrushColor);
        order.push_back(doc.Layers[0].Figure.BoxBrushColor);
        return order;
    }
};

// Every hidden layer comes up once, above all that were not hidden, in its own order.
// Slots and positions are chosen so that the put-downs reuse the slots freed on the way.
TEST_F(LayerCommandsTest, HiddenLayersComeUpOnceEachInTheirOrder) {
    const QRect w(100, 100, 100, 100);
    figure(1, 3, QRect(120, 120, 10, 10), 0xB);   // hidden, second from the bottom of them
    figure(2, 1, QRect(500, 500, 10, 10), 0x1);   // not hidden
    figure(3, 2, QRect(110, 110, 10, 10), 0xA);   // hidden, lowest
    figure(4, 5, QRect(150, 150, 10, 10), 0xC);   // hidden, highest
    figure(5, 4, QRect(600, 600, 10, 10), 0x2);   // not hidden
    workingFigure(w, 0xF);

    EXPECT_EQ(BringHiddenLayersUp(doc, ui, w, hlContained), 3);
    EXPECT_EQ(zOrder(), (std::vector<std::uint32_t>{0x1, 0x2, 0xF, 0xA, 0xB, 0xC}));
    EXPECT_EQ(GetLayerCount(doc), 6);
    EXPECT_EQ(doc.PickingUp, 0);
    EXPECT_EQ(ui.image1, QRect(150, 150, 10, 10));  // the last of them, at its own place
    EXPECT_TRUE(ui.errors.isEmpty());
}

TEST_F(LayerCommandsTest, BringingUpWithEverySlotInUseIsRefused) {
    for (int n = 1; n <= LastLayer; ++n)
        figure(n, n, QRect(110, 110, 10, 10), std::uint32_t(n));
    workingFigure(QRect(100, 100, 100, 100), 0xF);
    EXPECT_EQ(BringHiddenLayersUp(doc, ui, QRect(100, 100, 100, 100), hlContained), -1);
    EXPECT_EQ(ui.errors, QStringList{"レイヤー数が上限です。"});
    EXPECT_EQ(doc.Layers[0].Figure.BoxBrushColor, 0xFu);
}

TEST_F(LayerCommandsTest, DeletingTheWorkingElementBringsTheTopmostLayerUpInItsPlace) {
    figure(1, 2, QRect(30, 40, 50, 60), 0xA);
    figure(2, 1, QRect(300, 300, 20, 20), 0xB);
    workingFigure(QRect(0, 0, 10, 10), 0xF);
    const int n = ChangeZOrder(doc.Layers, 2, 0);
    ASSERT_EQ(n, 1);
    ReplaceWorkingElementByLayer(doc, ui, n);
    EXPECT_EQ(doc.Layers[0].Figure.BoxBrushColor, 0xAu);
    EXPECT_EQ(ui.image1, QRect(30, 40, 50, 60));
    EXPECT_EQ(doc.ElementCaption, "図形レイヤー");
    EXPECT_EQ(zOrder(), (std::vector<std::uint32_t>{0xB, 0xA}));  // nothing filed: the old one is gone
    EXPECT_EQ(GetLayerCount(doc), 2);
}

TEST_F(LayerCommandsTest, ADuplicatedImageGetsItsSourcesBack) {
    for (const char* name : {"Img4.png", "Wz4.bmp"})
        ASSERT_NO_FATAL_FAILURE(WriteFile(work.filePath(name), name));
    CopyLayerSourcesToWorkingElement(ui.settings.WorkFolder, 4);
    EXPECT_TRUE(QFile::exists(work.filePath("Img0.png")));
    EXPECT_TRUE(QFile::exists(work.filePath("Wz0.bmp")));
    EXPECT_TRUE(QFile::exists(work.filePath("Img4.png")));  // copied, not moved
    EXPECT_FALSE(QFile::exists(work.filePath("Img0.bmp")));
}

// Editing figure 2 in place: layers clear of it keep their pixels, unless a figure at or
// above them overlaps them (it would be blended over itself).
TEST_F(LayerCommandsTest, AroundAnEditedFigureOnlyLayersClearOfItAreReused) {
    figure(1, 1, QRect(0, 0, 10, 10), 1);        // clear of 2
    figure(2, 2, QRect(100, 100, 50, 50), 2);    // the one edited
    figure(3, 3, QRect(300, 0, 10, 10), 3);      // clear of 2, but figure 4 lies over it
    figure(4, 4, QRect(305, 5, 10, 10), 4);
    figure(5, 5, QRect(140, 140, 30, 30), 5);    // over 2
    FlagLayersAroundFigure(doc.Layers, 2);
    EXPECT_EQ(doc.Layers[1].ReusePixels, 1);
    EXPECT_EQ(doc.Layers[2].ReusePixels, 0);
    EXPECT_EQ(doc.Layers[3].ReusePixels, 0);
    EXPECT_EQ(doc.Layers[4].ReusePixels, 1);  // the topmost keeps its pixels here
    EXPECT_EQ(doc.Layers[5].ReusePixels, 0);
    EXPECT_FALSE(RectsClear(QRect(0, 0, 10, 10), QRect(10, 0, 5, 5)));  // touching is not clear
    EXPECT_TRUE(RectsClear(QRect(0, 0, 10, 10), QRect(11, 0, 5, 5)));
}

// ---------------------------------------------------------------------------------------
// The figure dialog's fields

TEST(FigureDialogFields, WidthAsTyped) {
    const struct {
        const char* text;
        TPenWidthInput::TResult result;
        double value;
    } cases[] = {
        {"", TPenWidthInput::Pending, 0},        {"-", TPenWidthInput::Pending, 0},
        {"abc", TPenWidthInput::NotANumber, 0},  {"nan", TPenWidthInput::NotANumber, 0},
        {"12000", TPenWidthInput::TooLarge, 0},  {"-2", TPenWidthInput::Negative, 0},
        {"0.4", TPenWidthInput::Accepted, 0.4},  {"9999", TPenWidthInput::Accepted, 9999},
        {"0", TPenWidthInput::Accepted, 0},      {"9999.01", TPenWidthInput::TooLarge, 0},
        {"250", TPenWidthInput::Accepted, 250},
    };
    for (const auto& c : cases) {
        const TPenWidthInput in = ReadFigurePenWidth(QString::fromLatin1(c.text));
        EXPECT_EQ(in.Result, c.result) << c.text;
        if (c.result == TPenWidthInput::Accepted) {
            EXPECT_DOUBLE_EQ(in.Value, c.value) << c.text;
        }
    }
    EXPECT_EQ(FigurePenWidthText(0.5), "0.5");
    EXPECT_EQ(FigurePenWidthText(0.4), "0.4");
    EXPECT_EQ(FigurePenWidthText(0.25), "0.3");
    EXPECT_EQ(FigurePenWidthText(10), "10.0");
}

TEST(FigureDialogFields, RoundnessAsTyped) {
    QStringList reported;
    const auto report = [&reported](const QString& m) { reported << m; };
    EXPECT_EQ(CheckFigureNumberInput("", report), std::nullopt);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(CheckFigureNumberInput("1500", report), 1500);
    EXPECT_EQ(CheckFigureNumberInput("0", report), 0);
    // Any whole number, past the largest figure too.
    EXPECT_EQ(CheckFigureNumberInput("20000", report), 20000);
    EXPECT_EQ(CheckFigureNumberInput("2147483647", report), 2147483647);
    EXPECT_TRUE(reported.isEmpty());
    for (const char* bad : {"-1", "-2", "1.5", "12a", "99999999999"}) {
        reported.clear();
        EXPECT_EQ(CheckFigureNumberInput(QString::fromLatin1(bad), report), std::nullopt) << bad;
        EXPECT_EQ(reported, QStringList{"不正な入力値です。"}) << bad;
    }
}

TEST(FigureDialogFields, BlendItems) {
    EXPECT_EQ(FigurePaintOpItems(), (QStringList{"通常", "乗算", "スクリーン"}));
    for (auto [item, op] : {std::pair{0, 0}, std::pair{1, 3}, std::pair{2, 4}}) {
        EXPECT_EQ(PaintOpOfItem(item), op);
        EXPECT_EQ(ItemOfPaintOp(op), item);
    }
    EXPECT_EQ(ItemOfPaintOp(1), -1);  // add and subtract are not offered
}

} // namespace
