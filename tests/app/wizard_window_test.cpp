#include "app/form1.h"
#include "document/putdown.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "platform/jpegimage.h"
#include "platform/pngimage.h"
#include "settings/appfolders.h"
#include "settings/modeflags.h"
#include "wizard/formwz.h"
#include "wizard/wizardsets.h"
#include "ui_formwz.h"
#include "ui_mainwindow.h"
#include "handoversender.h"
#include "testfiles.h"
#include "testpictures.h"
#include "windowtest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// The main window with pictures on the command line. While the wizard runs, a timer
// hands its dialog to the test's step once and answers every message box.
class WizardWindowTest : public WindowTest {
protected:
    QTemporaryDir pictures;
    QTimer answerer;
    QStringList messages;
    std::function<void(TFormWz&)> step;
    std::unique_ptr<TForm1> form;
    TWizardData seen; // the dialog's data when the step ran

    void SetUp() override {
        WindowTest::SetUp();
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                messages << box->text();
                box->accept();
            } else if (auto* dialog = qobject_cast<TFormWz*>(modal); dialog && step) {
                const auto run = std::move(step);
                step = nullptr;
                run(*dialog);
                seen = dialog->Data();
            }
        });
        answerer.start();
    }
    void TearDown() override {
        form.reset();
        WindowTest::TearDown();
    }
    QString jpeg(const QString& name, int w, int h, QColor colour) {
        WriteFile(pictures.filePath(name), EncodeJpeg(SolidPicture(w, h, colour), 90));
        return pictures.filePath(name);
    }
    void start(const QStringList& files) {
        form = std::make_unique<TForm1>(files);
    }
    // The wizard command with its dialog closed by OK or Cancel after the step given.
    void runWizard(bool ok, const std::function<void(TFormWz&)>& before = {}) {
        step = [ok, before](TFormWz& dialog) {
            if (before)
                before(dialog);
            EXPECT_TRUE(WizardRunning);
            if (ok)
                dialog.Controls().BitBtn1->click();
            else
                dialog.reject();
        };
        form->W1Click();
        EXPECT_FALSE(step) << "the dialog never showed";
        EXPECT_FALSE(WizardRunning);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    TDocument& doc() { return form->Document(); }
    QRect layerRect(int n) {
        const TLayer& l = doc().Layers[n];
        return QRect(l.ImgX, l.ImgY, l.ImgW, l.ImgH);
    }
    static QRect wizardRect(const TWizardData& d, int e, Real s = 1) {
        return QRect(Trunc(d[e].WzX * s), Trunc(d[e].WzY * s), Trunc(d[e].WzW * s), Trunc(d[e].WzH * s));
    }
};

// A name handed over while the wizard's dialog is open is opened once the wizard has
// ended.
TEST_F(WizardWindowTest, ANameHandedOverDuringTheWizardOpensWhenItEnds) {
    start({jpeg("a.jpg", 60, 40, Qt::red)});
    const QString handed = jpeg("handed.jpg", 30, 20, Qt::blue);
    std::optional<std::int32_t> answer;
    QString openedMeanwhile;
    runWizard(false, [&](TFormWz&) {
        answer = HandOver(form->ApplicationHandle(), {handed});
        openedMeanwhile = doc().CurrentFileName;
    });
    EXPECT_EQ(answer, 1);
    EXPECT_NE(openedMeanwhile, handed);
    EXPECT_TRUE(ServeUntil([&] { return doc().CurrentFileName == handed; }));
}

TEST_F(WizardWindowTest, NothingLoadedNoDialog) {
    start({});
    step = [](TFormWz& dialog) { dialog.reject(); };
    form->W1Click();
    EXPECT_EQ(messages, QStringList{"画像整理ウィザードは画像を読み込んでから使用してください"});
    EXPECT_TRUE(static_cast<bool>(step));
    EXPECT_FALSE(WizardRunning);
}

// OK places every image where the last layout put it, redrawn at that size, and makes
// the first image of the order the working element.
TEST_F(WizardWindowTest, OkAppliesTheLayoutToEveryImage) {
    start({jpeg("c.jpg", 400, 300, Qt::red), jpeg("a.jpg", 300, 200, Qt::green), jpeg("b.jpg", 500, 250, Qt::blue)});
    ASSERT_EQ(doc().Layers[0].FileNameL, QStringLiteral("b.jpg"));
    runWizard(true, [](TFormWz& dialog) {
        EXPECT_EQ(dialog.Controls().Label1->text(), QStringLiteral("画像総数： 3枚"));
        dialog.Controls().ComboBox2->setEditText(QStringLiteral("3"));
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(doc().WzOkOne, 1);
    EXPECT_EQ(doc().Wizard.WzRow, 3);
    const QString size = doc().WzStretchText;
    EXPECT_TRUE(size.endsWith('%')) << size.toStdString();

    // a.jpg leads the order and is now the working element at its wizard rectangle.
    const TLayer& working = doc().Layers[0];
    EXPECT_EQ(working.FileNameL, QStringLiteral("a.jpg"));
    EXPECT_EQ(working.WzPrint, 0);
    EXPECT_EQ(form->Controls().Image1->geometry(), wizardRect(seen, 2));
    EXPECT_EQ(form->Controls().Image1->geometry().topLeft(), seen.PrintableArea.topLeft());
    for (int n = 1; n <= LastLayer; ++n) {
        const TLayer& layer = doc().Layers[n];
        if (layer.Existence != 1)
            continue;
        const int e = layer.FileNameL == QStringLiteral("b.jpg") ? 0 : 1;
        EXPECT_EQ(layerRect(n), wizardRect(seen, e)) << layer.FileNameL.toStdString();
        EXPECT_EQ(layer.ImgSize, size);
        EXPECT_EQ(ReadBmpFile(LayerCacheFileName(AppFolders().WorkFolder, n)).size(), layerRect(n).size());
    }
    EXPECT_EQ(form->Controls().ComboBox1->currentText(), size);

    // The next run starts from these values and this order.
    runWizard(false, [](TFormWz& dialog) {
        EXPECT_EQ(dialog.Controls().ComboBox2->currentText(), QStringLiteral("3"));
        EXPECT_EQ(dialog.Controls().ListBox1->item(0)->text(), QStringLiteral("a.jpg"));
    });
}

// Cancel after the initialise command brings back the values, the order and WzOkOne
// the page had; nothing on the page moves.
TEST_F(WizardWindowTest, CancelRestoresWhatThePageHad) {
    start({jpeg("a.jpg", 400, 300, Qt::red), jpeg("b.jpg", 300, 200, Qt::green)});
    runWizard(true, [](TFormWz& dialog) { dialog.Button2Click(); }); // b.jpg first
    const TWizardLayout applied = doc().Wizard;
    std::array<std::int32_t, ElementCount> order{};
    for (int n = 0; n <= LastLayer; ++n)
        order[std::size_t(n)] = doc().Layers[n].WzPrint;
    const QRect layer1 = layerRect(1);

    runWizard(false, [](TFormWz& dialog) {
        dialog.Controls().ComboBox4->setEditText(QStringLiteral("20"));
        dialog.BitBtn4Click();
        EXPECT_EQ(dialog.Controls().ListBox1->item(0)->text(), QStringLiteral("a.jpg"));
    });
    EXPECT_EQ(doc().Wizard, applied);
    EXPECT_EQ(doc().WzOkOne, 1);
    EXPECT_TRUE(doc().WzStretchText.isEmpty());
    for (int n = 0; n <= LastLayer; ++n)
        EXPECT_EQ(doc().Layers[n].WzPrint, order[std::size_t(n)]) << n;
    EXPECT_EQ(layerRect(1), layer1);
}

TEST_F(WizardWindowTest, WithoutAWorkingElementTheFirstImageBecomesIt) {
    start({jpeg("b.jpg", 400, 300, Qt::red), jpeg("a.jpg", 300, 200, Qt::green)});
    PutDownWorkingElement(doc(), *form);
    doc().ElementCaption.clear();
    runWizard(true);
    EXPECT_EQ(seen[0].WzUsed, 0);
    EXPECT_EQ(seen.WzImageCount, 2);
    EXPECT_EQ(doc().Layers[0].FileNameL, QStringLiteral("a.jpg"));
    EXPECT_FALSE(doc().ElementCaption.isEmpty());
}

// At view scale 0.5 the rectangles are computed at full scale and halved on the page;
// <n>.bmp keeps the picture at full scale.
TEST_F(WizardWindowTest, ReducedModeHalvesTheRectangles) {
    // a.jpg is the working element and leads the order, so it stays the working element.
    start({jpeg("b.jpg", 400, 300, Qt::red), jpeg("c.jpg", 300, 200, Qt::green), jpeg("a.jpg", 200, 100, Qt::blue)});
    form->Page().ViewScale = 0.5L;
    runWizard(true);
    EXPECT_EQ(seen.PageSize, QSize(794 * 2, 1123 * 2));
    EXPECT_EQ(form->Controls().Image1->geometry(), wizardRect(seen, 0, 0.5L));
    for (int n : {1, 2}) {
        EXPECT_EQ(layerRect(n), wizardRect(seen, n, 0.5L)) << n;
        EXPECT_EQ(ReadBmpFile(PlacedBitmapFileName(AppFolders().WorkFolder, n)).size(), wizardRect(seen, n).size())
            << n;
    }
}

TEST_F(WizardWindowTest, AFailureWhileApplyingIsShownAndTheWizardEnds) {
    start({jpeg("a.jpg", 400, 300, Qt::red), jpeg("b.jpg", 300, 200, Qt::green)});
    runWizard(true, [](TFormWz&) {
        QDir work(AppFolders().WorkFolder);
        for (const QString& f : work.entryList({"Img1.*"}, QDir::Files))
            work.remove(f);
    });
    EXPECT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_EQ(doc().WzOkOne, 1);
}

// Seven pictures laid out by a three-column set after reduced mode went on and off,
// saved and opened again: every element comes back to the pixel, its pictures with it.
TEST_F(WizardWindowTest, ALaidOutPageComesBackWholeFromItsFile) {
    QStringList files;
    const QSize sizes[] = {{190, 127}, {127, 190}, {164, 123}, {188, 141}, {201, 151}, {99, 165}, {150, 150}};
    for (int i = 0; i < 7; ++i) {
        const QString name = QStringLiteral("p%1.%2").arg(i).arg(i % 2 ? "bmp" : "jpg");
        if (i % 2)
            WriteBmp24File(pictures.filePath(name), SolidPicture(sizes[i].width(), sizes[i].height(), Qt::green));
        else
            jpeg(name, sizes[i].width(), sizes[i].height(), Qt::red);
        files << pictures.filePath(name);
    }
    start(files);
    TWizardLayout three{3, 0.25, 0, 0, 0, 0, 1, 1, 4, 1};
    ASSERT_TRUE(TWizardSets(WizardSetFileName(AppFolders().ProgramDataFolder)).Write("three", three));
    form->S1Click();
    form->S1Click();
    ASSERT_EQ(form->Page().ViewScale, 1.0L);
    runWizard(true, [](TFormWz& dialog) {
        QComboBox* sets = dialog.Controls().ComboBox8;
        sets->setCurrentIndex(sets->findText("three"));
        dialog.ComboBox8Change();
        dialog.Button4Click();
    });
    ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    ASSERT_EQ(doc().Wizard.WzRow, 3);
    const QString work = AppFolders().WorkFolder;
    const auto geometry = [&] {
        QMap<QString, QRect> rects;
        rects[doc().Layers[0].FileNameL] = form->Controls().Image1->geometry();
        for (int n = 1; n <= LastLayer; ++n)
            if (doc().Layers[n].Existence == 1) {
                rects[doc().Layers[n].FileNameL] = layerRect(n);
                EXPECT_EQ(ReadBmpFile(LayerCacheFileName(work, n)).size(), layerRect(n).size()) << n;
                EXPECT_EQ(ReadBmpFile(PlacedBitmapFileName(work, n)).size(), layerRect(n).size()) << n;
            }
        return rects;
    };
    const QMap<QString, QRect> before = geometry();
    ASSERT_EQ(before.size(), 7);

    const QString saved = pictures.filePath("laid.kwd");
    form->SaveDialogOverride = [&](const QString&) { return saved; };
    form->S3Click();
    form->EditDataOpenDialogOverride = [&](const QString&) { return saved; };
    ASSERT_TRUE(form->R10Click());
    const QMap<QString, QRect> after = geometry();
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
}

} // namespace
