// Opening several pictures, loading an edit-data file and switching reduced mode read and
// draw their pictures ahead on worker threads. Whatever the number of workers, every
// work file, the page picture and every message and caption must come out as they do
// with none: the same commands run once without workers and once with several, and
// everything they leave is compared byte for byte.
#include "document/opening.h"
#include "document/reducedmode.h"
#include "document/workfiles.h"
#include "editdata/editdataload.h"
#include "editdata/editdatasave.h"
#include "editdataui_fake.h"
#include "imaging/prefetch.h"
#include "platform/bmpcodec.h"
#include "platform/jpegimage.h"
#include "platform/pngimage.h"
#include "testapp.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A photo-like picture: gradients, waves and noise, so that every decoder scale and
// resampling path gives pixels of its own.
QImage NoisyPicture(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_BGR888);
    std::uint32_t state = 2654435761u * std::uint32_t(seed + 1);
    for (int y = 0; y < h; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 27);
            line[3 * x + 0] = uchar((x * 255 / w + noise + seed * 40) & 255);
            line[3 * x + 1] = uchar((y * 255 / h + noise) & 255);
            line[3 * x + 2] = uchar(128 + 100 * std::sin((x + 2 * y + seed * 70) / 37.0));
        }
    }
    return image;
}

struct TRunRecord {
    QMap<QString, QByteArray> Files; // "<step>/<file>": every file of the work folder after each step
    QMap<QString, QByteArray> Pages; // the page picture after each step
    QStringList Said;                // errors, captions and the window's other calls, in order

    void Take(const QString& step, const QString& workFolder, const QImage& page, FakeElementUi& ui) {
        QDirIterator it(workFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            Files.insert(step + "/" + QDir(workFolder).relativeFilePath(path), ReadFile(path));
        }
        Pages.insert(step, QByteArray(reinterpret_cast<const char*>(page.constBits()), page.sizeInBytes()));
        Said << step << ui.errors << ui.captions << ui.calls;
        ui.errors.clear();
        ui.captions.clear();
        ui.calls.clear();
    }
};

class ThreadCountTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication<QGuiApplication>(); }

    QTemporaryDir appData, program, files;
    QStringList photos, broken;
    QString kwd;

    void SetUp() override {
        qputenv("APPDATA", QFile::encodeName(appData.path()));
        ASSERT_TRUE(SetUpAppFolders(AppFolders(), program.filePath("TovrenKW")).isEmpty());
        AppOptions() = TAppOptions();
        // A JPEG reduced by the decoder at a quarter and one at a half, a PNG and a GIF
        // drawn over the page, a bitmap, and a JPEG small enough to go at full size.
        photos = {write("w.jpg", EncodeJpeg(NoisyPicture(900, 700, 0), 90)),
                  write("big.jpg", EncodeJpeg(NoisyPicture(3300, 2500, 1), 85)),
                  write("half.jpg", EncodeJpeg(NoisyPicture(1700, 1300, 2), 90)),
                  write("p.png", encoded<TPNGObject>(NoisyPicture(500, 400, 3))),
                  write("b.bmp", bmpBytes(NoisyPicture(820, 610, 4))),
                  write("g.gif", ReadFile(FixturePath("pictures/transparent.gif"))),
                  write("small.jpg", EncodeJpeg(NoisyPicture(200, 150, 6), 90))};
        QByteArray cut = EncodeJpeg(NoisyPicture(1200, 900, 7), 90);
        cut.truncate(cut.size() / 2);
        broken = {photos[2], photos[1], write("cut.jpg", cut), photos[4]};
    }
    void TearDown() override {
        SetPrefetchThreads(0);
        AppFolders() = TAppFolders();
        AppOptions() = TAppOptions();
        qunsetenv("APPDATA");
    }

    QString write(const QString& name, const QByteArray& bytes) {
        WriteFile(files.filePath(name), bytes);
        return files.filePath(name);
    }
    template <class T> static QByteArray encoded(const QImage& image) {
        T picture;
        picture.Assign(image);
        return picture.SaveToStream();
    }
    static QByteArray bmpBytes(const QImage& image) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        WriteBmp24(buffer, image.width(), image.height(), [&image](std::int32_t y) { return image.constScanLine(y); });
        return buffer.data();
    }

    // The commands with the given number of workers, from an empty work folder.
    TRunRecord Run(int threads) {
        SetPrefetchThreads(threads);
        ClearWorkFolders();
        const QString work = AppFolders().WorkFolder;
        TDocument doc;
        FakeElementUi ui;
        FakeEditDataUi edit(doc, ui);
        ui.settings.WorkFolder = work;
        ui.settings.UndoFolder = AppFolders().UndoFolder;
        TRunRecord record;

        EXPECT_TRUE(OpenImageFiles(doc, ui, photos)) << ui.errors.join("|").toStdString();
        record.Take("open", work, ui.page, ui);
        // A picture that cannot be read stops the open at its turn; the first opens.
        EXPECT_TRUE(OpenImageFiles(doc, ui, broken));
        record.Take("open-broken", work, ui.page, ui);

        if (kwd.isEmpty()) {
            // One layer becomes a half-transparent figure, drawn over the pictures beneath
            // it when the file is loaded.
            for (int n = 1; n <= LastLayer; ++n)
                if (doc.Layers[n].Existence == 1 && doc.Layers[n].FileNameL == QStringLiteral("half.jpg")) {
                    doc.Layers[n].LayerType = lkFigure;
                    doc.Layers[n].Figure.BoxBrushTrans = 50;
                    break;
                }
            kwd = files.filePath("page.kwd");
            EXPECT_TRUE(SaveEditData(doc, ui, edit, kwd, 0.25f));
            ui.errors.clear();
            ui.captions.clear();
            ui.calls.clear();
        }
        EXPECT_TRUE(LoadEditData(doc, ui, edit, kwd));
        record.Take("load", work, ui.page, ui);

        for (const bool reducing : {true, false}) {
            ui.settings.ViewScale = reducing ? 0.5L : 1.0L;
            TRescaleContext context;
            context.WorkFolder = work;
            context.ViewScale = ui.settings.ViewScale;
            context.PagePixels = QSize(Trunc(794 * context.ViewScale), Trunc(1123 * context.ViewScale));
            context.Reducing = reducing;
            QImage page(context.PagePixels, QImage::Format_BGR888);
            page.fill(Qt::white);
            const std::vector<TRescaledLayer> layers = RescaleLayers(doc, page, context);
            EXPECT_TRUE(SaveRescaledLayers(layers, work));
            record.Take(reducing ? "reduced" : "restored", work, page, ui);
        }
        return record;
    }
};

TEST_F(ThreadCountTest, EveryByteIsTheSameWithAndWithoutWorkers) {
    const TRunRecord alone = Run(1);
    const TRunRecord several = Run(4);
    // The runs did what they were meant to: layers opened, the damaged file refused, the
    // file loaded and the layers drawn at both scales.
    ASSERT_TRUE(alone.Files.contains("open/Img6.jpg")) << QStringList(alone.Files.keys()).join(" ").toStdString();
    ASSERT_TRUE(alone.Files.contains("reduced/Hs1.bmp"));
    EXPECT_EQ(alone.Said.filter(QStringLiteral("cut.jpg")).size(), 1) << alone.Said.join('|').toStdString();

    EXPECT_EQ(several.Said, alone.Said);
    EXPECT_EQ(several.Files.keys(), alone.Files.keys());
    for (auto it = alone.Files.begin(); it != alone.Files.end(); ++it)
        EXPECT_TRUE(several.Files.value(it.key()) == it.value()) << it.key().toStdString();
    EXPECT_EQ(several.Pages.keys(), alone.Pages.keys());
    for (auto it = alone.Pages.begin(); it != alone.Pages.end(); ++it)
        EXPECT_TRUE(several.Pages.value(it.key()) == it.value()) << it.key().toStdString();
}

} // namespace
