#include "settings/modeflags.h"
#include "document/layersource.h"
#include "document/layersources.h"
#include "document/opening.h"
#include "document/pagedisplay.h"
#include "document/putdown.h"
#include "document/sourceprefetch.h"
#include "document/workfiles.h"
#include "imaging/imagefiles.h"
#include "imaging/prefetch.h"
#include "workfolder_fixture.h"
#include "hostilepictures.h"
#include "platform/bmpcodec.h"
#include "platform/graphic.h"
#include "platform/jpegimage.h"
#include "platform/pngimage.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <thread>

namespace {

class OpeningTest : public WorkFolderTest {
protected:
    QString jpeg(const QString& name, int w = 400, int h = 300) {
        return write(name, EncodeJpeg(SolidPicture(w, h, Qt::blue), 80));
    }
    QString bmp(const QString& name, int w = 200, int h = 100) {
        const QString path = files.filePath(name);
        EXPECT_TRUE(WriteBmp24File(path, SolidPicture(w, h, Qt::red)));
        return path;
    }
    QString png(const QString& name) { return write(name, EncodePng(SolidPicture(50, 40, Qt::green))); }
    QString inWork(const QString& name) const { return work.filePath(name); }
    bool exists(const QString& name) const { return QFile::exists(work.filePath(name)); }
};

// The bytes a prepared source holds: the file's and each picture its objects hold, a
// picture two of them share counted once; a JPEG's picture at the scale it is drawn at.
std::int64_t HeldBytes(TPreparedSource& source, std::int64_t fileBytes, const TJpegDrawingScale& scale) {
    std::set<const uchar*> counted;
    std::int64_t held = fileBytes;
    const auto add = [&](const QImage& image) {
        if (!image.isNull() && counted.insert(image.constBits()).second)
            held += image.sizeInBytes();
    };
    const TWorkingImage& image = *source.Image;
    add(image.Bmp.View());
    add(image.Png.Image());
    add(image.Gif.Image());
    if (TJPEGImage& jpeg = source.Image->Jpeg; scale && !jpeg.Empty()) {
        jpeg.SetScale(scale(QSize(jpeg.FullWidth(), jpeg.FullHeight())));
        add(jpeg.Bitmap());
    }
    return held;
}

// What reading a file ahead will hold is told from its header, by its reader's own
// reading of it, before anything is read: at least what the reader then holds, and no
// more than what it holds and draws from it.
TEST_F(OpeningTest, ReadingCostFromTheHeader) {
    QByteArray jpeg = EncodeJpeg(SolidPicture(64, 48, Qt::blue), 90);
    QByteArray farJpeg = jpeg; // its frame header beyond the first 256 kB
    for (int i = 0; i < 5; ++i)
        farJpeg.insert(2, QByteArray("\xff\xe1\xea\x62", 4) + QByteArray(60000, 'x'));
    QImage rgba(12, 7, QImage::Format_ARGB32);
    rgba.fill(QColor(255, 0, 0, 128));
    // Grey with a transparent grey: transparent without an alpha channel.
    const QByteArray greyKey = hostile::PngFile(8, 4, 8, 0, {5}, hostile::PngChunk("tRNS", QByteArray("\0\5", 2)));
    // Its transparent colour beyond the first 256 kB, after a large text chunk.
    const QByteArray farKey = hostile::PngFile(
        8, 4, 8, 0, {5},
        hostile::PngChunk("iTXt", QByteArray(300000, 'x')) + hostile::PngChunk("tRNS", QByteArray("\0\5", 2)));
    struct Case {
        QString name;
        QByteArray bytes;
        bool drawnSmaller; // a JPEG drawn at a quarter of its size, from its decode there
        int drawn;         // how many pictures of the held size the cost may count
    } cases[] = {
        {"a.jpg", jpeg, true, 2},
        {"far.jpg", farJpeg, true, 2},
        {"opaque.png", EncodePng(SolidPicture(300, 200, Qt::green)), false, 1},
        {"rgba.png", EncodePng(rgba), false, 1},
        {"key.png", greyKey, false, 1},
        {"farkey.png", farKey, false, 1},
        {"a.gif", hostile::GifFile(52, 40, 1, 1), false, 1},
        {"a.bmp", QByteArray(), false, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = c.bytes.isEmpty() ? bmp(c.name) : write(c.name, c.bytes);
        const std::int64_t fileBytes = QFileInfo(path).size();
        const TJpegDrawingScale scale = c.drawnSmaller ? DrawingScaleAt(16, 12) : TJpegDrawingScale();
        const std::int64_t cost = PreparedSourceCost(path, scale);
        TPreparedSource source = PrepareSource(path, scale);
        ASSERT_TRUE(source.Loaded);
        const std::int64_t decodes = JpegDecodesMade();
        const std::int64_t held = HeldBytes(source, fileBytes, scale);
        EXPECT_EQ(JpegDecodesMade(), decodes) << "the reader held no decode at the scale";
        EXPECT_GE(cost, held);
        EXPECT_LE(cost, fileBytes + c.drawn * (held - fileBytes));
    }
    // A file read at its turn, not ahead, costs the prefetch nothing; one whose header
    // cannot be read counts as the largest picture a reader accepts.
    EXPECT_EQ(PreparedSourceCost(write("a.emf", QByteArray(100, 'x'))), 0);
    for (const auto& [name, bytes] : {std::pair<QString, QByteArray>{"bad.png", QByteArray(100, 'x')},
                                      std::pair<QString, QByteArray>{"cut.jpg", jpeg.left(30)}})
        EXPECT_EQ(PreparedSourceCost(write(name, bytes)), bytes.size() + MaxGraphicPixelBytes) << name.toStdString();
}

// A file in memory that counts the bytes read from it.
class CountingFile : public QIODevice {
public:
    explicit CountingFile(QByteArray bytes) : bytes_(std::move(bytes)) { open(ReadOnly | Unbuffered); }
    qint64 size() const override { return bytes_.size(); }
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = std::clamp<qint64>(bytes_.size() - pos(), 0, maxSize);
        std::memcpy(data, bytes_.constData() + pos(), std::size_t(count));
        bytesRead += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
};

// A photo's or a PNG's metadata before what the cost needs of the header (a colour
// profile in many segments of the largest size, XMP, text) is passed over, not read:
// the header is read in a few kilobytes wherever it lies, and told as the reader tells
// it from the whole file.
TEST_F(OpeningTest, TheCostReadsOnlyTheHeadersBytes) {
    const QByteArray photo = EncodeJpeg(SolidPicture(64, 48, Qt::blue), 90);
    const auto withSegments = [&photo](int count, std::uint8_t marker, int body) {
        QByteArray bytes = photo.left(2);
        for (int i = 0; i < count; ++i)
            bytes += hostile::JpegSegment(marker, QByteArray(body, char('a' + i % 26)));
        return bytes + photo.mid(2);
    };
    QByteArray filled = withSegments(3, 0xE1, 1000); // fill bytes before each marker
    filled.replace(QByteArray("\xFF\xE1", 2), QByteArray("\xFF\xFF\xFF\xE1", 4));
    const QByteArray key = hostile::PngChunk("tRNS", QByteArray("\0\5", 2));
    const QByteArray text = hostile::PngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) +
                                                          QByteArray(3 << 20, 'x'));
    // What is read: the header's own parts, a few hundred bytes, and the head of each
    // segment or chunk passed over.
    const struct {
        const char* what;
        TReaderKind kind;
        QByteArray bytes;
        int passedOver;
        TDeclaredPicture expected;
    } cases[] = {
        {"3 MB of colour profile before the frame", TReaderKind::Jpeg, withSegments(48, 0xE2, 65533), 48 + 1,
         {64, 48, 3}},
        {"hundreds of segments of the largest size", TReaderKind::Jpeg, withSegments(300, 0xE1, 65533), 300 + 1,
         {64, 48, 3}},
        {"comments and fill bytes", TReaderKind::Jpeg, filled, 3 + 1, {64, 48, 3}},
        {"empty comments up to the last marker counted", TReaderKind::Jpeg,
         withSegments(JpegHeaderMarkersMax - 10, 0xFE, 0), JpegHeaderMarkersMax - 10 + 1, {64, 48, 3}},
        {"3 MB of XMP before the transparent colour", TReaderKind::Png,
         hostile::PngFile(8, 4, 8, 0, {5}, text + key), 1, {8, 4, 7}},
        {"3 MB of XMP in an opaque picture", TReaderKind::Png, hostile::PngFile(9, 5, 8, 2, {1, 2, 3}, text), 1,
         {9, 5, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reader's own reading of the whole file agrees.
        if (c.kind == TReaderKind::Jpeg)
            ASSERT_EQ(JpegHeaderSize(c.bytes), QSize(int(c.expected.Width), int(c.expected.Height)));
        else
            ASSERT_EQ(ReadPngHeader(c.bytes)->Opaque, c.expected.BytesPerPixel == 3);
        CountingFile file(c.bytes);
        const std::optional<TDeclaredPicture> declared = DeclaredPicture(file, c.kind);
        ASSERT_TRUE(declared.has_value());
        EXPECT_EQ(declared->Width, c.expected.Width);
        EXPECT_EQ(declared->Height, c.expected.Height);
        EXPECT_EQ(declared->BytesPerPixel, c.expected.BytesPerPixel);
        EXPECT_LE(file.bytesRead, 2048 + 8 * qint64(c.passedOver)) << "of " << c.bytes.size();
    }
    // Past the markers counted, the header is not told ahead (the file still opens: its
    // cost counts the largest picture).
    CountingFile beyond(withSegments(JpegHeaderMarkersMax, 0xFE, 0));
    EXPECT_FALSE(DeclaredPicture(beyond, TReaderKind::Jpeg).has_value());
}

TEST_F(OpeningTest, OnePictureBecomesTheWorkingElementAtThePrintableAreasCorner) {
    const QString path = jpeg("photo.JPEG", 400, 300);
    ASSERT_TRUE(OpenImageFile(doc, ui, path, path));
    const TLayer& w = doc.Layers[0];
    EXPECT_EQ(w.CgType, fkJpeg);
    EXPECT_EQ(w.FileName, path);
    EXPECT_EQ(w.FileNameL, "photo.JPEG");
    EXPECT_EQ(doc.ElementCaption, path);
    EXPECT_EQ(doc.CurrentFileName, path);
    EXPECT_EQ(doc.DocumentLoaded, 1);
    EXPECT_EQ(ui.image1, QRect(13, 11, 400, 300)); // 100 % at view scale 1
    EXPECT_TRUE(ui.image1Visible);
    EXPECT_EQ(w.ImgSize, "100%");
    EXPECT_EQ(ReadFile(inWork("Img0.jpg")), ReadFile(path));
    EXPECT_EQ(usedLayers(), 0);
    EXPECT_EQ(ui.busyDepth, 0);
    EXPECT_TRUE(ui.errors.isEmpty());
}

TEST_F(OpeningTest, InitialSizeFollowsThePaperAndTheUnits) {
    ui.settings.CgScale = 1;
    ui.settings.CgDefaultSize = "96dpi";
    const QString path = bmp("wide.bmp", 4000, 300);
    ASSERT_TRUE(OpenImageFile(doc, ui, path));
    EXPECT_EQ(ui.image1.size(), QSize(760, 57)); // 19 % of 4000 x 300
    EXPECT_EQ(doc.Layers[0].ImgSize, "505dpi");
}

TEST_F(OpeningTest, TransparentKindsKeepTheirFileBesideTheBitmap) {
    ASSERT_TRUE(OpenImageFile(doc, ui, png("leaf.png")));
    EXPECT_EQ(doc.Layers[0].HsPng, 1);
    EXPECT_EQ(doc.Layers[0].CgType, fkBitmap);
    EXPECT_TRUE(exists("Img0.bmp"));
    EXPECT_TRUE(exists("Img0.png"));
}

TEST_F(OpeningTest, SecondOpenPutsTheFirstDownAsALayer) {
    const QString a = png("a.png"), b = jpeg("b.jpg");
    ASSERT_TRUE(OpenImageFile(doc, ui, a));
    ASSERT_TRUE(OpenImageFile(doc, ui, b));
    const TLayer& layer = doc.Layers[1];
    EXPECT_EQ(layer.Existence, 1);
    EXPECT_EQ(layer.ImgPosition, 1);
    EXPECT_EQ(layer.FileName, a);
    EXPECT_EQ(layer.HsPng, 1);
    EXPECT_EQ(QRect(layer.ImgX, layer.ImgY, layer.ImgW, layer.ImgH), QRect(13, 11, 50, 40));
    EXPECT_TRUE(exists("Img1.png"));
    EXPECT_FALSE(exists("Img0.png"));
    EXPECT_TRUE(exists("Hs1.bmp"));
    EXPECT_EQ(doc.Layers[0].FileName, b);
    EXPECT_EQ(doc.Layers[0].HsPng, 0);
    EXPECT_EQ(GetLayerCount(doc), 2);
}

TEST_F(OpeningTest, RefusedFilesChangeNothing) {
    const QString first = jpeg("first.jpg");
    ASSERT_TRUE(OpenImageFile(doc, ui, first, first));
    const QRect before = ui.image1;
    struct Case {
        QString path;
        QString message;
    } cases[] = {
        {write("tiny.jpg", QByteArray(24, 'x')), "tiny.jpgは開けません。"},
        {write("notes.txt", QByteArray(100, 'x')), "notes.txtは開けません。"},
        {write("broken.jpg", QByteArray(100, 'x')), "broken.jpgは開けません。"},
        {write("broken.bmp", QByteArray(100, 'x')), "broken.bmpは開けません。"},
    };
    for (const Case& c : cases) {
        ui.errors.clear();
        EXPECT_FALSE(OpenImageFile(doc, ui, c.path, c.path)) << c.path.toStdString();
        EXPECT_EQ(ui.errors, QStringList{c.message});
        EXPECT_EQ(doc.CurrentFileName, first);
        EXPECT_EQ(doc.Layers[0].FileName, first);
        EXPECT_EQ(doc.ElementCaption, first);
        EXPECT_EQ(ui.image1, before);
        EXPECT_EQ(usedLayers(), 0);
        EXPECT_EQ(doc.WorkingImage.Jpeg.Width(), 400);
        EXPECT_TRUE(exists("Img0.jpg"));
        EXPECT_EQ(ui.busyDepth, 0);
    }
}

TEST_F(OpeningTest, LayerLimitRefusesANewPictureButNotAPickUp) {
    ASSERT_TRUE(OpenImageFile(doc, ui, bmp("w.bmp")));
    for (int n = 1; n <= 101; ++n)
        doc.Layers[n].Existence = 1;
    EXPECT_EQ(GetLayerCount(doc), 102);
    EXPECT_FALSE(OpenImageFile(doc, ui, bmp("x.bmp")));
    EXPECT_EQ(ui.errors, QStringList{"レイヤー数が上限です。"});
    EXPECT_EQ(doc.Layers[102].Existence, 0);
    doc.PickingUp = 1;
    EXPECT_TRUE(OpenImageFile(doc, ui, bmp("x.bmp")));
    EXPECT_EQ(doc.Layers[102].Existence, 1);
}

TEST_F(OpeningTest, SeveralFilesGoLastFirstIntoFreeSlots) {
    const QString a = jpeg("a.jpg"), b = bmp("b.bmp"), c = png("c.png");
    doc.Layers[1].Existence = 1; // slot 1 in use
    doc.Layers[1].ImgPosition = 1;
    doc.Layers[4].WzPrint = 3;
    ASSERT_TRUE(OpenImageFiles(doc, ui, {a, b, c}));
    EXPECT_FALSE(OpeningSeveral);
    EXPECT_EQ(doc.Layers[2].FileName, c);
    EXPECT_EQ(doc.Layers[2].HsPng, 1);
    EXPECT_EQ(doc.Layers[2].ImgPosition, 2);
    EXPECT_EQ(doc.Layers[3].FileName, b);
    EXPECT_EQ(doc.Layers[3].ImgPosition, 3);
    EXPECT_EQ(doc.Layers[0].FileName, a);
    EXPECT_EQ(doc.CurrentFileName, a);
    EXPECT_EQ(doc.Layers[4].WzPrint, -1);
    EXPECT_TRUE(exists("Img2.png"));
    EXPECT_TRUE(exists("Img3.bmp"));
    EXPECT_TRUE(exists("Wz3.bmp"));
    EXPECT_TRUE(exists("Hs3.bmp"));
    EXPECT_TRUE(exists("Img0.jpg"));
    const QStringList progress{"ファイル読み込み中 1/3 - Tovren Layzel", "ファイル読み込み中 2/3 - Tovren Layzel",
                               "ファイル読み込み中 3/3 - Tovren Layzel"};
    EXPECT_EQ(ui.captions.mid(0, 3), progress);
}

// Each photo is decoded once, whether its pictures are drawn ahead on workers or at its
// turn: the check of its scan data decodes at the scale the drawing takes, and its
// thumbnail is drawn from that decode. A layer's work file is the file's bytes, also when
// written ahead (as every layer's is that a worker made); what was written ahead for a
// turn that never came goes.
TEST_F(OpeningTest, EachPhotoIsDecodedOnceAndItsWorkFileIsItsBytes) {
    ui.settings.CgScale = 1;
    ui.settings.CgDefaultSize = "96dpi"; // 2400 x 1800 opens at about a third of its size
    const QStringList photos{jpeg("w.jpg", 2400, 1800), jpeg("a.jpg", 2400, 1800), jpeg("b.jpg", 400, 300),
                             jpeg("c.jpg", 1800, 2400)};
    const auto aheadFiles = [this] { return QDir(ui.settings.WorkFolder).entryList({"Ahead*"}, QDir::Files); };
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        SetPrefetchThreads(threads);
        TDocument fresh;
        const std::int64_t before = JpegDecodesMade();
        const std::int64_t madeBefore = PrefetchItemsMadeOnWorkers();
        // Before the first turn, once every file has been made ahead: the layers' work files.
        qsizetype writtenAhead = -1;
        ui.onCaptionText = [&](const QString&) {
            if (threads == 1 || writtenAhead >= 0)
                return;
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (PrefetchItemsMadeOnWorkers() < madeBefore + photos.size() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            writtenAhead = aheadFiles().size();
        };
        ASSERT_TRUE(OpenImageFiles(fresh, ui, photos));
        ui.onCaptionText = nullptr;
        EXPECT_EQ(JpegDecodesMade() - before, photos.size());
        if (threads > 1)
            EXPECT_EQ(writtenAhead, photos.size() - 1);
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(ReadFile(inWork(QStringLiteral("Img%1.jpg").arg(n))),
                      ReadFile(fresh.Layers[n].FileName)) << n;
        EXPECT_EQ(ReadFile(inWork("Img0.jpg")), ReadFile(photos[0]));
        EXPECT_TRUE(aheadFiles().isEmpty());

        // One slot left for three layers: the others were drawn ahead and never placed.
        TDocument full;
        for (int n = 1; n <= 98; ++n)
            full.Layers[n].Existence = 1;
        ASSERT_TRUE(OpenImageFiles(full, ui, photos));
        EXPECT_TRUE(aheadFiles().isEmpty()) << aheadFiles().join(' ').toStdString();
    }
    SetPrefetchThreads(0);
}

// Each PNG picture of a several-file open is decoded once, on whichever thread; the
// preview draws their layers from what the open drew, without reading their files again,
// until a file changes.
TEST_F(OpeningTest, EachPngIsDecodedOnceAndThePreviewDrawsItsLayersFromWhatTheOpenDrew) {
    AppFolders().WorkFolder = ui.settings.WorkFolder;
    const auto restore = qScopeGuard([] { AppFolders() = TAppFolders(); });
    QStringList pictures;
    for (const QColor colour : {Qt::red, Qt::green, Qt::blue, Qt::yellow})
        pictures << write(colour.name().mid(1) + ".png", EncodePng(SolidPicture(64, 48, colour)));
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        SetPrefetchThreads(threads);
        TDocument fresh;
        const std::int64_t before = PngDecodesMade();
        ASSERT_TRUE(OpenImageFiles(fresh, ui, pictures));
        EXPECT_EQ(PngDecodesMade() - before, pictures.size());
        QImage preview(100, 100, QImage::Format_BGR888);
        const auto drawPreview = [&](int n) {
            QPainter painter(&preview);
            DrawStoredTransparentLayer(fresh, painter, n, 0, 0, 20, 15);
        };
        for (int n = 1; n <= 3; ++n)
            drawPreview(n);
        EXPECT_EQ(PngDecodesMade() - before, pictures.size());
        // A work file written again is read again.
        WriteFile(inWork("Img1.png"), EncodePng(SolidPicture(64, 48, Qt::black)));
        drawPreview(1);
        EXPECT_EQ(PngDecodesMade() - before, pictures.size() + 1);
    }
    SetPrefetchThreads(0);
}

TEST_F(OpeningTest, AnEditDataFileAmongSeveralStopsTheBatch) {
    const QString kwd = write("page.kwd", QByteArray(100, 'x'));
    EXPECT_FALSE(OpenImageFiles(doc, ui, {bmp("a.bmp"), kwd, bmp("b.bmp")}));
    EXPECT_EQ(ui.errors, QStringList{"TovrenKW編集データ(*.KWD)は複数枚同時の読込みは出来ません。"});
    EXPECT_EQ(usedLayers(), 0);
    EXPECT_TRUE(doc.ElementCaption.isEmpty());
    EXPECT_FALSE(OpeningSeveral);
}

TEST_F(OpeningTest, FullSlotsStopTheLayersButTheFirstStillOpens) {
    for (int n = 1; n <= 99; ++n)
        doc.Layers[n].Existence = 1;
    const QString a = bmp("a.bmp");
    ASSERT_TRUE(OpenImageFiles(doc, ui, {a, bmp("b.bmp"), bmp("c.bmp")}));
    EXPECT_EQ(ui.errors, QStringList{"ファイル数が上限に達しました。\r読み込みを停止します。"});
    EXPECT_EQ(doc.Layers[0].FileName, a);
    EXPECT_EQ(doc.Layers[100].Existence, 0);
}

TEST_F(OpeningTest, ABitmapIntoASlotThatHeldAPngLosesTheFlag) {
    doc.Layers[1].HsPng = 1;
    doc.Layers[1].Corners = TCornerMap{3, 2, 1, 0};
    ASSERT_TRUE(OpenImageFiles(doc, ui, {bmp("a.bmp"), bmp("b.bmp")}));
    EXPECT_EQ(doc.Layers[1].HsPng, 0);
    EXPECT_EQ(doc.Layers[1].Corners, TCornerMap{});
}

TEST_F(OpeningTest, ListFiles) {
    const QString a = bmp("a.bmp"), b = jpeg("b.jpg");
    // Several lines: opened together, the first as the working element.
    QDir(files.path()).mkdir("qd");
    const QString sibling = write("qd/tempkw.lst", (a + "\r\n" + b + "\n").toUtf8());
    write("qd/TovrenQD.exe", "x");
    ASSERT_TRUE(OpenImageFile(doc, ui, sibling));
    EXPECT_FALSE(QFile::exists(sibling));
    EXPECT_EQ(doc.Layers[0].FileName, a);
    EXPECT_EQ(doc.Layers[1].FileName, b);

    // The same name without the sibling program stays; one line opens that file.
    const QString plain = write("TEMPKW.LST", (b + "\r").toUtf8());
    ASSERT_TRUE(OpenImageFile(doc, ui, plain));
    EXPECT_TRUE(QFile::exists(plain));
    EXPECT_EQ(doc.CurrentFileName, b);
    EXPECT_EQ(doc.Layers[0].FileName, b);

    // One edit-data line goes to the edit-data reader; an empty list opens nothing.
    const QString kwdList = write("one.lst", files.filePath("page.kwd").toUtf8());
    ASSERT_TRUE(OpenImageFile(doc, ui, kwdList));
    EXPECT_EQ(doc.PendingEditDataFile, files.filePath("page.kwd"));
    EXPECT_TRUE(ui.calls.contains("LoadPendingEditData"));
    EXPECT_FALSE(OpenImageFile(doc, ui, write("empty.lst", "\r\n")));
}

// A list file is read as a picture is: only a regular file of a list's size. A FIFO
// (whose open would wait for a writer for ever), a device without end and a file far
// larger than any list are refused at once with the reader's message, and the page is
// as it was.
TEST_F(OpeningTest, OnlyARegularListFileOfAListsSizeIsRead) {
    const QString a = jpeg("a.jpg", 40, 30);
    ASSERT_TRUE(OpenImageFile(doc, ui, a, a));
    const QString fifo = files.filePath("fifo.lst");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString endless = files.filePath("zero.lst");
    ASSERT_TRUE(QFile::link("/dev/zero", endless));
    // A list whose first line names a picture, padded beyond the bound.
    QByteArray large = a.toUtf8() + "\r\n";
    large.append(QByteArray(qsizetype(MaxListFileBytes) + 1 - large.size(), '\n'));
    const QString tooLarge = write("large.lst", large);
    QByteArray atTheBound = large;
    atTheBound.chop(1);
    const QString justFits = write("fits.lst", atTheBound);

    for (const QString& list : {fifo, endless, tooLarge, files.filePath("missing.lst")}) {
        ui.errors.clear();
        EXPECT_FALSE(OpenImageFile(doc, ui, list, list)) << list.toStdString();
        EXPECT_EQ(ui.errors, QStringList{CannotOpenMessage(list)});
        EXPECT_EQ(doc.CurrentFileName, a);
        EXPECT_EQ(usedLayers(), 0);
    }
    ui.errors.clear();
    EXPECT_TRUE(OpenImageFile(doc, ui, justFits, justFits));
    EXPECT_TRUE(ui.errors.isEmpty());
    EXPECT_EQ(usedLayers(), 1);
}

TEST_F(OpeningTest, AFileFromTheWorkFolderIsNotCopiedOntoItself) {
    ASSERT_TRUE(OpenImageFile(doc, ui, jpeg("a.jpg", 64, 64)));
    const QByteArray bytes = ReadFile(inWork("Img0.jpg"));
    // The put-down moves Img0.jpg away before the new work copy is written.
    ASSERT_TRUE(OpenImageFile(doc, ui, inWork("Img0.jpg")));
    EXPECT_EQ(ReadFile(inWork("Img0.jpg")), bytes);
    EXPECT_EQ(ReadFile(inWork("Img1.jpg")), bytes);
}

// A damaged JPEG is refused at open and the page stays as it was; the next open puts
// the working element down as usual.
TEST_F(OpeningTest, ADamagedJpegLeavesThePageAsItWas) {
    const QString fixtures = FixturePath("pictures/");
    const QString good = jpeg("good.jpg", 40, 30);
    ASSERT_TRUE(OpenImageFile(doc, ui, good, good));
    ui.errors.clear();
    EXPECT_FALSE(OpenImageFile(doc, ui, fixtures + "rose-damaged.jpg", fixtures + "rose-damaged.jpg"));
    EXPECT_EQ(ui.errors, QStringList{"rose-damaged.jpgは開けません。"});
    EXPECT_EQ(doc.Layers[0].FileName, good);
    EXPECT_EQ(doc.CurrentFileName, good);
    EXPECT_EQ(usedLayers(), 0);
    EXPECT_EQ(ReadFile(inWork("Img0.jpg")), ReadFile(good));

    ASSERT_TRUE(OpenImageFile(doc, ui, jpeg("next.jpg")));
    EXPECT_EQ(usedLayers(), 1);
    EXPECT_TRUE(exists("Hs1.bmp"));
}

// Pictures live on in their work files: without a work folder nothing is opened, and an
// open whose work files could not all be written says so once.
TEST_F(OpeningTest, WorkFilesThatCannotBeWrittenAreReported) {
    const QString a = jpeg("a.jpg"), b = jpeg("b.jpg"), c = jpeg("c.jpg");
    const QString work = ui.settings.WorkFolder;
    ui.settings.WorkFolder = write("not-a-folder", "x") + "/";
    EXPECT_FALSE(OpenImageFile(doc, ui, a, a));
    EXPECT_FALSE(OpenImageFiles(doc, ui, {a, b}));
    EXPECT_EQ(ui.errors, QStringList(2, WorkFolderUnusableMessage(ui.settings.WorkFolder)));
    EXPECT_TRUE(doc.ElementCaption.isEmpty());
    EXPECT_EQ(usedLayers(), 0);

    // A layer's page cache cannot be written: the layers open, and the user hears of it once.
    ui.settings.WorkFolder = work;
    ui.errors.clear();
    ASSERT_TRUE(QDir(work).mkdir("Hs1.bmp"));
    EXPECT_TRUE(OpenImageFiles(doc, ui, {a, b, c}));
    EXPECT_EQ(usedLayers(), 2);
    EXPECT_EQ(ui.errors, QStringList{WorkFilesNotWrittenMessage(work)});
}

TEST_F(OpeningTest, DroppedFiles) {
    const QString a = bmp("a.bmp");
    ASSERT_TRUE(OpenDroppedFiles(doc, ui, {a}));
    EXPECT_EQ(doc.CurrentFileName, a);
    EXPECT_FALSE(OpenDroppedFiles(doc, ui, {}));
    ASSERT_TRUE(OpenDroppedFiles(doc, ui, {bmp("b.bmp"), bmp("c.bmp")}));
    EXPECT_EQ(doc.CurrentFileName, files.filePath("b.bmp"));
    EXPECT_EQ(usedLayers(), 2);
}

// ---------------------------------------------------------------------------------------
// Putting down and picking up

TEST_F(OpeningTest, PutDownTakesTheLowestFreeSlotAndGoesOnTop) {
    for (int n : {1, 3}) {
        doc.Layers[n].Existence = 1;
        doc.Layers[n].ImgPosition = n == 1 ? 1 : 2;
    }
    ASSERT_TRUE(OpenImageFile(doc, ui, png("a.png")));
    TUndoEntry step{5, QStringLiteral("明るさ"), TCornerMap{1, 0, 3, 2}};
    doc.Layers[0].Undo.Entries[2] = step;
    doc.Layers[0].Undo.Position = 2;
    doc.Layers[0].WzPrint = 4;
    WriteBmp24File(inWork("Wz0.bmp"), SolidPicture(5, 4, Qt::red)); // as the view's rendering leaves it
    EXPECT_EQ(PutDownWorkingElement(doc, ui), 2);
    const TLayer& layer = doc.Layers[2];
    EXPECT_EQ(layer.ImgPosition, 3);
    EXPECT_EQ(layer.HsPng, 1);
    EXPECT_EQ(layer.WzPrint, 4);
    EXPECT_EQ(layer.Undo.Entries[2].FileNo, 5);
    EXPECT_EQ(layer.Undo.Entries[2].Caption, "明るさ");
    EXPECT_EQ(layer.Undo.Position, 2);
    EXPECT_EQ(doc.Layers[0].Undo.Entries[2].FileNo, 0);
    EXPECT_EQ(doc.Layers[0].Undo.Position, -1);
    EXPECT_EQ(doc.Layers[0].HsPng, 0);
    EXPECT_TRUE(exists("Img2.png"));
    EXPECT_TRUE(exists("Wz2.bmp"));
    EXPECT_FALSE(exists("Wz0.bmp"));
    EXPECT_TRUE(ui.calls.contains("SetUndoMenusEnabled 0"));
}

TEST_F(OpeningTest, PutDownOfAChangedJpegSavedAgainKeepsBothFiles) {
    ASSERT_TRUE(OpenImageFile(doc, ui, jpeg("a.jpg", 40, 30)));
    doc.Layers[0].CgType = fkJpegChangedSaved;
    doc.ImageModified = 1;
    doc.WorkingImage.Bmp.SetSize(40, 30);
    EXPECT_EQ(PutDownWorkingElement(doc, ui), 1);
    EXPECT_TRUE(exists("Img1.bmp"));
    EXPECT_TRUE(exists("Img1.jpg"));
    EXPECT_FALSE(exists("Img0.jpg"));
    EXPECT_EQ(doc.Layers[1].CgType, fkJpegChangedSaved);
    EXPECT_EQ(doc.Layers[0].CgType, fkBitmap);
}

TEST_F(OpeningTest, PutDownWithoutAWorkingElementDoesNothing) {
    EXPECT_EQ(PutDownWorkingElement(doc, ui), -1);
    EXPECT_EQ(usedLayers(), 0);
}

TEST_F(OpeningTest, PickUpSwapsTheElementsAndTheirFiles) {
    const QString a = png("a.png"), b = jpeg("b.jpg", 80, 60);
    ASSERT_TRUE(OpenImageFile(doc, ui, a));
    ASSERT_TRUE(OpenImageFile(doc, ui, b, b));
    doc.Layers[1].Undo.Entries[1] = TUndoEntry{7, QStringLiteral("反転"), TCornerMap{}};
    doc.Layers[1].Undo.Position = 1;
    EXPECT_EQ(doc.Layers[0].EditDataMember, -1) << "an opened file is no edit-data member";
    // As after a load: each element knows where the edit-data file keeps its picture.
    doc.Layers[0].EditDataMember = 5;
    doc.Layers[1].EditDataMember = 6;
    ui.calls.clear();

    ASSERT_TRUE(SelectLayer(doc, ui, 1));
    EXPECT_EQ(doc.Layers[0].EditDataMember, 6);
    EXPECT_EQ(doc.Layers[2].EditDataMember, 5);
    // b went down into slot 2, a came up with its fields and files.
    EXPECT_EQ(doc.Layers[1].Existence, 0);
    EXPECT_EQ(doc.Layers[1].ImgPosition, 0);
    EXPECT_EQ(doc.Layers[2].Existence, 1);
    EXPECT_EQ(doc.Layers[2].ImgPosition, 1);
    EXPECT_EQ(doc.Layers[2].FileName, b);
    EXPECT_EQ(doc.Layers[2].CgType, fkJpeg);
    EXPECT_TRUE(exists("Img2.jpg"));
    EXPECT_FALSE(exists("Img0.jpg"));
    EXPECT_TRUE(exists("Img0.png"));
    EXPECT_FALSE(exists("Img1.png"));
    const TLayer& w = doc.Layers[0];
    EXPECT_EQ(w.FileName, a);
    EXPECT_EQ(w.HsPng, 1);
    EXPECT_EQ(w.Undo.Entries[1].FileNo, 7);
    EXPECT_EQ(w.Undo.Position, 1);
    EXPECT_EQ(doc.ElementCaption, "CGレイヤー");
    EXPECT_EQ(doc.CurrentFileName, a);
    EXPECT_EQ(ui.image1, QRect(13, 11, 50, 40));
    EXPECT_EQ(doc.PickingUp, 0);
    EXPECT_EQ(doc.ReopenInPlace, 0);
    EXPECT_TRUE(ui.calls.contains("ShowUndoMenuItem 1 反転 1"));
    EXPECT_TRUE(ui.calls.contains("Threshold 1"));
    EXPECT_EQ(GetLayerCount(doc), 2);
}

TEST_F(OpeningTest, APickUpWhoseSourceIsBrokenLeavesBothElements) {
    const QString a = jpeg("a.jpg"), b = bmp("b.bmp");
    ASSERT_TRUE(OpenImageFile(doc, ui, a));
    ASSERT_TRUE(OpenImageFile(doc, ui, b, b));
    QFile broken(inWork("Img1.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(200, 'x'));
    broken.close();
    const QRect view = ui.image1;

    EXPECT_FALSE(SelectLayer(doc, ui, 1));
    EXPECT_EQ(ui.errors, QStringList{"Img1.jpgは開けません。"});
    EXPECT_EQ(doc.Layers[1].Existence, 1);
    EXPECT_EQ(doc.Layers[1].ImgPosition, 1);
    EXPECT_EQ(doc.Layers[2].Existence, 0);
    EXPECT_EQ(doc.Layers[0].FileName, b);
    EXPECT_EQ(doc.ElementCaption, b);
    EXPECT_EQ(doc.CurrentFileName, b);
    EXPECT_EQ(ui.image1, view);
    EXPECT_EQ(doc.PickingUp, 0);
    EXPECT_EQ(doc.ReopenInPlace, 0);
    EXPECT_TRUE(exists("Img0.bmp"));
}

TEST_F(OpeningTest, APickUpWithEverySlotInUseIsRefused) {
    ASSERT_TRUE(OpenImageFile(doc, ui, bmp("w.bmp")));
    for (int n = 1; n <= LastLayer; ++n) {
        doc.Layers[n].Existence = 1;
        doc.Layers[n].ImgPosition = n;
    }
    EXPECT_FALSE(SelectLayer(doc, ui, 5));
    EXPECT_EQ(ui.errors, QStringList{"レイヤー数が上限です。"});
    EXPECT_EQ(doc.Layers[5].Existence, 1);
    EXPECT_EQ(doc.Layers[0].FileName, files.filePath("w.bmp"));
}

TEST_F(OpeningTest, PickingUpAFigureTakesItsAttributes) {
    ASSERT_TRUE(OpenImageFile(doc, ui, bmp("w.bmp")));
    TLayer& figure = doc.Layers[1];
    figure.Existence = 1;
    figure.ImgPosition = 1;
    figure.LayerType = lkFigure;
    figure.ImgX = 100, figure.ImgY = 120, figure.ImgW = 30, figure.ImgH = 20;
    figure.Figure.BoxType = 2;
    ASSERT_TRUE(SelectLayer(doc, ui, 1));
    EXPECT_EQ(doc.Layers[0].LayerType, lkFigure);
    EXPECT_EQ(doc.Layers[0].Figure.BoxType, 2);
    EXPECT_EQ(doc.Layers[1].Figure.BoxType, 0);
    EXPECT_EQ(doc.ElementCaption, "図形レイヤー");
    EXPECT_EQ(ui.image1, QRect(100, 120, 30, 20));
    EXPECT_FALSE(exists("Img1.bmp")); // the stand-in picture is gone again
    EXPECT_EQ(doc.Layers[2].Existence, 1); // the image went down
}

// A layer picked up comes to the front: the page is changed unless nothing lay above it
// (the topmost layer of a page without a working element).
TEST_F(OpeningTest, APickUpChangesThePageWhenItChangesTheOrder) {
    const struct {
        const char* what;
        bool working;
        int picked;
        bool changed;
    } cases[] = {
        {"the lower layer, no working element", false, 1, true},
        {"the topmost layer, no working element", false, 2, false},
        {"the topmost layer under the working element", true, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 1; n <= LastLayer; ++n)
            doc.Layers[n].Existence = 0;
        doc.ElementCaption.clear();
        doc.Layers[0].LayerType = lkImage;
        if (c.working)
            ASSERT_TRUE(OpenImageFile(doc, ui, bmp("w.bmp")));
        for (int n : {1, 2}) {
            TLayer& figure = doc.Layers[n];
            figure.Existence = 1;
            figure.ImgPosition = n;
            figure.LayerType = lkFigure;
            figure.ImgX = 10 * n, figure.ImgY = 10 * n, figure.ImgW = 30, figure.ImgH = 20;
        }
        doc.PageChanged = false;
        ASSERT_TRUE(SelectLayer(doc, ui, c.picked));
        EXPECT_EQ(doc.PageChanged, c.changed);
    }
}

TEST_F(OpeningTest, PickingUpATextLoadsTheBoxAndRefreshesItAfterTheRecomposition) {
    ASSERT_TRUE(OpenImageFile(doc, ui, bmp("w.bmp")));
    ui.settings.ViewScale = 0.5L;
    TLayer& text = doc.Layers[1];
    text.Existence = 1;
    text.ImgPosition = 1;
    text.LayerType = lkText;
    text.ImgX = 40, text.ImgY = 50, text.ImgW = 60, text.ImgH = 20;
    text.Text.TextLines = {QStringLiteral("一行目"), QStringLiteral("二行目")};
    text.Text.Font.Height = -20;
    ui.calls.clear();
    ASSERT_TRUE(SelectLayer(doc, ui, 1));
    EXPECT_EQ(doc.Layers[0].LayerType, lkText);
    EXPECT_EQ(doc.ElementCaption, "文字レイヤー");
    EXPECT_EQ(ui.image1, QRect(40, 50, 60, 20));
    EXPECT_FALSE(exists("Img1.bmp")); // the stand-in picture is gone again
    const qsizetype load = ui.calls.indexOf("LoadRichEdit 一行目|二行目 -10");
    const qsizetype refresh = ui.calls.indexOf("RefreshTextBoxAfterRecompose");
    const qsizetype recompose = ui.calls.indexOf("RecomposePage");
    EXPECT_GE(load, 0) << ui.calls.join(", ").toStdString();
    EXPECT_GT(refresh, load);
    EXPECT_LT(refresh, recompose);
}

TEST_F(OpeningTest, ReusablePixelsAroundThePickedLayer) {
    auto place = [&](int n, int x, int position, TLayerKind kind = lkImage) {
        TLayer& l = doc.Layers[n];
        l.Existence = 1;
        l.ImgX = x, l.ImgY = 0, l.ImgW = 50, l.ImgH = 50;
        l.ImgPosition = position;
        l.LayerType = kind;
    };
    place(1, 0, 1);
    place(2, 100, 2);
    place(3, 200, 3);
    FlagReusableLayers(doc.Layers, 1);
    EXPECT_EQ(doc.Layers[1].ReusePixels, 0);
    EXPECT_EQ(doc.Layers[2].ReusePixels, 1);
    EXPECT_EQ(doc.Layers[3].ReusePixels, 0); // the topmost: the element just put down

    for (int n = 1; n <= 3; ++n)
        doc.Layers[n].ReusePixels = 0;
    place(4, 50, 4);    // touches layer 1 at x = 50: not clear
    place(5, 110, 5, lkFigure); // overlaps layer 2 from above
    place(6, 400, 6);
    FlagReusableLayers(doc.Layers, 1);
    EXPECT_EQ(doc.Layers[4].ReusePixels, 0);
    EXPECT_EQ(doc.Layers[2].ReusePixels, 0);
    EXPECT_EQ(doc.Layers[3].ReusePixels, 1);
    EXPECT_EQ(doc.Layers[6].ReusePixels, 0);
}

TEST_F(OpeningTest, LayerSourceAtAReducedSize) {
    const QString path = bmp("big.bmp", 1000, 750);
    ASSERT_TRUE(OpenImageFiles(doc, ui, {bmp("w.bmp"), path}));
    QImage bitmap;
    QSize source;
    auto report = [&](const QString& m) { ui.errors << m; };
    LoadLayerSource(doc, ui.settings.WorkFolder, true, bitmap, 1, -4, 0, source, report);
    EXPECT_EQ(source, QSize(1000, 750));
    EXPECT_EQ(bitmap.size(), QSize(250, 187));
    EXPECT_EQ(bitmap.pixelColor(100, 100), QColor(Qt::red));
    LoadLayerSource(doc, ui.settings.WorkFolder, true, bitmap, 0, -1, 0, source, report);
    EXPECT_EQ(bitmap.size(), QSize(200, 100));
    // At its full size the source is the picture itself, not a second copy of it.
    EXPECT_EQ(bitmap.constBits(), doc.WorkingImage.Bmp.View().constBits());

    // At preview scale: 397 x 300 page pixels on a 110 x 137 preview of an A4 page.
    CacheLayerPreview(doc, ui.settings.WorkFolder, true, 1, 397, 300, QSize(110, 137), QSize(794, 1123), report);
    EXPECT_EQ(doc.PreviewBitmap[1].size(), QSize(55, 36));
    EXPECT_EQ(doc.PreviewBitmap[1].pixelColor(27, 18), QColor(Qt::red));
    EXPECT_EQ(doc.Layers[1].PreviewValid, 1);
    doc.Layers[1].PreviewValid = 0;
    CacheLayerPreview(doc, ui.settings.WorkFolder, true, 1, 397, 300, QSize(110, 137), QSize(0, 0), report);
    EXPECT_TRUE(doc.PreviewBitmap[1].isNull());
    EXPECT_EQ(doc.Layers[1].PreviewValid, 1);

    QFile::remove(inWork("Img1.bmp"));
    EXPECT_THROW(LoadLayerSource(doc, ui.settings.WorkFolder, true, bitmap, 1, 10, 10, source, report), Exception);
    EXPECT_EQ(ui.errors, QStringList{"Img1.bmpは開けません。"});
}

TEST(WorkFiles, NamesAndCaseInsensitiveLookup) {
    TLayer layer;
    EXPECT_EQ(ReopenSourceFileName("/w/", 7, layer), "/w/Img7.bmp");
    layer.HsGif = 1;
    EXPECT_EQ(ReopenSourceFileName("/w/", 7, layer), "/w/Img7.gif");
    layer.CgType = fkJpeg;
    EXPECT_EQ(ReopenSourceFileName("/w/", 0, layer), "/w/Img0.jpg");
    EXPECT_EQ(LayerCacheFileName("/w/", 3), "/w/Hs3.bmp");
    EXPECT_EQ(ThumbnailFileName("/w/", 3), "/w/Wz3.bmp");
    EXPECT_EQ(PlacedBitmapFileName("/w/", 3), "/w/3.bmp");

    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir.filePath("IMG3.BMP"), {}));
    EXPECT_EQ(FindFileIgnoringCase(dir.path(), "Img3.bmp"), dir.filePath("IMG3.BMP"));
    EXPECT_TRUE(FindFileIgnoringCase(dir.path(), "Img4.bmp").isEmpty());
}

} // namespace
