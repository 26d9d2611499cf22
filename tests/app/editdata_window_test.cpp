// Saving a page and opening it again on the real window: every kind of element comes
// back, the file reads in an independent reader, a file from an independent writer
// opens, every road to a .kwd loads it, and nothing else runs while a save or load does.
#include "app/form1.h"
#include "document/opening.h"
#include "document/pagemouse.h"
#include "document/putdown.h"
#include "document/workfiles.h"
#include "editdata/editdatafile.h"
#include "editdata/editdataload.h"
#include "editdata/editdatasave.h"
#include "editdata/packedstream.h"
#include "editdata/stgmanager.h"
#include "platform/bmpcodec.h"
#include "platform/jpegimage.h"
#include "platform/messagetext.h"
#include "platform/pngimage.h"
#include "platform/richedit.h"
#include "platform/textcodec.h"
#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"
#include "settings/modeflags.h"
#include "ui_mainwindow.h"
#include "testfiles.h"
#include "testpictures.h"
#include "windowtest.h"
#include "app/errorboxes.h"
#include "app/handoversender.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <cstring>
#include <memory>

#include <sys/mount.h>

namespace {

QString Sha1(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

class EditDataWindowTest : public WindowTest {
protected:
    QTemporaryDir files;
    TErrorBoxes errors;

    void TearDown() override {
        WindowTest::TearDown();
        EditDataBusy = false;
    }

    QString path(const QString& name) const { return files.filePath(name); }
    static QImage picture(int w, int h, QColor colour) {
        QImage image = SolidPicture(w, h, colour);
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, x * h / w, Qt::black);
        return image;
    }
    QString write(const QString& name, const QByteArray& bytes) {
        WriteFile(path(name), bytes);
        return path(name);
    }
    QString jpeg(const QString& name, int w, int h, QColor colour) {
        return write(name, EncodeJpeg(picture(w, h, colour), 85));
    }
    QString copyFixture(const QString& relative) {
        const QString target = path(QFileInfo(relative).fileName());
        QFile::copy(FixturePath(relative), target);
        return target;
    }

    static TTextAttrs text(QStringList lines, int vertical) {
        TTextAttrs t;
        t.TextLines = std::move(lines);
        t.Alignment = vertical ? 0 : 1;
        t.Font = TFontAttrs{QStringLiteral("ＭＳ Ｐゴシック"),
                            std::uint8_t(vertical ? fsBold : fsItalic), -20, 0x0000FF};
        t.Vertical = vertical;
        t.EditBackColor = 1;
        return t;
    }
    static void addLayer(TDocument& doc, int n, TLayerKind kind, QRect r) {
        TLayer& layer = doc.Layers[n];
        layer.Existence = 1;
        layer.LayerType = kind;
        layer.ImgX = r.x(), layer.ImgY = r.y(), layer.ImgW = r.width(), layer.ImgH = r.height();
        layer.FileNameL.clear();
        ChangeZOrder(doc.Layers, 1, n);
    }

    // An edit-data file of a layer table and members given as their files' bytes.
    QString kwd(const QString& name, const QByteArray& table, const QMap<QString, QByteArray>& members = {}) {
        QFile::remove(path(name));
        TStgManager out;
        EXPECT_TRUE(out.OpenRoot(path(name)));
        QMap<QString, QByteArray> all = members;
        all.insert(LayerTableMember, table);
        for (auto it = all.begin(); it != all.end(); ++it) {
            EXPECT_TRUE(out.OpenStream(it.key()));
            const QByteArray packed = TPackedStream::Pack(it.key(), it.value());
            EXPECT_EQ(out.CurrentStream->Write(packed.constData(), std::int32_t(packed.size())), packed.size());
        }
        EXPECT_TRUE(out.CloseRoot());
        return path(name);
    }

    bool saveAs(TForm1& form, const QString& name) {
        form.SaveDialogOverride = [&](const QString&) { return path(name); };
        form.S3Click();
        form.SaveDialogOverride = nullptr;
        return QFile::exists(SaveAsFileName(path(name)));
    }
    bool open(TForm1& form, const QString& file) {
        form.EditDataOpenDialogOverride = [&](const QString&) { return file; };
        const bool loaded = form.R10Click();
        form.EditDataOpenDialogOverride = nullptr;
        return loaded;
    }
};

// The page: an unchanged and a changed JPEG, a bitmap, a PNG, a GIF and an EMF,
// a horizontal and a vertical text and two figures, on B5 in dots per inch with a wizard
// layout; saved, read by olefile, and loaded into a window started afresh.
TEST_F(EditDataWindowTest, EveryKindOfElementComesBack) {
    const QString photo = jpeg("photo.jpg", 64, 48, Qt::red);
    const QString changed = jpeg("changed.jpg", 1200, 900, Qt::green);
    const QString bitmap = path("pic.bmp");
    WriteBmp24File(bitmap, picture(30, 20, Qt::blue));
    const QString png = write("pic.png", EncodePng(picture(24, 24, Qt::yellow)));
    const QString gif = copyFixture("../fuzz/corpus/gif/transparent.gif");
    const QString emf = copyFixture("metafile/shapes.emf");
    const QString saved = path("page.kwd");

    std::array<TLayer, ElementCount> before;
    QImage pageBefore;
    QString tableText;
    {
        // The command line opens its last name as the working element.
        TForm1 form({emf, gif, png, bitmap, photo, changed});
        TDocument& doc = form.Document();
        ASSERT_EQ(doc.Layers[1].FileNameL, "shapes.emf");
        ASSERT_EQ(doc.Layers[5].FileNameL, "photo.jpg");
        QComboBox* papers = form.Controls().ComboBox3;
        papers->setCurrentIndex(papers->findText(QStringLiteral("B5 182x257mm")));
        emit papers->activated(papers->currentIndex());
        ASSERT_EQ(form.Page().Bitmaps.PageImage.width(), 688);
        form.DPID1Click();

        // The working JPEG changed, as an image operation leaves it.
        doc.WorkingImage.Bmp.Assign(picture(1200, 900, Qt::cyan));
        doc.Layers[0].CgType = fkJpegChanged;
        doc.ImageModified = 1;
        QFile::remove(SourceFileName(AppFolders().WorkFolder, 0, TSourceExt::Jpg));

        addLayer(doc, 6, lkText, {40, 500, 200, 60});
        doc.Layers[6].Text = text({QStringLiteral("横書き"), QStringLiteral("二行目")}, 0);
        addLayer(doc, 7, lkText, {300, 500, 60, 200});
        doc.Layers[7].Text = text({QStringLiteral("縦書き")}, 1);
        addLayer(doc, 8, lkFigure, {100, 800, 150, 90});
        doc.Layers[8].Figure.BoxType = 2;
        doc.Layers[8].Figure.BoxLine = 1;
        doc.Layers[8].Figure.BoxPenWidthMm = 1.5;
        addLayer(doc, 10, lkFigure, {400, 800, 120, 120});
        doc.Layers[10].Figure.BoxRoundRect = 1;
        doc.Layers[10].Figure.BoxPaintOp = 3;
        doc.Layers[10].Figure.BoxBrushTrans = 40;
        doc.Layers[5].WzPrint = 0;
        doc.Layers[4].WzPrint = 1;
        doc.WzOkOne = 1;
        doc.Wizard = TWizardLayout{3, 0.75, 5, 1, 2, 3, 1, 0, 6, 0};
        form.RecomposePage();

        EXPECT_FALSE(form.ItemEnabled("Save1"));
        ASSERT_TRUE(saveAs(form, "page"));
        EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('|').toStdString();
        EXPECT_TRUE(form.ItemEnabled("Save1"));
        EXPECT_TRUE(form.ItemEnabled("Save2"));
        EXPECT_EQ(doc.EditDataFileName, saved);
        EXPECT_EQ(doc.Layers[0].CgType, fkJpegChangedSaved);
        EXPECT_EQ(form.windowTitle(), "page [changed.jpg] - Tovren Layzel");

        // The independent reader: every member, the layer table, each packed member
        // unpacked by Python's zlib and equal to the work file it was made from.
        QProcess reader;
        reader.start("/usr/bin/python3",
                     {QStringLiteral(KW_EDITDATA_TESTS) + "/kwdlist.py", saved});
        // However long it takes: the test runner's own time-out ends a hang.
        ASSERT_TRUE(reader.waitForFinished(-1));
        ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString()
                                        << "(needs the Debian package python3-olefile)";
        const QStringList parts = QString::fromUtf8(reader.readAllStandardOutput()).split("\n--\n");
        ASSERT_EQ(parts.size(), 2);
        QStringList listed = parts[0].split('\n');
        const QString work = AppFolders().WorkFolder;
        QStringList expected;
        for (const auto& [member, file] : std::initializer_list<std::pair<const char*, QString>>{
                 {"Img0.jpg", SourceFileName(work, 0, TSourceExt::Jpg)},
                 {"Img1.emf", SourceFileName(work, 1, TSourceExt::Emf)},
                 {"Img2.gif", SourceFileName(work, 2, TSourceExt::Gif)},
                 {"Img3.png", SourceFileName(work, 3, TSourceExt::Png)},
                 {"Img4.bmp", SourceFileName(work, 4, TSourceExt::Bmp)},
                 {"Img5.jpg", SourceFileName(work, 5, TSourceExt::Jpg)},
                 {"Text6.txt", TextFileName(work, 6)},
                 {"Text7.txt", TextFileName(work, 7)}}) {
            const QByteArray bytes = ReadFile(file);
            ASSERT_FALSE(bytes.isEmpty()) << member;
            expected << QString("%1 %2 %3").arg(member).arg(bytes.size()).arg(Sha1(bytes));
        }
        for (const QString& line : listed)
            if (line.startsWith("Sample.bmp ") || line.startsWith("Save.ini "))
                expected << line;
        expected.sort();
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(ReadFile(SourceFileName(work, 5, TSourceExt::Jpg)), ReadFile(photo))
            << "an unchanged JPEG as loaded";
        EXPECT_EQ(ReadFile(TextFileName(work, 7)), *ToCp932(QStringLiteral("縦書き\r\n")));
        tableText = parts[1];
        EXPECT_TRUE(tableText.startsWith(
            "[Main]\r\nSaveVer=3\r\nCgScale=1\r\nPaperSizeName=B5 182x257mm\r\n"))
            << tableText.left(200).toStdString();
        EXPECT_TRUE(tableText.contains("WzStretch=0.75\r\n"));
        EXPECT_TRUE(tableText.contains("BoxPenWidthMm0008=1.5\r\n"));
        EXPECT_TRUE(tableText.contains("FontName0007=ＭＳ Ｐゴシック\r\n"));

        for (int n = 0; n <= LastLayer; ++n)
            before[size_t(n)] = doc.Layers[n];
        before[0].ImgX = form.Controls().Image1->x(), before[0].ImgY = form.Controls().Image1->y();
        before[0].ImgW = form.Controls().Image1->width(),
        before[0].ImgH = form.Controls().Image1->height();
        pageBefore = form.Page().Bitmaps.PageImage.copy();
    }

    TForm1 form({});
    TDocument& doc = form.Document();
    ASSERT_TRUE(open(form, saved));
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('|').toStdString();
    EXPECT_EQ(doc.EditDataFileName, saved);
    EXPECT_EQ(doc.EditDataVersion, 3);
    EXPECT_EQ(form.Controls().ComboBox3->currentText(), "B5 182x257mm");
    EXPECT_EQ(doc.WzOkOne, 1);
    EXPECT_EQ(doc.Wizard, (TWizardLayout{3, 0.75, 5, 1, 2, 3, 1, 0, 6, 0}));
    EXPECT_EQ(AppOptions().CgScale, 1);
    for (int n = 1; n <= LastLayer; ++n) {
        const TLayer& was = before[size_t(n)];
        const TLayer& is = doc.Layers[n];
        SCOPED_TRACE(n);
        ASSERT_EQ(is.Existence, was.Existence);
        if (was.Existence != 1)
            continue;
        EXPECT_EQ(is.LayerType, was.LayerType);
        EXPECT_EQ(QRect(is.ImgX, is.ImgY, is.ImgW, is.ImgH),
                  QRect(was.ImgX, was.ImgY, was.ImgW, was.ImgH));
        EXPECT_EQ(is.ImgSize, was.ImgSize);
        EXPECT_EQ(is.ImgPosition, was.ImgPosition);
        EXPECT_EQ(is.FileNameL, was.FileNameL);
        EXPECT_EQ(is.CgType, was.CgType);
        EXPECT_EQ(std::tuple(is.MetaData, is.HsPng, is.HsGif),
                  std::tuple(was.MetaData, was.HsPng, was.HsGif));
        EXPECT_EQ(is.WzPrint, was.WzPrint);
        if (was.LayerType == lkText) {
            EXPECT_EQ(is.Text.TextLines, was.Text.TextLines);
            EXPECT_EQ(is.Text.Alignment, was.Text.Alignment);
            EXPECT_EQ(is.Text.Font, was.Text.Font);
            EXPECT_EQ(is.Text.Vertical, was.Text.Vertical);
            EXPECT_EQ(is.Text.EditBackColor, was.Text.EditBackColor);
        }
        if (was.LayerType == lkFigure) {
            EXPECT_EQ(is.Figure, was.Figure);
        }
    }
    const TLayer& working = doc.Layers[0];
    EXPECT_EQ(working.FileNameL, "changed.jpg");
    EXPECT_EQ(working.CgType, fkJpeg) << "stored as the JPEG this save made";
    EXPECT_EQ(form.Controls().Image1->geometry(),
              QRect(before[0].ImgX, before[0].ImgY, before[0].ImgW, before[0].ImgH));
    EXPECT_EQ(doc.ElementCaption, QStringLiteral("CGレイヤー"));
    EXPECT_EQ(form.windowTitle(), "page [changed.jpg] - Tovren Layzel");
    EXPECT_EQ(doc.WorkingImage.Jpeg.Width(), 1200);
    const QString work = AppFolders().WorkFolder;
    EXPECT_EQ(ReadFile(SourceFileName(work, 5, TSourceExt::Jpg)), ReadFile(photo));
    EXPECT_EQ(ReadFile(SourceFileName(work, 3, TSourceExt::Png)), ReadFile(png));
    EXPECT_EQ(ReadFile(SourceFileName(work, 2, TSourceExt::Gif)), ReadFile(gif));
    EXPECT_EQ(ReadFile(SourceFileName(work, 1, TSourceExt::Emf)), ReadFile(emf));
    EXPECT_EQ(ReadBmpFile(SourceFileName(work, 4, TSourceExt::Bmp)), ReadBmpFile(bitmap));
    EXPECT_EQ(form.Page().Bitmaps.PageImage, pageBefore) << "the page looks as it did";
    EXPECT_TRUE(form.ItemEnabled("Save1"));

    // Its source lives only in the file now: the reload command takes it from there.
    EXPECT_TRUE(form.ItemEnabled("ReLoad1"));
    EXPECT_TRUE(form.ReLoad1Click());
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('|').toStdString();
    EXPECT_EQ(working.FileNameL, "changed.jpg");
    EXPECT_TRUE(working.FileName.isEmpty());
    EXPECT_EQ(doc.WorkingImage.Jpeg.Width(), 1200);
}

// A picture in the edit-data file that the reader cannot read when the reload takes it
// out again: the reader's message is the only one, and the element stays as it was.
TEST_F(EditDataWindowTest, AReloadTheReaderRefusesSaysSoOnce) {
    const auto writePage = [this](const QByteArray& picture) {
        const QString page = path("page.kwd");
        QFile::remove(page);
        TStgManager out;
        EXPECT_TRUE(out.OpenRoot(page));
        const QByteArray table = "[Main]\r\nSaveVer=3\r\nFileNameL0000=photo.jpg\r\nCgType0000=1\r\n"
                                 "ImgX0000=50\r\nImgY0000=60\r\nImgW0000=40\r\nImgH0000=30\r\n";
        for (const auto& [member, bytes] : {std::pair{LayerTableMember, table}, std::pair{QStringLiteral("Img0.jpg"), picture}}) {
            EXPECT_TRUE(out.OpenStream(member));
            const QByteArray packed = TPackedStream::Pack(member, bytes);
            EXPECT_EQ(out.CurrentStream->Write(packed.constData(), std::int32_t(packed.size())), packed.size());
        }
        EXPECT_TRUE(out.CloseRoot());
        return page;
    };
    const QString page = writePage(EncodeJpeg(picture(40, 30, Qt::green), 85));
    TForm1 form({page});
    TDocument& doc = form.Document();
    ASSERT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('|').toStdString();
    ASSERT_TRUE(doc.Layers[0].FileName.isEmpty());
    writePage("no picture at all");

    EXPECT_FALSE(form.ReLoad1Click());
    ASSERT_EQ(errors.Texts.size(), 1) << errors.Texts.join('|').toStdString();
    EXPECT_TRUE(errors.Texts[0].endsWith("は開けません。")) << errors.Texts[0].toStdString();
    EXPECT_EQ(doc.Layers[0].FileNameL, "photo.jpg");
    EXPECT_EQ(doc.WorkingImage.Jpeg.Width(), 40);
    EXPECT_EQ(form.Controls().Image1->geometry(), QRect(50, 60, 40, 30));
}

// Saved in reduced mode, opened at full scale: every element at twice its held size;
// a vertical text as the working element comes back into the text box.
TEST_F(EditDataWindowTest, ReducedModeAndAVerticalTextAsTheWorkingElement) {
    const QString saved = path("small.kwd");
    const TTextAttrs vertical = text({QStringLiteral("縦書き"), QStringLiteral("二行目")}, 1);
    {
        TForm1 form({});
        TDocument& doc = form.Document();
        form.Page().ViewScale = 0.5L;
        addLayer(doc, 1, lkFigure, {101, 50, 40, 30});
        doc.Layers[0].LayerType = lkText;
        doc.Layers[0].Text = vertical;
        doc.ElementCaption = QStringLiteral("文字レイヤー");
        form.MoveImage1(20, 30);
        form.ResizeImage1(60, 100);
        form.LoadRichEdit(vertical, -10, QRect(20, 30, 60, 100));
        form.EnableMainControls(true);
        ASSERT_TRUE(saveAs(form, "small"));
    }
    TForm1 form({});
    TDocument& doc = form.Document();
    ASSERT_TRUE(open(form, saved));
    EXPECT_EQ(QRect(doc.Layers[1].ImgX, doc.Layers[1].ImgY, doc.Layers[1].ImgW, doc.Layers[1].ImgH),
              QRect(202, 100, 80, 60));
    EXPECT_EQ(doc.ElementCaption, QStringLiteral("文字レイヤー"));
    EXPECT_EQ(doc.Layers[0].LayerType, lkText);
    EXPECT_EQ(doc.Layers[0].Text.Vertical, 1);
    TRichEdit* box = form.Controls().RichEdit1;
    EXPECT_EQ(box->geometry(), QRect(40, 60, 120, 200));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("縦書き\n二行目"));
    EXPECT_EQ(form.RichEditFont().Height, -20);
    EXPECT_EQ(form.RichEditFont().Style, fsBold);
    EXPECT_EQ(form.windowTitle(), "small [文字入力中] - Tovren Layzel");
}

// A page written by another program (OLE::Storage_Lite and Perl's zlib; see
// tests/fixtures/editdata/make_perl_written.pl): CP932, a decimal comma, member names in
// other cases, a legacy FileName, an empty text.
TEST_F(EditDataWindowTest, AFileFromAnIndependentWriter) {
    const QString page = copyFixture("editdata/perl-written.kwd");
    const QByteArray bytes = ReadFile(page);
    TForm1 form({page});
    TDocument& doc = form.Document();
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('|').toStdString();
    EXPECT_EQ(ReadFile(page), bytes) << "reading never changes the file";
    EXPECT_EQ(doc.EditDataFileName, page);
    EXPECT_EQ(form.Controls().ComboBox3->currentText(), "B5 182x257mm");
    EXPECT_EQ(doc.Wizard, (TWizardLayout{3, 0.75, 5, 1, 2, 3, 1, 0, 6, 0}));

    const TLayer& working = doc.Layers[0];
    EXPECT_EQ(working.LayerType, lkText);
    EXPECT_EQ(working.Text.Vertical, 1);
    EXPECT_EQ(working.Text.EditBackColor, 1);
    EXPECT_EQ(form.Controls().RichEdit1->toPlainText(), QStringLiteral("縦書きの\nテスト"));
    EXPECT_EQ(form.RichEditFont().Height, -24);
    EXPECT_EQ(form.Controls().RichEdit1->geometry(), QRect(100, 200, 120, 300));

    struct Expect {
        int n;
        TLayerKind kind;
        QString name;
        int position;
        TFileKind cgType;
    };
    const Expect layers[] = {{1, lkImage, QStringLiteral("薔薇.jpg"), 2, fkJpeg},
                             {2, lkImage, "rgb24.bmp", 1, fkBitmap},
                             {3, lkImage, QStringLiteral("古い絵.bmp"), 7, fkBitmap},
                             {5, lkImage, "alpha.png", 3, fkBitmap},
                             {7, lkImage, "shapes.emf", 4, fkBitmap},
                             {9, lkText, "", 6, fkBitmap},
                             {12, lkFigure, "", 5, fkBitmap}};
    for (const Expect& e : layers) {
        SCOPED_TRACE(e.n);
        const TLayer& layer = doc.Layers[e.n];
        EXPECT_EQ(layer.Existence, 1);
        EXPECT_EQ(layer.LayerType, e.kind);
        EXPECT_EQ(layer.FileNameL, e.name);
        EXPECT_EQ(layer.ImgPosition, e.position);
        EXPECT_EQ(layer.CgType, e.cgType);
    }
    EXPECT_EQ(doc.Layers[3].FileName, QStringLiteral("C:\\写真\\古い絵.bmp"));
    EXPECT_EQ(doc.Layers[1].WzPrint, 0);
    EXPECT_EQ(doc.Layers[5].HsPng, 1);
    EXPECT_EQ(doc.Layers[7].MetaData, 1);
    EXPECT_TRUE(doc.Layers[9].Text.TextLines.isEmpty());
    EXPECT_EQ(doc.Layers[9].Text.Alignment, 1);
    const TFigureAttrs& f = doc.Layers[12].Figure;
    EXPECT_EQ(f.BoxType, 2);
    EXPECT_EQ(f.BoxPenWidthMm, 1.5);
    EXPECT_EQ(f.BoxPenColor, 65280u);
    EXPECT_EQ(f.BoxBrushTrans, 30);
    EXPECT_EQ(f.BoxPaintOp, 3);
    for (int n : {1, 2, 5, 7, 9, 12})
        EXPECT_TRUE(QFile::exists(LayerCacheFileName(AppFolders().WorkFolder, n))) << n;
    EXPECT_EQ(
        ReadFile(SourceFileName(AppFolders().WorkFolder, 1, TSourceExt::Jpg)),
        ReadFile(FixturePath("pictures/rose-444.jpg")));
}

// A page whose layers have an empty side (a rule one page pixel wide, which reduced mode
// halves to nothing; a width of 0; a width that is no number), handed over while another
// page is open in reduced mode: it takes that page's place without a word, draws nothing
// of those layers, and the mode switches back over it. A file the checks refuse leaves
// the open page as it was.
TEST_F(EditDataWindowTest, APageOfEmptySidesLoadsAndARefusedOneLeavesThePage) {
    WriteBmp24File(path("tiny.bmp"), SolidPicture(4, 4, Qt::blue));
    const QByteArray tiny = ReadFile(path("tiny.bmp"));
    // A page as it was loaded, so that nothing asks before it is replaced.
    const QString first = kwd("first.kwd", "[Main]\r\nFileNameL0000=first.bmp\r\nImgW0000=4\r\nImgH0000=4\r\n",
                              {{"Img0.bmp", tiny}});
    TForm1 form({first});
    TDocument& doc = form.Document();
    ASSERT_EQ(doc.EditDataFileName, first);
    form.S1Click();
    ASSERT_EQ(form.Page().ViewScale, 0.5L);
    const QByteArray layers = "[Main]\r\nSaveVer=3\r\nFileNameL0000=tiny.bmp\r\nImgX0000=10\r\nImgY0000=10\r\n"
                              "ImgW0000=40\r\nImgH0000=40\r\n"
                              "Existence0001=1\r\nLayerType0001=2\r\nImgX0001=100\r\nImgY0001=20\r\n"
                              "ImgW0001=1\r\nImgH0001=400\r\nImgPosition0001=1\r\nBoxBrushStyle0001=1\r\n"
                              "Existence0002=1\r\nImgX0002=200\r\nImgY0002=20\r\nImgW0002=0\r\nImgH0002=50\r\n"
                              "ImgPosition0002=2\r\nFileNameL0002=tiny.bmp\r\n"
                              "Existence0003=1\r\nLayerType0003=1\r\nImgX0003=300\r\nImgY0003=20\r\n"
                              "ImgW0003=3e2\r\nImgH0003=50\r\nImgPosition0003=3\r\n";
    const QString thin =
        kwd("thin.kwd", layers, {{"Img0.bmp", tiny}, {"Img2.bmp", tiny}, {"Text3.txt", "text"}});
    form.fxCommRX1CommReceived(thin);
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('|').toStdString();
    EXPECT_EQ(doc.EditDataFileName, thin);
    EXPECT_EQ(doc.Layers[0].FileNameL, "tiny.bmp");
    const QRect loaded[] = {{50, 10, 0, 200}, {100, 10, 0, 25}, {150, 10, 0, 25}};
    for (int n = 1; n <= 3; ++n) {
        const TLayer& l = doc.Layers[n];
        EXPECT_EQ(l.Existence, 1) << n;
        EXPECT_EQ(QRect(l.ImgX, l.ImgY, l.ImgW, l.ImgH), loaded[n - 1]) << n;
    }

    form.S1Click();
    EXPECT_EQ(form.Page().ViewScale, 1.0L);
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('|').toStdString();
    EXPECT_EQ(doc.Layers[1].ImgH, 400);
    EXPECT_EQ(doc.Layers[1].ImgW, 0);

    const QString refused = kwd("refused.kwd", "[Main]\r\nLayerType0000=2\r\nExistence0001=1\r\nLayerType0001=2\r\n"
                                               "ImgW0001=-5\r\nImgH0001=400\r\nImgPosition0001=1\r\n");
    form.fxCommRX1CommReceived(refused);
    EXPECT_EQ(errors.Texts, QStringList{MessageText(LoadFailedMessage)});
    EXPECT_EQ(doc.EditDataFileName, thin);
    EXPECT_EQ(doc.Layers[0].FileNameL, "tiny.bmp");
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(doc.Layers[n].Existence, 1) << n;
}

// The lengths an element was loaded with belong to it. Every way a slot takes another
// element starts that element without them, so that one with an empty side (a 1 x 200
// picture at 50 %, a 400 x 1 rule in reduced mode) is saved and loaded back empty, not at
// a length of what the slot held before; a loaded rule keeps its length wherever it goes,
// and a side emptied since the load (the rule turned) is saved as it is shown.
TEST_F(EditDataWindowTest, ASlotsNewElementStartsWithoutTheLengthsOfTheOneBefore) {
    // 50 % chosen in the size list, as a user gives a picture its size.
    const auto half = [](TForm1& f) {
        QComboBox* sizes = f.Controls().ComboBox1;
        sizes->setCurrentIndex(sizes->findText("50%"));
        ASSERT_EQ(sizes->currentText(), "50%");
        f.ComboBox1Change();
    };
    const auto bmpBytes = [&](const QString& name, int w, int h) {
        EXPECT_TRUE(WriteBmp24File(path(name), SolidPicture(w, h, Qt::blue)));
        return ReadFile(path(name));
    };
    // A 480 x 320 photo as the working element, a text and a rule one pixel wide.
    const QString page =
        kwd("loaded.kwd",
            "[Main]\r\nSaveVer=3\r\nFileNameL0000=photo.bmp\r\nImgX0000=20\r\nImgY0000=20\r\n"
            "ImgW0000=480\r\nImgH0000=320\r\n"
            "Existence0001=1\r\nLayerType0001=1\r\nImgX0001=20\r\nImgY0001=400\r\nImgW0001=300\r\n"
            "ImgH0001=200\r\nImgPosition0001=1\r\n"
            "Existence0002=1\r\nFileNameL0002=rule.bmp\r\nImgX0002=600\r\nImgY0002=20\r\nImgW0002=1\r\n"
            "ImgH0002=320\r\nImgPosition0002=2\r\n",
            {{"Img0.bmp", bmpBytes("photo.bmp", 480, 320)},
             {"Text1.txt", "text"},
             {"Img2.bmp", bmpBytes("rule.bmp", 1, 320)}});
    bmpBytes("thin.bmp", 1, 200);
    bmpBytes("wide.bmp", 400, 1);
    bmpBytes("other.bmp", 40, 30);
    const QString other =
        kwd("other.kwd", "[Main]\r\nSaveVer=3\r\nFileNameL0000=other.bmp\r\nImgW0000=40\r\nImgH0000=30\r\n",
            {{"Img0.bmp", ReadFile(path("other.bmp"))}});

    const struct {
        const char* what;
        bool reduced;
        // Gives a slot a new element and returns the slot.
        std::function<int(TForm1&)> way;
        QSize loaded;               // the slot's loaded lengths then
        std::optional<QSize> saved; // and its size in the file saved then
    } ways[] = {
        {"a picture opened into the working slot", false,
         [&](TForm1& f) {
             EXPECT_TRUE(OpenImageFile(f.Document(), f, path("thin.bmp")));
             half(f);
             return 0;
         },
         QSize(0, 0), QSize(0, 100)},
        {"delete all", false, [&](TForm1& f) { return f.D1Click(), 0; }, QSize(0, 0), std::nullopt},
        {"delete all, then a rule opened in reduced mode", false,
         [&](TForm1& f) {
             f.D1Click();
             f.S1Click();
             return OpenImageFile(f.Document(), f, path("wide.bmp")) ? 0 : -1;
         },
         QSize(0, 0), QSize(400, 0)},
        {"a layer slot used again in reduced mode after its layer was deleted", true,
         [&](TForm1& f) {
             RemoveLayerFromPage(f.Document(), 2);
             return OpenImageFiles(f.Document(), f, {path("other.bmp"), path("thin.bmp")}) ? 2 : -1;
         },
         QSize(0, 0), QSize(0, 200)},
        {"a picture pasted", false,
         [&](TForm1& f) {
             auto* mime = new QMimeData;
             mime->setData("image/png", EncodePng(SolidPicture(1, 200, Qt::green)));
             QGuiApplication::clipboard()->setMimeData(mime);
             f.Paste1Click();
             half(f);
             return 0;
         },
         QSize(0, 0), QSize(0, 100)},
        {"a new text", false, [&](TForm1& f) { return f.N10Click(), 0; }, QSize(0, 0), QSize(200, 200)},
        {"a new figure", false, [&](TForm1& f) { return f.K1Click(), 0; }, QSize(0, 0), QSize(200, 200)},
        {"another page loaded", false,
         [&](TForm1& f) {
             EXPECT_TRUE(open(f, other));
             for (int n : {1, 2})
                 EXPECT_EQ(QSize(f.Document().Layers[n].LoadedImgW, f.Document().Layers[n].LoadedImgH), QSize(0, 0)) << n;
             return 0;
         },
         QSize(40, 30), QSize(40, 30)},
        {"the loaded rule picked up in reduced mode", true,
         [&](TForm1& f) { return SelectLayer(f.Document(), f, 2) ? 0 : -1; }, QSize(1, 320), QSize(1, 320)},
        {"the loaded rule picked up in reduced mode and turned", true,
         [&](TForm1& f) {
             EXPECT_TRUE(SelectLayer(f.Document(), f, 2));
             f.N9091Click();
             return 0;
         },
         QSize(1, 320), QSize(320, 0)},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        settings().WriteInteger(SettingsSection, "SmallMode", 0);
        TForm1 form({});
        TDocument& doc = form.Document();
        if (w.reduced)
            form.S1Click();
        ASSERT_TRUE(open(form, page));
        ASSERT_EQ(doc.Layers[0].LoadedImgW, 480);
        const int n = w.way(form);
        ASSERT_GE(n, 0);
        EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('|').toStdString();
        const TLayer& slot = doc.Layers[n];
        EXPECT_EQ(QSize(slot.LoadedImgW, slot.LoadedImgH), w.loaded);
        if (!w.saved)
            continue;
        const QString again = SaveAsFileName(path("again"));
        QFile::remove(again);
        ASSERT_TRUE(saveAs(form, "again"));
        EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('|').toStdString();
        TEditDataFile in;
        ASSERT_TRUE(in.OpenForReading(again));
        const TEditDataElement saved =
            ReadLayerTable(in.ReadMember(LayerTableMember, MaxLayerTableBytes)).Elements[size_t(n)];
        in.Close();
        EXPECT_EQ(QSize(saved.ImgW, saved.ImgH), *w.saved);
        // Loaded back, the element is drawn as large as it was saved.
        ASSERT_TRUE(open(form, again));
        const Real scale = form.Page().ViewScale;
        EXPECT_EQ(QSize(slot.ImgW, slot.ImgH), QSize(Trunc(w.saved->width() * scale), Trunc(w.saved->height() * scale)));
        EXPECT_EQ(QSize(slot.LoadedImgW, slot.LoadedImgH), *w.saved);
    }
}

// Every road a .kwd comes by loads it; one that loads nothing is no success.
TEST_F(EditDataWindowTest, EveryRoadLoadsTheFile) {
    const QString picture = jpeg("a.jpg", 40, 30, Qt::red);
    const QString saved = path("roads.kwd");
    {
        TForm1 form({picture, jpeg("b.jpg", 20, 20, Qt::blue)});
        ASSERT_TRUE(saveAs(form, "roads"));
    }
    const QString list = write("one.lst", saved.toUtf8() + "\r\n");
    WriteIniString(SettingsSection, "SendFile", saved); // settings of this APPDATA
    const std::pair<const char*, std::function<void(TForm1&)>> roads[] = {
        {"menu", [&](TForm1& f) { open(f, saved); }},
        {"popup",
         [&](TForm1& f) {
             f.EditDataOpenDialogOverride = [&](const QString&) { return saved; };
             f.Controls().R11->trigger();
         }},
        {"open button",
         [&](TForm1& f) {
             f.OpenDialogOverride = [&](const QString&) { return QStringList{saved}; };
             f.BitBtn4Click();
         }},
        {"drop", [&](TForm1& f) { f.WMDropFiles({saved}); }},
        {"second start", [&](TForm1& f) { f.fxCommRX1CommReceived(saved); }},
        {"another program", [&](TForm1& f) { f.WMUser(); }},
        {"list file", [&](TForm1& f) { f.WMDropFiles({list}); }},
    };
    for (const auto& [road, take] : roads) {
        SCOPED_TRACE(road);
        TForm1 form({});
        take(form);
        EXPECT_EQ(form.Document().EditDataFileName, saved);
        EXPECT_EQ(form.Document().Layers[1].Existence, 1);
        EXPECT_TRUE(form.Document().PendingEditDataFile.isEmpty());
    }
    {
        TForm1 form({list});
        EXPECT_EQ(form.Document().EditDataFileName, saved) << "the command line";
    }

    TForm1 form({picture});
    errors.Texts.clear();
    EXPECT_FALSE(OpenImageFile(form.Document(), form, path("missing.kwd")));
    EXPECT_EQ(errors.Texts, QStringList{MessageText(LoadFailedMessage)});
    EXPECT_EQ(form.Document().Layers[0].FileNameL, "a.jpg") << "the page is as it was";
}

TEST_F(EditDataWindowTest, SaveCommands) {
    const QString photo = jpeg("photo.jpg", 40, 30, Qt::red);
    const QByteArray photoBytes = ReadFile(photo);
    TForm1 form({photo});
    TDocument& doc = form.Document();
    form.SaveDialogOverride = [&](const QString&) {
        ADD_FAILURE() << "the overwrite save asks no name";
        return QString();
    };
    form.Controls().Save1->trigger();
    EXPECT_FALSE(QFile::exists(path("photo.kwd")));

    // A name that already exists is replaced only when the user agrees.
    QStringList asked;
    bool agree = false;
    form.ReplaceQuestionOverride = [&](const QString& name) {
        asked << name;
        return agree;
    };
    form.SaveDialogOverride = [&](const QString&) { return photo; };
    form.S3Click();
    EXPECT_EQ(asked, QStringList{photo});
    EXPECT_EQ(ReadFile(photo), photoBytes);
    EXPECT_TRUE(doc.EditDataFileName.isEmpty());

    agree = true;
    form.SaveDialogOverride = [&](const QString&) { return path("mine"); };
    form.S3Click();
    EXPECT_EQ(asked.size(), 1) << "a new name asks nothing";
    const QString mine = path("mine.kwd");
    EXPECT_EQ(doc.EditDataFileName, mine);

    // Ctrl+S writes the same file again without a dialog.
    form.SaveDialogOverride = [&](const QString&) {
        ADD_FAILURE() << "the overwrite save asks no name";
        return QString();
    };
    QFile::remove(mine);
    ASSERT_TRUE(form.ItemEnabled("Save1"));
    EXPECT_EQ(form.Controls().Save1->shortcut(), QKeySequence("Ctrl+S"));
    form.Controls().Save2->trigger();
    EXPECT_TRUE(QFile::exists(mine));
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('|').toStdString();
}

// A file system of its own over folder for the life of the result, which only root can
// mount; null otherwise.
static std::shared_ptr<const QByteArray> mountSmallFileSystem(const QString& folder, unsigned long flags) {
    const QByteArray point = QFile::encodeName(folder);
    if (::mount("tovren-test", point.constData(), "tmpfs", flags, "size=256k") != 0)
        return nullptr;
    return std::shared_ptr<const QByteArray>(new QByteArray(point), [](const QByteArray* p) {
        ::umount2(p->constData(), MNT_DETACH);
        delete p;
    });
}

// Why the system refused a save or a load is said in the user's words.
TEST_F(EditDataWindowTest, ASaveOrLoadTheSystemRefusesSaysWhy) {
    TForm1 form({jpeg("big.jpg", 1200, 900, Qt::blue)});
    QTemporaryDir readOnly;
    const auto mounted = mountSmallFileSystem(readOnly.path(), MS_RDONLY);
    if (!mounted)
        GTEST_SKIP() << "cannot mount a file system (" << std::strerror(errno) << "); needs root";
    const QString target = readOnly.filePath("page.kwd");
    form.SaveDialogOverride = [&](const QString&) { return target; };
    form.S3Click();
    EXPECT_EQ(errors.Texts, QStringList{"編集データを保存できませんでした。\n" + target +
                                        " に書き込めません。\n読み取り専用のファイルシステムです。"});
    errors.Texts.clear();

    // A load whose pictures would not fit beside the work folder's.
    ASSERT_TRUE(saveAs(form, "big.kwd"));
    const auto full = mountSmallFileSystem(AppFolders().WorkFolder, 0);
    ASSERT_TRUE(full);
    EXPECT_FALSE(open(form, path("big.kwd")));
    // What the page needs and what is free (nothing, on a file system of 256 KiB).
    ASSERT_EQ(errors.Texts.size(), 1);
    EXPECT_TRUE(QRegularExpression("^ファイル読み込みに失敗しました。\nディスクの空き容量が足りません。\n"
                                   "このページの読み込みには [0-9,]+ MB の空き容量が必要です（空き容量 0 MB）。$")
                    .match(errors.Texts[0])
                    .hasMatch())
        << errors.Texts[0].toStdString();
}

// While a save or load runs, the commands, drops and hand-overs that would change the
// page or its file under it do nothing.
TEST_F(EditDataWindowTest, NothingRunsInsideASaveOrLoad) {
    const QString a = jpeg("a.jpg", 40, 30, Qt::red);
    const QString b = jpeg("b.jpg", 20, 20, Qt::blue);
    TForm1 form({a});
    TDocument& doc = form.Document();
    form.SaveDialogOverride = [&](const QString&) {
        ADD_FAILURE() << "no save may start";
        return QString();
    };
    form.EditDataOpenDialogOverride = [&](const QString&) {
        ADD_FAILURE() << "no load may start";
        return QString();
    };
    EditDataBusy = true;
    form.Controls().D1->trigger();
    form.WMDropFiles({b});
    form.fxCommRX1CommReceived(b);
    form.Controls().S3->trigger();
    form.Controls().R10->trigger();
    form.Controls().DPID1->trigger();
    form.Open1Click();
    EXPECT_FALSE(form.close());
    EditDataBusy = false;
    EXPECT_EQ(doc.Layers[0].FileNameL, "a.jpg");
    EXPECT_EQ(GetLayerCount(doc), 1);
    EXPECT_EQ(AppOptions().CgScale, 0);

    // A click that arrives while a load lets messages run reaches no control of the
    // window, whatever command it would start.
    const QString saved = path("busy.kwd");
    form.SaveDialogOverride = [&](const QString&) { return saved; };
    form.S3Click();
    ASSERT_TRUE(QFile::exists(saved));
    auto* probe = new QPushButton(QStringLiteral("probe"), form.centralWidget());
    probe->setGeometry(0, 0, 40, 20);
    probe->show();
    bool clicked = false;
    QObject::connect(probe, &QPushButton::clicked, [&] { clicked = true; });
    auto click = [probe] {
        const QPointF centre = QRectF(probe->rect()).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                probe, new QMouseEvent(type, centre, probe->mapToGlobal(centre), Qt::LeftButton,
                                       Qt::LeftButton, Qt::NoModifier));
    };
    form.EditDataOpenDialogOverride = [&](const QString&) {
        click();
        return saved;
    };
    EXPECT_TRUE(form.R10Click());
    EXPECT_FALSE(clicked);
    click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(clicked) << "once the load is done the window takes clicks again";
}

// Input from the window system reaches a box through the box's own window; the box that
// a load shows must take the user's click and key there, or the load never ends. No
// other answerer runs here.
class EditDataBoxTest : public WindowTest {};

TEST_F(EditDataBoxTest, TheUserAnswersTheBoxOfALoad) {
    QTemporaryDir files;
    const QString broken = files.filePath("broken.kwd");
    WriteFile(broken, QByteArray(3000, 'x'));
    const std::pair<const char*, std::function<void(QMessageBox&)>> answers[] = {
        {"click on OK",
         [](QMessageBox& box) {
             QAbstractButton* ok = box.button(QMessageBox::Ok);
             QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, ok->mapTo(&box, ok->rect().center()));
         }},
        {"Return", [](QMessageBox& box) { QTest::keyClick(box.windowHandle(), Qt::Key_Return); }},
    };
    for (const auto& [how, answer] : answers) {
        SCOPED_TRACE(how);
        bool answered = false;
        TErrorBoxes boxes([&](QMessageBox& box) {
            box.activateWindow();
            answer(box);
            answered = !box.isVisible();
        });
        TForm1 form({});
        form.EditDataOpenDialogOverride = [&](const QString&) { return broken; };
        EXPECT_FALSE(form.R10Click());
        EXPECT_EQ(boxes.Texts, QStringList{MessageText(LoadOpenFailedMessage)});
        EXPECT_TRUE(answered);
    }
}

// Closing the window or replacing the page asks "編集内容を保存しますか？" when the page
// was changed since it was last saved or loaded; the test answers as a user would, with
// a click on the button.
class ClosingWindowTest : public WindowTest {
protected:
    QTemporaryDir files;
    // The answers to the questions still to come, in order; every other box gets OK.
    QList<QMessageBox::StandardButton> answers;
    QStringList questions;
    QStringList buttonTexts;
    // Runs while each question shows, before it is answered.
    std::function<void()> whileAsking;
    TErrorBoxes boxes{[this](QMessageBox& box) {
        if (box.text() != MessageText(QStringLiteral("編集内容を保存しますか？")))
            return;
        questions << box.text();
        if (whileAsking)
            whileAsking();
        buttonTexts.clear();
        for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            if (QAbstractButton* button = box.button(b))
                buttonTexts << button->text();
        if (!answers.isEmpty())
            box.button(answers.takeFirst())->click();
    }};

    QString path(const QString& name) const { return files.filePath(name); }
    QString jpeg(const QString& name, QColor colour) {
        WriteFile(path(name), EncodeJpeg(SolidPicture(40, 30, colour), 85));
        return path(name);
    }
    // Closes the window with the answers given; true when it closed.
    bool closeAnswering(TForm1& form, QList<QMessageBox::StandardButton> given) {
        answers = std::move(given);
        questions.clear();
        form.show();
        form.Controls().Exit1->trigger();
        return !form.isVisible();
    }
};

TEST_F(ClosingWindowTest, AChangedPageAsksBeforeTheWindowCloses) {
    const QString a = jpeg("a.jpg", Qt::red), b = jpeg("b.jpg", Qt::blue);
    const QString saved = path("page.kwd");
    {
        TForm1 empty({});
        EXPECT_TRUE(closeAnswering(empty, {}));
        EXPECT_TRUE(questions.isEmpty()) << "an empty page closes at once";
    }
    {
        TForm1 form({a});
        // Cancel, and a save-as that is cancelled, keep the program running.
        EXPECT_FALSE(closeAnswering(form, {QMessageBox::Cancel}));
        EXPECT_EQ(questions.size(), 1);
        EXPECT_EQ(buttonTexts.size(), 3);
        form.SaveDialogOverride = [](const QString&) { return QString(); };
        EXPECT_FALSE(closeAnswering(form, {QMessageBox::Yes}));
        EXPECT_FALSE(QFile::exists(saved));
        // Yes on a page without a file is the save-as; it ends once the file is written.
        form.SaveDialogOverride = [&](const QString&) { return saved; };
        EXPECT_TRUE(closeAnswering(form, {QMessageBox::Yes}));
        EXPECT_EQ(questions.size(), 1);
        EXPECT_TRUE(QFile::exists(saved));
    }
    const QByteArray onePicture = ReadFile(saved);
    {
        TForm1 form({});
        form.EditDataOpenDialogOverride = [&](const QString&) { return saved; };
        ASSERT_TRUE(form.R10Click());
        EXPECT_TRUE(closeAnswering(form, {}));
        EXPECT_TRUE(questions.isEmpty()) << "unchanged since it was loaded";
    }
    {
        TForm1 form({});
        form.EditDataOpenDialogOverride = [&](const QString&) { return saved; };
        ASSERT_TRUE(form.R10Click());
        form.WMDropFiles({b});
        // No ends without saving.
        EXPECT_TRUE(closeAnswering(form, {QMessageBox::No}));
        EXPECT_EQ(questions.size(), 1);
        EXPECT_EQ(ReadFile(saved), onePicture);
    }
    {
        TForm1 form({});
        form.EditDataOpenDialogOverride = [&](const QString&) { return saved; };
        ASSERT_TRUE(form.R10Click());
        form.WMDropFiles({b});
        // Yes on a page from a file saves over it, without a dialog.
        form.SaveDialogOverride = [](const QString&) {
            ADD_FAILURE() << "the page has its file";
            return QString();
        };
        EXPECT_TRUE(closeAnswering(form, {QMessageBox::Yes}));
        EXPECT_NE(ReadFile(saved), onePicture);
    }
    TForm1 form({});
    form.EditDataOpenDialogOverride = [&](const QString&) { return saved; };
    ASSERT_TRUE(form.R10Click());
    EXPECT_EQ(GetLayerCount(form.Document()), 2) << "the picture dropped was saved";
}

// Loading a .kwd or "閉じて開く(&B)" over a changed page asks first; Cancel keeps the page.
TEST_F(ClosingWindowTest, AChangedPageAsksBeforeItIsReplaced) {
    const QString a = jpeg("a.jpg", Qt::red);
    const QString saved = path("other.kwd");
    {
        TForm1 form({jpeg("c.jpg", Qt::green)});
        form.SaveDialogOverride = [&](const QString&) { return saved; };
        form.S3Click();
        ASSERT_TRUE(QFile::exists(saved));
    }
    TForm1 form({a});
    TDocument& doc = form.Document();
    form.EditDataOpenDialogOverride = [&](const QString&) { return saved; };
    answers = {QMessageBox::Cancel};
    EXPECT_FALSE(form.R10Click());
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(doc.Layers[0].FileNameL, "a.jpg");
    answers = {QMessageBox::Cancel};
    EXPECT_FALSE(OpenImageFile(doc, form, saved));
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(doc.Layers[0].FileNameL, "a.jpg");

    form.OpenDialogOverride = [](const QString&) {
        ADD_FAILURE() << "cancelled: nothing is opened";
        return QStringList();
    };
    answers = {QMessageBox::Cancel};
    form.Controls().R5->trigger();
    EXPECT_EQ(questions.size(), 3);

    // No: the file replaces the page, which is then unchanged.
    answers = {QMessageBox::No};
    EXPECT_TRUE(form.R10Click());
    EXPECT_EQ(questions.size(), 4);
    EXPECT_EQ(doc.EditDataFileName, QFileInfo(saved).absoluteFilePath());
    EXPECT_FALSE(doc.PageChanged);
    bool opened = false;
    form.OpenDialogOverride = [&](const QString&) {
        opened = true;
        return QStringList();
    };
    form.Controls().R5->trigger();
    EXPECT_TRUE(opened) << "an unchanged page is replaced without a question";
    EXPECT_EQ(questions.size(), 4);
}

// A click on a layer brings it to the front. That changes the page's order: closing asks,
// and Yes keeps the new order in the file. A click on the working element, which lies
// in front already, changes nothing.
TEST_F(ClosingWindowTest, ALayerClickedToTheFrontIsAChange) {
    WriteFile(path("lower.jpg"), EncodeJpeg(SolidPicture(120, 90, Qt::blue), 85));
    const QString front = jpeg("front.jpg", Qt::red), lower = path("lower.jpg");
    const QString saved = path("two.kwd");
    {
        TForm1 form({lower, front});
        form.SaveDialogOverride = [&](const QString&) { return saved; };
        form.S3Click();
        ASSERT_TRUE(QFile::exists(saved));
    }
    const QByteArray asSaved = ReadFile(saved);
    const struct {
        const char* what;
        bool onTheLowerLayer;
        QString inFront;
    } clicks[] = {
        {"the lower picture", true, "lower.jpg"},
        {"the picture in front", false, "front.jpg"},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.what);
        WriteFile(saved, asSaved);
        {
            TForm1 form({});
            form.EditDataOpenDialogOverride = [&](const QString&) { return saved; };
            ASSERT_TRUE(form.R10Click());
            form.show();
            const Ui::TForm1& ui = form.Controls();
            const TLayer& layer = form.Document().Layers[1];
            ASSERT_EQ(layer.FileNameL, "lower.jpg");
            ASSERT_TRUE(ui.Image1->geometry().intersects(QRect(layer.ImgX, layer.ImgY, layer.ImgW, layer.ImgH)));
            if (c.onTheLowerLayer) {
                const QPoint uncovered(layer.ImgX + layer.ImgW - 5, layer.ImgY + layer.ImgH - 5);
                ASSERT_FALSE(ui.Image1->geometry().contains(uncovered));
                QTest::mouseClick(ui.PaintBox1, Qt::LeftButton, {}, uncovered);
            } else {
                QTest::mouseClick(ui.Image1, Qt::LeftButton, {}, QPoint(5, 5));
            }
            EXPECT_EQ(form.Document().Layers[0].FileNameL, c.inFront);
            EXPECT_TRUE(closeAnswering(form, {QMessageBox::Yes}));
            EXPECT_EQ(questions.size(), c.onTheLowerLayer ? 1 : 0);
        }
        TForm1 form({});
        form.EditDataOpenDialogOverride = [&](const QString&) { return saved; };
        ASSERT_TRUE(form.R10Click());
        EXPECT_EQ(form.Document().Layers[0].FileNameL, c.inFront) << "the order the file keeps";
        EXPECT_TRUE(closeAnswering(form, {}));
    }
}

// A file handed over while the question shows waits for the answer and what it leads
// to: after No, the page is replaced as asked and the handed file opens on the new page.
TEST_F(ClosingWindowTest, AFileHandedOverDuringTheQuestionWaitsForIt) {
    const QString a = jpeg("a.jpg", Qt::red), b = jpeg("b.jpg", Qt::blue), handed = jpeg("handed.jpg", Qt::green);
    const QString saved = path("other.kwd");
    {
        TForm1 form({jpeg("c.jpg", Qt::yellow)});
        form.SaveDialogOverride = [&](const QString&) { return saved; };
        form.S3Click();
        ASSERT_TRUE(QFile::exists(saved));
    }
    struct Road {
        const char* name;
        std::function<void(TForm1&)> replace;
        // What replaced the page, now under the handed file.
        std::function<bool(const TDocument&)> replaced;
    };
    const Road roads[] = {
        {"loading a .kwd",
         [&](TForm1& f) {
             f.EditDataOpenDialogOverride = [&](const QString&) { return saved; };
             EXPECT_TRUE(f.R10Click());
         },
         [&](const TDocument& doc) { return doc.EditDataFileName == QFileInfo(saved).absoluteFilePath(); }},
        {"close and open",
         [&](TForm1& f) {
             f.OpenDialogOverride = [&](const QString&) { return QStringList{b}; };
             f.Controls().R5->trigger();
         },
         [&](const TDocument& doc) { return doc.Layers[1].Existence == 1 && doc.Layers[1].FileName == b; }},
    };
    for (const auto& [road, replace, replaced] : roads) {
        SCOPED_TRACE(road);
        TForm1 form({a});
        TDocument& doc = form.Document();
        std::optional<std::int32_t> answer;
        bool openedUnderTheQuestion = false;
        whileAsking = [&] {
            answer = HandOver(form.ApplicationHandle(), {handed});
            QCoreApplication::processEvents();
            openedUnderTheQuestion = doc.Layers[0].FileName == handed;
        };
        answers = {QMessageBox::No};
        questions.clear();
        replace(form);
        whileAsking = nullptr;
        EXPECT_EQ(questions.size(), 1);
        EXPECT_EQ(answer, 1);
        EXPECT_FALSE(openedUnderTheQuestion);
        EXPECT_TRUE(ServeUntil([&] { return doc.Layers[0].FileName == handed; }));
        EXPECT_TRUE(replaced(doc));
    }
}

// Files handed over, and a name another program sent, while the close question shows:
// Cancel keeps the window and they open in it; No closes it and they are left for a new
// start, in the order they would have opened, none dropped.
TEST_F(ClosingWindowTest, FilesHandedOverWhileClosingAreNotDropped) {
    const QString a = jpeg("a.jpg", Qt::red), b = jpeg("b c.jpg", Qt::blue), c = jpeg("c.jpg", Qt::green),
                  sent = jpeg("sent.jpg", Qt::yellow);
    settings().WriteString(SettingsSection, "SendFile", sent);
    TForm1 form({a});
    TDocument& doc = form.Document();
    QList<std::optional<std::int32_t>> answered;
    whileAsking = [&] {
        answered << HandOver(form.ApplicationHandle(), {b, c}) << SendToWindow(form.ApplicationHandle(), {WM_USER, 0, {}});
        QCoreApplication::processEvents();
    };
    EXPECT_FALSE(closeAnswering(form, {QMessageBox::Cancel}));
    EXPECT_TRUE(ServeUntil([&] { return doc.Layers[0].FileName == sent; }));
    EXPECT_TRUE(form.NamesLeftWaiting().isEmpty());

    EXPECT_TRUE(closeAnswering(form, {QMessageBox::No}));
    whileAsking = nullptr;
    EXPECT_EQ(answered.size(), 4);
    EXPECT_EQ(answered.value(2), 1) << "the hand-over was taken";
    QCoreApplication::processEvents();
    EXPECT_EQ(form.NamesLeftWaiting(), (QStringList{c, b, sent}));
}

// The buttons are Qt's own, in Japanese with the mnemonics Y and N.
TEST_F(ClosingWindowTest, TheButtonsSpeakJapanese) {
    QTranslator translator;
    ASSERT_TRUE(translator.load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&translator);
    TForm1 form({jpeg("a.jpg", Qt::red)});
    EXPECT_FALSE(closeAnswering(form, {QMessageBox::Cancel}));
    QCoreApplication::removeTranslator(&translator);
    ASSERT_EQ(buttonTexts.size(), 3);
    EXPECT_EQ(buttonTexts[0], "はい(&Y)");
    EXPECT_EQ(buttonTexts[1], "いいえ(&N)");
    EXPECT_EQ(buttonTexts[2], "キャンセル");
}

} // namespace
