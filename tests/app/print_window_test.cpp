// Printing the page from the main window as the user does: the print button, the print
// selection of the support library, the job on the PDF printer at 600 dpi, and the PDF
// read back with poppler's tools.

#include "app/form1.h"
#include "document/workfiles.h"
#include "imaging/smoothstretch.h"
#include "platform/bmpcodec.h"
#include "platform/inifile.h"
#include "platform/jpegimage.h"
#include "platform/nkprinter.h"
#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"
#include "settings/modeflags.h"
#include "ui_mainwindow.h"
#include "handoversender.h"
#include "hostilepictures.h"
#include "testfiles.h"
#include "urlrecorder.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include <sys/mount.h>

namespace {

constexpr double kScale = 600.0 / 96;  // printer pixels per page pixel at 600 dpi

QImage noise(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            // Smooth enough to survive JPEG, never white, so the picture's edges show.
            image.setPixelColor(x, y, QColor((x * 2 + int(random() % 20)) % 200, (y * 3) % 200, (x + y) % 180 + 10));
    return image;
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    // However long it takes on a busy machine: the process ends on its own.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The smallest box round everything that is not white near `expected`.
QRect inkNear(const QImage& page, const QRect& expected) {
    QRect box;
    const QRect area = expected.adjusted(-20, -20, 20, 20) & page.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (page.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

class PrintWindowTest : public WindowTest {
protected:
    QTemporaryDir pictures, output;
    std::unique_ptr<TForm1> form;
    QStringList messages, dialogs;
    QTimer answerer;
    bool answerYes = true;
    std::function<void()> whilePrinting;

    QString pdf() const { return output.filePath("page.pdf"); }

    void SetUp() override {
        WindowTest::SetUp();
        qputenv(TNkPrinter::PdfDpiVariable, "600");
        qputenv(TNkPrinter::PdfFileVariable, QFile::encodeName(pdf()));
        progress.act = &whilePrinting;
        // Whatever printers this machine has, these tests print to the PDF printer.
        ASSERT_TRUE(NkPrinter().SetPrinterName(TNkPrinter::PdfPrinterName));
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                messages << box->text();
                if (QAbstractButton* b = box->button(answerYes ? QMessageBox::Yes : QMessageBox::No))
                    b->click();
                else
                    box->accept();
            } else if (modal != nullptr && (modal->inherits("TFormPt") || modal->inherits("TForm8"))) {
                dialogs << QString::fromLatin1(modal->metaObject()->className());
                modal->findChild<QAbstractButton*>("BitBtn1")->click();
            }
        });
        answerer.start();
    }
    void TearDown() override {
        form.reset();
        WindowTest::TearDown();
        qunsetenv(TNkPrinter::PdfFileVariable);
        qunsetenv(TNkPrinter::PdfDpiVariable);
    }

    QString picture(const QString& name, const QImage& image) {
        const QString file = pictures.filePath(name);
        if (name.endsWith(".jpg"))
            WriteFile(file, EncodeJpeg(image, 90));
        else
            EXPECT_TRUE(WriteBmp24File(file, image));
        return file;
    }

    void start(const QStringList& files) {
        form = std::make_unique<TForm1>(files);
        form->PrinterSetupOverride = [] { return true; };
        form->installEventFilter(&progress);
    }

    // Runs whilePrinting once, the first time the job shows its progress in the caption.
    struct TProgressWatch : QObject {
        std::function<void()>* act = nullptr;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::WindowTitleChange && PrintRunning && *act)
                std::exchange(*act, nullptr)();
            return false;
        }
    } progress;

    TLayer& addLayer(int slot, TLayerKind kind, const QRect& r) {
        TLayer& l = form->Document().Layers[slot];
        l.Existence = 1;
        l.LayerType = kind;
        l.ImgX = r.x();
        l.ImgY = r.y();
        l.ImgW = r.width();
        l.ImgH = r.height();
        int top = 0;
        for (int n = 1; n <= LastLayer; ++n)
            if (n != slot && form->Document().Layers[n].Existence == 1)
                top = std::max(top, form->Document().Layers[n].ImgPosition);
        l.ImgPosition = top + 1;
        return l;
    }

    // Raw PPM: an A4 page at 600 dpi takes seconds to pack as PNG and unpack again.
    QImage render() const {
        const QString base = output.filePath("render");
        run("pdftoppm", {"-r", "600", "-singlefile", pdf(), base});
        QImageReader::setAllocationLimit(0);  // an A4 page at 600 dpi is larger than Qt's default
        return QImage(base + ".ppm").convertToFormat(QImage::Format_RGB32);
    }

    // Every picture of that width the PDF holds, stacked in the order they were drawn.
    QImage embedded(int width) const {
        const QString folder = output.filePath("images");
        QDir().mkpath(folder);
        // Raw PNM files: packing the bands as PNG only to unpack them took seconds.
        run("pdfimages", {pdf(), folder + "/img"});
        QList<QImage> bands;
        int height = 0;
        for (const QString& name : QDir(folder).entryList({"img-*"}, QDir::Files, QDir::Name)) {
            const QImage band(folder + "/" + name);
            if (band.width() == width) {
                bands << band.convertToFormat(QImage::Format_RGB32);
                height += band.height();
            }
        }
        QImage whole(width, height, QImage::Format_RGB32);
        QPainter painter(&whole);
        int y = 0;
        for (const QImage& band : bands) {
            painter.drawImage(0, y, band);
            y += band.height();
        }
        return whole;
    }

    void expectRestored() const {
        const Ui::TForm1& ui = form->Controls();
        EXPECT_FALSE(PrintRunning);
        EXPECT_EQ(ui.BitBtn1->text(), QStringLiteral("印刷"));
        EXPECT_TRUE(ui.BitBtn1->isEnabled());
        EXPECT_TRUE(ui.BitBtn4->isEnabled());
        EXPECT_TRUE(form->ItemEnabled("File1"));
    }
};

// Two pictures, a text and two figures on A4, printed through the print selection: each
// picture at its place to the printer pixel with the pixels of one smooth resampling of
// its source (printed here in bands of 50 rows), the text as text with a font in the PDF,
// and the text under a half-transparent figure composed into that figure.
TEST_F(PrintWindowTest, ThePagePrintsAtThePrinterResolution) {
    const QImage a = noise(120, 90, 1), b = noise(160, 100, 2);
    start({picture("a.bmp", a), picture("b.jpg", b)});
    TDocument& doc = form->Document();
    ASSERT_EQ(doc.Layers[1].Existence, 1);
    ASSERT_EQ(doc.Layers[0].CgType, fkJpeg);
    form->MoveImage1(300, 200);
    TLayer& text = addLayer(2, lkText, QRect(100, 500, 420, 60));
    text.Text.TextLines = {QStringLiteral("Tovren 印刷 Layzel")};
    text.Text.Font = {QStringLiteral("ＭＳ Ｐゴシック"), 0, -20, 0x00000000};
    addLayer(3, lkFigure, QRect(100, 500, 420, 60)).Figure.BoxBrushTrans = 50;  // over the text
    TFigureAttrs& ellipse = addLayer(4, lkFigure, QRect(600, 500, 100, 80)).Figure;
    ellipse.BoxBrushColor = 0x000000FF;
    ellipse.BoxType = 2;
    ellipse.BoxLine = 1;
    ellipse.BoxPenWidthMm = 2.0;
    WriteIniInteger(SettingsSection, "LayerPartitionLine", 50);

    const QString caption = form->windowTitle();
    form->BitBtn1Click();
    EXPECT_EQ(dialogs, QStringList{"TFormPt"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    expectRestored();
    EXPECT_EQ(form->windowTitle(), caption);
    EXPECT_EQ(ReadIniInteger(SettingsSection, "LayerPartitionLine", 0), 50);
    ASSERT_TRUE(QFile::exists(pdf()));

    const QString fonts = run("pdffonts", {pdf()});
    EXPECT_TRUE(fonts.contains("IPA")) << fonts.toStdString();
    EXPECT_TRUE(run("pdftotext", {pdf(), "-"}).contains(QStringLiteral("Tovren 印刷 Layzel")));

    const QImage page = render();
    ASSERT_NEAR(page.width(), 4961, 3);  // A4 at 600 dpi, as poppler rounds the page
    ASSERT_NEAR(page.height(), 7016, 3);
    const TLayer& layer = doc.Layers[1];
    const QRect image1 = form->Controls().Image1->geometry();
    QImage jpegPixels;
    {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(pictures.filePath("b.jpg"));
        jpegPixels = jpeg.Bitmap();
    }
    for (const auto& [place, source] : {std::pair{QRect(layer.ImgX, layer.ImgY, layer.ImgW, layer.ImgH), a},
                                        std::pair{image1, jpegPixels}}) {
        const QRect expected(int(place.x() * kScale), int(place.y() * kScale), int(place.width() * kScale),
                             int(place.height() * kScale));
        const QRect found = inkNear(page, expected);
        EXPECT_LE(std::abs(found.x() - expected.x()), 1) << found.x() << " " << expected.x();
        EXPECT_LE(std::abs(found.y() - expected.y()), 1);
        EXPECT_LE(std::abs(found.width() - expected.width()), 1);
        EXPECT_LE(std::abs(found.height() - expected.height()), 1);
        // The pixels as the PDF holds them: the bands of that width, one below the other.
        QImage resampled = source.convertToFormat(QImage::Format_BGR888);
        SmoothStretch(resampled, expected.width(), expected.height());
        EXPECT_EQ(embedded(expected.width()), resampled.convertToFormat(QImage::Format_RGB32));
    }

    const QColor red = page.pixelColor(int(650 * kScale), int(540 * kScale));
    EXPECT_EQ(red, QColor(255, 0, 0));
    // The ellipse with its 2 mm outline spans its rectangle as on the screen, to the
    // printer pixel.
    const QRect ellipseBox(int(600 * kScale), int(500 * kScale), int(100 * kScale), int(80 * kScale));
    const QRect ellipseInk = inkNear(page, ellipseBox);
    EXPECT_LE(std::abs(ellipseInk.left() - ellipseBox.left()), 1) << ellipseInk.left();
    EXPECT_LE(std::abs(ellipseInk.top() - ellipseBox.top()), 1) << ellipseInk.top();
    EXPECT_LE(std::abs(ellipseInk.right() - ellipseBox.right()), 1) << ellipseInk.right();
    EXPECT_LE(std::abs(ellipseInk.bottom() - ellipseBox.bottom()), 1) << ellipseInk.bottom();
    // Under the half-transparent fill: paper as light blue, the letters dark through it.
    int light = 0, dark = 0;
    for (int y = int(500 * kScale); y < int(560 * kScale); y += 2)
        for (int x = int(100 * kScale); x < int(520 * kScale); x += 2) {
            const QColor c = page.pixelColor(x, y);
            light += c.blue() > 200 && c.red() > 100;
            dark += c.blue() < 140 && c.red() < 40;
        }
    EXPECT_GT(light, 1000);
    EXPECT_GT(dark, 100);
}

// A vertical stem's edges in the middle row of the ink near `expected`, to a fraction of
// a pixel: the left edge where the ink starts (a partly covered first pixel counts in part)
// and the width as the ink across the row.
struct TStem {
    double Left = 0, Width = 0;
};
TStem stemNear(const QImage& image, const QRect& expected) {
    const QRect box = inkNear(image, expected);
    TStem stem;
    if (box.isEmpty())
        return stem;
    const int y = box.center().y();
    bool started = false;
    for (int x = box.left(); x <= box.right(); ++x) {
        const double ink = 1.0 - qGray(image.pixel(x, y)) / 255.0;
        if (!started && ink > 0.02) {
            started = true;
            stem.Left = x + 1.0 - ink;
        }
        stem.Width += ink;
    }
    return stem;
}

// A bold the face has no glyphs for (IPA Gothic has none) prints as the view shows it: the
// stem of an "I" as much thicker on paper as on the screen, scaled to the printer, and its
// left edge where the regular one's is.
TEST_F(PrintWindowTest, ASyntheticBoldPrintsAsTheViewShowsIt) {
    start({});
    const QString face = QStringLiteral("ＭＳ ゴシック");
    struct TCase {
        int Height;
        int Top;
    } cases[] = {{-24, 200}, {-40, 300}, {-60, 450}};
    int slot = 1;
    for (const TCase& c : cases)
        for (std::uint8_t style : {std::uint8_t(0), std::uint8_t(fsBold)}) {
            TLayer& text = addLayer(slot++, lkText, QRect(style ? 300 : 100, c.Top, 150, 100));
            text.Text.TextLines = {QStringLiteral("I")};
            text.Text.Font = {face, style, c.Height, 0x00000000};
        }
    form->BitBtn1Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    const QImage page = render();
    ASSERT_FALSE(page.isNull());

    for (const TCase& c : cases) {
        // The view: the screen's own drawing of the letter at that size.
        TStem view[2];
        for (bool bold : {false, true}) {
            QImage screen(150, 100, QImage::Format_RGB32);
            screen.fill(Qt::white);
            QPainter painter(&screen);
            QFont font(face);
            font.setPixelSize(-c.Height);
            font.setBold(bold);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(20, 80), QStringLiteral("I"));
            painter.end();
            view[bold] = stemNear(screen, screen.rect().adjusted(20, 20, -20, -20));
        }
        TStem paper[2];
        for (bool bold : {false, true})
            paper[bold] = stemNear(page, QRect(int((bold ? 300 : 100) * kScale), int(c.Top * kScale),
                                               int(150 * kScale), int(100 * kScale)));
        const double viewGrowth = (view[1].Width - view[0].Width) * kScale;
        const double paperGrowth = paper[1].Width - paper[0].Width;
        const double paperShift = (paper[1].Left - int(300 * kScale)) - (paper[0].Left - int(100 * kScale));
        EXPECT_NEAR(paperGrowth, viewGrowth, kScale / 2)
            << "height " << c.Height << ": the stem " << paper[0].Width << " -> " << paper[1].Width
            << " printer pixels; on the screen " << view[0].Width << " -> " << view[1].Width;
        EXPECT_NEAR(paperShift, 0, 1) << "height " << c.Height;
    }
}

// A name handed over while the job runs is taken at once and opened when it has ended.
TEST_F(PrintWindowTest, ANameHandedOverDuringTheJobOpensWhenItEnds) {
    start({picture("b.jpg", noise(160, 100, 2))});
    const QString handed = picture("handed.jpg", noise(40, 30, 3));
    std::optional<std::int32_t> answer;
    QString openedMeanwhile;
    whilePrinting = [&] {
        answer = HandOver(form->ApplicationHandle(), {handed});
        openedMeanwhile = form->Document().CurrentFileName;
    };
    form->BitBtn1Click();
    EXPECT_EQ(answer, 1);
    EXPECT_NE(openedMeanwhile, handed);
    EXPECT_TRUE(QFile::exists(pdf()));
    expectRestored();
    EXPECT_TRUE(ServeUntil([&] { return form->Document().CurrentFileName == handed; }));
    EXPECT_EQ(form->Document().Layers[1].Existence, 1);  // the printed picture, put down
}

TEST_F(PrintWindowTest, WithoutLayersOnlyTheWorkingElementPrintsAndNothingIsAsked) {
    start({picture("b.jpg", noise(160, 100, 2))});
    form->BitBtn1Click();
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_TRUE(QFile::exists(pdf()));
    EXPECT_TRUE(run("pdfimages", {"-list", pdf()}).contains(" image "));
}

// A metafile whose records reach past its frame prints what the page shows: the frame
// filled, nothing around it, as a layer and as the working element.
TEST_F(PrintWindowTest, AMetafilePrintsNothingPastItsFrame) {
    const QString beyond = pictures.filePath("beyond.emf");
    WriteFile(beyond, hostile::EmfReachingPastItsFrame(false));
    start({beyond, beyond});
    ASSERT_EQ(form->Document().Layers[1].MetaData, 1);
    form->MoveImage1(300, 300);
    form->BitBtn1Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    const QImage page = render();
    ASSERT_FALSE(page.isNull());
    const TLayer& layer = form->Document().Layers[1];
    for (const QRect& place : {QRect(layer.ImgX, layer.ImgY, layer.ImgW, layer.ImgH), form->Controls().Image1->geometry()}) {
        const QRect frame(int(place.x() * kScale), int(place.y() * kScale), int(place.width() * kScale),
                          int(place.height() * kScale));
        // The records reach a frame's width past each side; a pixel's rounding is allowed.
        const QRect around = frame.adjusted(-frame.width(), -frame.height(), frame.width(), frame.height()) & page.rect();
        const QRect inside = frame.adjusted(-1, -1, 1, 1);
        int past = 0;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                past += !inside.contains(x, y) && page.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_EQ(past, 0) << "around " << place.x() << "," << place.y();
        EXPECT_EQ(page.pixel(frame.center()), qRgb(255, 0, 0));
    }
}

// A click on the button, or Escape, while the job runs.
TEST_F(PrintWindowTest, TheCancelButtonStopsTheJobAndLeavesNoFile) {
    start({picture("a.bmp", noise(120, 90, 1)), picture("b.jpg", noise(160, 100, 2))});
    const std::function<void()> cancels[] = {
        [this] { form->Controls().BitBtn1->click(); },
        [this] { form->findChild<QAction*>("PrintCancelKey")->trigger(); },
    };
    for (const auto& cancel : cancels) {
        messages.clear();
        whilePrinting = cancel;
        form->BitBtn1Click();
        EXPECT_EQ(messages, QStringList{"印刷中止しました。"});
        EXPECT_FALSE(QFile::exists(pdf()));
        EXPECT_TRUE(QDir(output.path()).entryList(QDir::Files).isEmpty());
        expectRestored();
    }
}

// A job that cannot be written says so once, gives the window back and leaves the
// printer ready: the next job prints.
TEST_F(PrintWindowTest, AFailedJobIsReportedOnceAndTheNextOnePrints) {
    start({picture("b.jpg", noise(160, 100, 2))});
    const QString missing = output.filePath("missing/folder/page.pdf");
    qputenv(TNkPrinter::PdfFileVariable, QFile::encodeName(missing));
    form->BitBtn1Click();
    // In the user's words, with no name of the program's inner parts.
    EXPECT_EQ(messages, QStringList{"印刷できませんでした。\n" + missing +
                                    " を作成できません。\nファイルまたはフォルダが見つかりません。"});
    expectRestored();
    EXPECT_FALSE(NkPrinter().Printing());

    messages.clear();
    qputenv(TNkPrinter::PdfFileVariable, QFile::encodeName(pdf()));
    form->BitBtn1Click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QFile::exists(pdf()));
}

// A full disk: the old PDF stays as it was, nothing is left beside it, and the user is
// told why. Needs a small file system of its own, which only root can mount.
TEST_F(PrintWindowTest, AFullDiskLeavesTheOldPdfAndSaysWhy) {
    QTemporaryDir small;
    const QByteArray point = QFile::encodeName(small.path());
    if (::mount("tovren-test", point.constData(), "tmpfs", 0, "size=3m") != 0)
        GTEST_SKIP() << "cannot mount a 3 MB tmpfs on " << point.constData() << " (" << std::strerror(errno)
                     << "); the full-disk case needs root";
    const std::unique_ptr<const char, void (*)(const char*)> unmount(point.constData(),
                                                                      [](const char* p) { ::umount2(p, MNT_DETACH); });
    const QString old = small.filePath("old.pdf");
    const QByteArray oldBytes = QByteArray("%PDF-1.4 the earlier print\n").repeated(40000);
    WriteFile(old, oldBytes);
    qputenv(TNkPrinter::PdfFileVariable, QFile::encodeName(old));
    qputenv(TNkPrinter::PdfDpiVariable, "300");

    start({picture("photo.bmp", noise(1600, 1200, 3))});
    form->BitBtn1Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("印刷できませんでした。"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(old)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(" に書き込めません。\nディスクの空き容量が足りません。")) << messages[0].toStdString();
    QFile kept(old);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll() == oldBytes);
    EXPECT_EQ(QDir(small.path()).entryList(QDir::Files), QStringList{"old.pdf"});
    expectRestored();
}

TEST_F(PrintWindowTest, TheTestSwitchAbandonsTheJobWithoutAWord) {
    start({picture("b.jpg", noise(160, 100, 2))});
    AppOptions().DebugPrinterAbort = 1;
    form->BitBtn1Click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(QFile::exists(pdf()));
    expectRestored();
}

// A layer whose work file is gone is left out with the loader's message; the rest prints.
TEST_F(PrintWindowTest, ALayerThatCannotBeReadIsLeftOut) {
    start({picture("a.bmp", noise(120, 90, 1)), picture("b.jpg", noise(160, 100, 2))});
    ASSERT_TRUE(QFile::remove(TWorkFiles::Img(1, ".bmp")));
    form->BitBtn1Click();
    EXPECT_EQ(messages, QStringList{"Img1.bmpは開けません。"});
    ASSERT_TRUE(QFile::exists(pdf()));
    const QImage page = render();
    ASSERT_NEAR(page.width(), 4961, 3);  // A4 at 600 dpi, as poppler rounds the page
    ASSERT_NEAR(page.height(), 7016, 3);
    const QRect image1 = form->Controls().Image1->geometry();
    EXPECT_NE(page.pixel(int((image1.x() + 5) * kScale), int((image1.y() + 5) * kScale)), qRgb(255, 255, 255));
}

TEST_F(PrintWindowTest, AnElementOutsideThePrintableAreaAsksFirst) {
    start({picture("b.jpg", noise(160, 100, 2))});
    form->Page().Shape1 = QRect(20, 20, 700, 1000);
    form->MoveImage1(10, 30);
    answerYes = false;
    form->BitBtn1Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("印刷可能範囲からはみ出た画像があります。")));
    EXPECT_FALSE(QFile::exists(pdf()));
    expectRestored();
    answerYes = true;
    form->BitBtn1Click();
    EXPECT_TRUE(QFile::exists(pdf()));
}

// The help menu: the manual beside the program in the desktop's browser, the about box
// from the support library.
TEST_F(PrintWindowTest, TheManualAndTheAboutBox) {
    start({});
    {
        const TDesktopOpenerStandIn noOpener;
        TUrlRecorder browser;
        QDesktopServices::setUrlHandler("file", &browser, "open");
        form->Help2Click();
        QDesktopServices::unsetUrlHandler("file");
        ASSERT_EQ(browser.Opened.size(), 1);
        EXPECT_TRUE(browser.Opened[0].toLocalFile().endsWith("/HelpKW/index.html"));
        EXPECT_TRUE(QFile::exists(browser.Opened[0].toLocalFile()));
        EXPECT_TRUE(messages.isEmpty());
        // A desktop with no browser to start: the user is told which file did not open.
        QDesktopServices::setUrlHandler("file", &browser, "noProgram");
        form->Help2Click();
        QDesktopServices::unsetUrlHandler("file");
        EXPECT_EQ(messages, QStringList{"index.htmlは開けません。"});
        messages.clear();
    }
    {
        // The opener starts and fails: said once it has ended.
        const TDesktopOpenerStandIn failing(3);
        form->Help2Click();
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 60000));
        EXPECT_EQ(messages, QStringList{"index.htmlは開けません。"});
        ASSERT_EQ(failing.Opened().size(), 1);
        EXPECT_TRUE(failing.Opened()[0].endsWith("/HelpKW/index.html"));
        messages.clear();
    }

    form->About1Click();  // the answerer closes the box
    EXPECT_EQ(dialogs, QStringList{"TForm8"});
    EXPECT_TRUE(messages.isEmpty());

    AppFolders().ProgramFolder = pictures.path() + "/";
    form->Help2Click();
    EXPECT_EQ(messages, QStringList{"ヘルプファイルが存在しません。"});
}

} // namespace
