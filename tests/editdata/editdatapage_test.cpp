// Saving and loading a page through the plain routines, with a window that records what
// it is asked: the kinds a save leaves, failures that must not cost the user's file,
// and damaged or hostile files that must leave the page cleared or as it was.
#include "document/deleteall.h"
#include "document/elementui_fake.h"
#include "document/opening.h"
#include "document/reducedmode.h"
#include "document/workfiles.h"
#include "editdata/editdatafile.h"
#include "hostilecompound.h"
#include "settings/layerlimits.h"
#include "editdata/editdataload.h"
#include "editdata/editdatasave.h"
#include "imaging/prefetch.h"
#include "platform/bmpcodec.h"
#include "platform/jpegimage.h"
#include "platform/messagetext.h"
#include "platform/pngimage.h"
#include "platform/textcodec.h"
#include "printing/paper.h"
#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"
#include "fullfilesystem.h"
#include "testapp.h"
#include "testfiles.h"
#include "testpictures.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <sys/stat.h>

namespace {

class FakeEditDataUi : public TEditDataUi {
public:
    FakeEditDataUi(TDocument& doc, FakeElementUi& ui) : doc_(doc), ui_(ui) {}
    QStringList papers = BuiltInPaperList();
    int selected = 0;
    QStringList applied;
    std::optional<std::int32_t> unit;
    int clears = 0;
    std::function<void()> afterClear; // runs once the page is cleared
    bool vertical = false;

    void ProcessEvents() override {}
    void ClearDocument() override {
        ++clears;
        TDeleteAllSettings settings;
        settings.Folders = &AppFolders();
        DeleteAll(doc_, ui_, settings);
        if (afterClear)
            afterClear();
    }
    void EnableMainControls(bool) override {}
    void BringMainWindowToFront() override {}
    void FitPreviewToWindow() override {}
    TPageRenderInput PageRenderInput() const override {
        TPageRenderInput input;
        input.WorkFolder = AppFolders().WorkFolder;
        input.ViewScale = ui_.settings.ViewScale;
        input.PagePixels = QSize(Trunc(794 * input.ViewScale), Trunc(1123 * input.ViewScale));
        input.WithWorkingElement = true;
        input.WorkingBounds = ui_.image1;
        return input;
    }
    QString SelectedPaperEntry() const override { return papers.value(selected); }
    bool SelectPaperEntry(const QString& entry) override {
        const qsizetype i = papers.indexOf(entry);
        if (i < 0)
            return false;
        selected = int(i);
        return true;
    }
    bool InsertPaperEntry(const QString& entry) override {
        if (papers.size() >= MaxPaperEntries)
            return false;
        papers.insert(papers.size() - 1, entry);
        return SelectPaperEntry(entry);
    }
    void ApplyPaperSize() override { applied << SelectedPaperEntry(); }
    void BuildPageBackground() override { ui_.page.fill(Qt::white); }
    void ApplyPrintUnit(std::int32_t cgScale) override {
        unit = cgScale;
        AppOptions().CgScale = cgScale;
    }
    void SwitchTextToVertical() override { vertical = true; }

private:
    TDocument& doc_;
    FakeElementUi& ui_;
};

QByteArray BmpBytes(const QImage& image) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    WriteBmp24(buffer, bgr.width(), bgr.height(),
               [&bgr](std::int32_t y) { return bgr.constScanLine(y); });
    return buffer.data();
}

// Every file below the folder, by its path relative to it.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

class EditDataPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication<QGuiApplication>(); }

    QTemporaryDir appData, program, files;
    TDocument doc;
    FakeElementUi ui;
    FakeEditDataUi edit{doc, ui};
    QString work;

    void SetUp() override {
        qputenv("APPDATA", QFile::encodeName(appData.path()));
        ASSERT_TRUE(SetUpAppFolders(AppFolders(), program.filePath("TovrenKW")).isEmpty());
        ClearWorkFolders();
        work = AppFolders().WorkFolder;
        ui.settings.WorkFolder = work;
        ui.settings.UndoFolder = AppFolders().UndoFolder;
        AppOptions() = TAppOptions();
    }
    void TearDown() override {
        AppFolders() = TAppFolders();
        AppOptions() = TAppOptions();
        qunsetenv("APPDATA");
    }

    QString file(const QString& name) const { return files.filePath(name); }
    QString jpeg(const QString& name, int w, int h) {
        WriteFile(file(name), EncodeJpeg(SolidPicture(w, h, Qt::red), 90));
        return file(name);
    }
    QString bmp(const QString& name, int w, int h) {
        WriteBmp24File(file(name), SolidPicture(w, h, Qt::blue));
        return file(name);
    }

    // An edit-data file from a layer table, members given as their files' bytes, and
    // members given as the bytes they hold.
    QString kwd(const QString& name, const QByteArray& table,
                const QMap<QString, QByteArray>& members = {},
                const QMap<QString, QByteArray>& raw = {}) {
        QFile::remove(file(name));
        TStgManager out;
        EXPECT_TRUE(out.OpenRoot(file(name)));
        auto write = [&out](const QString& member, const QByteArray& bytes) {
            EXPECT_TRUE(out.OpenStream(member));
            EXPECT_EQ(out.CurrentStream->Write(bytes.constData(), std::int32_t(bytes.size())),
                      bytes.size());
        };
        if (!table.isNull())
            write(LayerTableMember, TPackedStream::Pack(LayerTableMember, table));
        for (auto it = members.begin(); it != members.end(); ++it)
            write(it.key(), TPackedStream::Pack(it.key(), it.value()));
        for (auto it = raw.begin(); it != raw.end(); ++it)
            write(it.key(), it.value());
        EXPECT_TRUE(out.CloseRoot());
        return file(name);
    }

    bool save(const QString& target) { return SaveEditData(doc, ui, edit, target, 0.25f); }
    bool load(const QString& name) { return LoadEditData(doc, ui, edit, name); }

    TEditDataTable tableOf(const QString& path) {
        TEditDataFile in;
        EXPECT_TRUE(in.OpenForReading(path));
        return ReadLayerTable(in.ReadMember(LayerTableMember, MaxLayerTableBytes));
    }
    QStringList membersOf(const QString& path) {
        TStgManager m;
        EXPECT_TRUE(m.OpenRootReadOnly(path));
        QStringList names;
        for (int i = 0; i < m.Root->StreamCount(); ++i)
            names << m.Root->Streams(i)->Name;
        names.sort();
        return names;
    }
};

TEST_F(EditDataPageTest, RecompressQuality) {
    const std::pair<int, int> cases[] = {{999, 100}, {1000, 96}, {1599, 96}, {1600, 90}, {2199, 90},
                                         {2200, 82}, {2800, 72}, {3399, 72}, {3400, 62}, {3999, 62},
                                         {4000, 50}, {4599, 50}, {4600, 30}, {20000, 30}};
    for (const auto& [side, quality] : cases)
        EXPECT_EQ(RecompressQuality(side), quality) << side;
}

// A changed JPEG turns from 2 into 3 only when this save wrote its JPEG; one whose
// encoding failed, or that went as a bitmap, stays 2, so no later save trusts a stale
// Img<n>.jpg.
TEST_F(EditDataPageTest, KindsAfterASave) {
    for (const int recompress : {1, 0}) {
        SCOPED_TRACE(recompress);
        AppOptions().CgRecompress = recompress;
        ASSERT_TRUE(OpenImageFiles(doc, ui,
                                   {jpeg("w.jpg", 64, 48), bmp("a.bmp", 40, 30),
                                    bmp("b.bmp", 40, 30), bmp("c.bmp", 40, 30)}));
        // Layer 1 (c.bmp) changed, from a 1000 x 800 JPEG; layer 2 saved before, with both files;
        // layer 3 changed but its bitmap unreadable.
        doc.Layers[1].CgType = fkJpegChanged;
        doc.Layers[1].OrigWidth = 1000;
        doc.Layers[1].OrigHeight = 800;
        doc.Layers[2].CgType = fkJpegChangedSaved;
        const QByteArray savedJpeg = EncodeJpeg(SolidPicture(40, 30, Qt::green), 70);
        WriteFile(SourceFileName(work, 2, TSourceExt::Jpg), savedJpeg);
        doc.Layers[3].CgType = fkJpegChanged;
        WriteFile(SourceFileName(work, 3, TSourceExt::Bmp), "not a picture");

        const QString target = file(QStringLiteral("kinds%1.kwd").arg(recompress));
        ASSERT_TRUE(save(target)) << ui.errors.join('|').toStdString();
        const TEditDataTable stored = tableOf(target);
        if (recompress == 1) {
            EXPECT_EQ(doc.Layers[1].CgType, fkJpegChangedSaved);
            EXPECT_EQ(stored.Elements[1].CgType, fkJpeg);
            EXPECT_EQ(ReadFile(SourceFileName(work, 1, TSourceExt::Jpg)),
                      EncodeJpeg(ReadBmpFile(SourceFileName(work, 1, TSourceExt::Bmp)), 96));
            EXPECT_EQ(stored.Elements[2].CgType, fkJpeg);
            EXPECT_EQ(membersOf(target), QStringList({"Img0.jpg", "Img1.jpg", "Img2.jpg",
                                                      "Img3.bmp", "Sample.bmp", "Save.ini"}));
        } else {
            EXPECT_EQ(doc.Layers[1].CgType, fkJpegChanged);
            EXPECT_EQ(stored.Elements[1].CgType, fkBitmap);
            EXPECT_EQ(stored.Elements[2].CgType, fkBitmap);
            EXPECT_EQ(membersOf(target), QStringList({"Img0.jpg", "Img1.bmp", "Img2.bmp",
                                                      "Img3.bmp", "Sample.bmp", "Save.ini"}));
        }
        EXPECT_EQ(doc.Layers[2].CgType, fkJpegChangedSaved);
        EXPECT_EQ(doc.Layers[3].CgType, fkJpegChanged);
        EXPECT_EQ(stored.Elements[3].CgType, fkBitmap);
        EXPECT_EQ(doc.Layers[0].CgType, fkJpeg);
        EXPECT_EQ(doc.EditDataFileName, target);
        EXPECT_EQ(doc.EditDataVersion, 3);
        // Each image is now that file's member under its own number.
        for (int n = 0; n <= 3; ++n)
            EXPECT_EQ(doc.Layers[n].EditDataMember, n) << n;
        for (const char* left : {"Save.dat", "Save.ini", "Sample.bmp"})
            EXPECT_FALSE(QFile::exists(work + left)) << left;
        edit.ClearDocument();
    }
}

TEST_F(EditDataPageTest, CaptionCountsEveryMemberAndLayer) {
    // Two image layers and a text as the working element.
    ASSERT_TRUE(OpenImageFiles(doc, ui,
                               {bmp("a.bmp", 20, 20), bmp("b.bmp", 20, 20), bmp("c.bmp", 20, 20)}));
    doc.Layers[0].LayerType = lkText;
    doc.ElementCaption = QStringLiteral("文字レイヤー");
    ASSERT_TRUE(save(file("count.kwd")));
    QStringList progress;
    for (const QString& c : ui.captions)
        if (c.startsWith(QStringLiteral("データ保存中(")))
            progress << c;
    EXPECT_EQ(progress, QStringList({"データ保存中(1/5)", "データ保存中(2/5)", "データ保存中(3/5)",
                                     "データ保存中(4/5)", "データ保存中(5/5)"}));
    EXPECT_EQ(membersOf(file("count.kwd")),
              QStringList({"Img1.bmp", "Img2.bmp", "Sample.bmp", "Save.ini", "Text0.txt"}));
    EXPECT_EQ(ui.windowCaption, QStringLiteral("Tovren Layzel"))
        << "the caption before the save is back";

    // A load counts the layers it draws.
    ui.captions.clear();
    ASSERT_TRUE(load(file("count.kwd"))) << ui.errors.join('|').toStdString();
    QStringList reading;
    for (const QString& c : ui.captions)
        if (c.startsWith(QStringLiteral("データの読み込み中")))
            reading << c;
    EXPECT_EQ(reading, QStringList({"データの読み込み中・・", "データの読み込み中・・(1/2)",
                                    "データの読み込み中・・(2/2)"}));
}

// A Save.dat left by an earlier failure never lends its streams to the next save, and a
// save that fails leaves the old file, the kinds and the work folder as they were.
TEST_F(EditDataPageTest, LeftoversAndFailuresCostNothing) {
    ASSERT_TRUE(OpenImageFiles(doc, ui, {jpeg("w.jpg", 30, 30), bmp("a.bmp", 30, 30)}));
    {
        TEditDataFile stale;
        ASSERT_TRUE(stale.Create(EditDataWorkFileName(work)));
        stale.WriteMember("Img77.bmp", QByteArray(5000, 's'));
        ASSERT_TRUE(stale.Close());
    }
    const QString target = file("page.kwd");
    ASSERT_TRUE(save(target));
    EXPECT_EQ(membersOf(target), QStringList({"Img0.jpg", "Img1.bmp", "Sample.bmp", "Save.ini"}));
    const QByteArray before = ReadFile(target);

    doc.Layers[1].CgType = fkJpegChanged;
    doc.Layers[1].OrigWidth = 30;
    QFile::remove(SourceFileName(work, 1, TSourceExt::Bmp));
    doc.EditDataFileName = QStringLiteral("elsewhere.kwd");
    EXPECT_FALSE(save(target));
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].contains(QStringLiteral("Img1.bmp"))) << ui.errors[0].toStdString();
    EXPECT_EQ(ReadFile(target), before);
    EXPECT_EQ(doc.Layers[1].CgType, fkJpegChanged);
    EXPECT_EQ(doc.EditDataFileName, QStringLiteral("elsewhere.kwd"));
    for (const char* left : {"Save.dat", "Save.ini", "Sample.bmp"})
        EXPECT_FALSE(QFile::exists(work + left)) << left;
    EXPECT_EQ(ui.busyDepth, 0);

    // A target that cannot be written: one error, nothing else changes.
    QFile::copy(file("a.bmp"), SourceFileName(work, 1, TSourceExt::Bmp));
    ui.errors.clear();
    EXPECT_FALSE(save(file("no/such/folder/page.kwd")));
    EXPECT_EQ(ui.errors.size(), 1);
    EXPECT_EQ(doc.Layers[1].CgType, fkJpegChanged);
}

// A save that cannot write says why in the program's own words: a target that holds no
// regular file is refused before any work and stays as it was; a full disk is named as
// the cause; and a compound file that cannot be written tells its cause too.
TEST_F(EditDataPageTest, ASaveThatCannotWriteSaysWhyInJapanese) {
    const QString notSaved = QStringLiteral("編集データを保存できませんでした。\r");
    ASSERT_TRUE(OpenImageFiles(doc, ui, {bmp("a.bmp", 30, 30)}));
    const QString fifo = file("page.kwd");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    EXPECT_FALSE(save(fifo));
    EXPECT_EQ(ui.errors, QStringList{notSaved + fifo +
                                     QStringLiteral(" に書き込めません。\r名前付きパイプ(FIFO)で、通常のファイルではありません。")});
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(doc.EditDataFileName, QString());

    // A page made read-only (by its mode, even for root), or a link to one, is kept.
    const QString readOnly = file("album.kwd");
    WriteFile(readOnly, "old page");
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    ASSERT_TRUE(QFile::link(readOnly, file("link.kwd")));
    for (const QString& target : {readOnly, file("link.kwd")}) {
        ui.errors.clear();
        EXPECT_FALSE(save(target));
        EXPECT_EQ(ui.errors, QStringList{notSaved + target + QStringLiteral(" に書き込めません。\rアクセス権がありません。")});
        EXPECT_EQ(ReadFile(readOnly), QByteArray("old page"));
        EXPECT_EQ(QDir(files.path()).entryList({"album.kwd*"}, QDir::Files | QDir::Hidden), QStringList{"album.kwd"});
        EXPECT_EQ(doc.EditDataFileName, QString());
    }
    ui.errors.clear();

    // The work folder's disk full (a disk of its own as root, a bound on file sizes
    // elsewhere), with a compound file open there that has yet to be written.
    TFullDisk full(files.path());
    TEditDataFile compound;
    ASSERT_TRUE(compound.Create(full.FilePath("Save2.dat")));
    compound.WriteMember("Img1.jpg", QByteArray(300000, 'x'));
    work = full.FilePath("Temp") + "/";
    ASSERT_TRUE(QDir().mkpath(work));
    AppFolders().WorkFolder = ui.settings.WorkFolder = work;
    full.Fill(100000);
    ui.errors.clear();
    EXPECT_FALSE(save(file("full.kwd")));
    EXPECT_EQ(ui.errors, QStringList{notSaved + PageSampleFileName(work) + QStringLiteral(" を保存できません。\r") + full.Cause()});
    EXPECT_FALSE(QFile::exists(file("full.kwd")));
    int failure = 0;
    EXPECT_FALSE(compound.Close(&failure));
    EXPECT_EQ(failure, ENOSPC);
}

// Small files that ask for far more than a load can write: layers at the largest size,
// members that declare more than the disk holds or than any page can need. They are
// refused before the page is touched; and a picture the load cannot write ends it.
TEST_F(EditDataPageTest, WhatALoadWritesIsBoundedBeforeThePageGoes) {
    const QByteArray tiny = BmpBytes(SolidPicture(24, 16, Qt::blue));
    QByteArray texts = "[Main]\r\nLayerType0000=2\r\n";
    QMap<QString, QByteArray> textMembers;
    for (int n = 1; n <= 20; ++n) {
        const QByteArray k = QByteArray::number(n).rightJustified(4, '0');
        texts += "Existence" + k + "=1\r\nLayerType" + k + "=1\r\nImgPosition" + k + "=" + QByteArray::number(n) +
                 "\r\nImgW" + k + "=7560\r\nImgH" + k + "=7560\r\n";
        textMembers["Text" + QString::number(n) + ".txt"] = "x";
    }
    TEditDataFile big;
    ASSERT_TRUE(big.OpenForReading(kwd("texts.kwd", texts, textMembers)));
    const TLoadWrites textWrites = LoadWrites(big, ReadLayerTable(big.ReadMember(LayerTableMember, MaxLayerTableBytes)), 1);
    const std::int64_t picture = 54 + std::int64_t(7560 * 3) * 7560;
    EXPECT_EQ(textWrites.Pictures, 20 * 2 * picture); // Hs<n>.bmp and Img<n>.bmp
    const std::int64_t disk = std::int64_t(1) << 40;
    EXPECT_FALSE(LoadFitsWorkFolder(textWrites, TDiskRoom{10 * picture, disk}));
    EXPECT_TRUE(LoadFitsWorkFolder(textWrites, TDiskRoom{2 * (40 * picture + 20 * 2), disk}));
    big.Close();

    // Members declaring a gigabyte each from a few bytes: the header is all that is read.
    const auto declaring = [](std::uint32_t length) {
        QByteArray member(4, '\0');
        for (int i = 0; i < 4; ++i)
            member[i] = char(length >> (8 * i) & 0xFF);
        return member + QByteArray(64, 'z');
    };
    const auto bombTable = [](int count) {
        QByteArray t = "[Main]\r\nLayerType0000=2\r\n";
        for (int n = 1; n <= count; ++n) {
            const QByteArray k = QByteArray::number(n).rightJustified(4, '0');
            t += "Existence" + k + "=1\r\nImgPosition" + k + "=" + QByteArray::number(n) + "\r\nImgW" + k +
                 "=24\r\nImgH" + k + "=16\r\n";
        }
        return t;
    };
    QMap<QString, QByteArray> bombs;
    for (int n = 1; n <= LastLayer; ++n)
        bombs["Img" + QString::number(n) + ".bmp"] = declaring(0x7FFFFFFF);
    const QString bombFile = kwd("bombs.kwd", bombTable(LastLayer), {}, bombs);
    TEditDataFile bomb;
    ASSERT_TRUE(bomb.OpenForReading(bombFile));
    EXPECT_THROW(LoadWrites(bomb, ReadLayerTable(bomb.ReadMember(LayerTableMember, MaxLayerTableBytes)), 1),
                 EEditDataError)
        << "more than a picture can be, whatever the disk holds";
    bomb.Close();
    EXPECT_TRUE(LoadFitsWorkFolder({std::int64_t(5) << 30, 0}, std::nullopt)) << "free space unknown";
    EXPECT_FALSE(LoadFitsWorkFolder({MaxUnpackedTotal + 1, 0}, std::nullopt));
    EXPECT_FALSE(LoadFitsWorkFolder({std::int64_t(5) << 30, 0}, TDiskRoom{std::int64_t(5) << 30, disk}))
        << "no room to spare";

    // A load needs what it writes with the margin to spare, and no more than half of what
    // is free, however large the disk: the largest page that loads beside the limit.
    const std::int64_t mib = std::int64_t(1) << 20, gib = mib << 10;
    const struct {
        std::int64_t free, largest;
    } rooms[] = {
        {900 * mib, 450 * mib},                    // a large disk nearly full
        {100 * mib, 100 * mib - WorkFolderMargin}, // the margin binds first
        {2 * WorkFolderMargin, WorkFolderMargin},  // both at once
        {disk, disk / 2},
    };
    for (const auto& r : rooms) {
        SCOPED_TRACE(r.free);
        const TLoadWrites largest{mib, r.largest - mib};
        EXPECT_EQ(LoadRoomNeeded(largest), r.free);
        EXPECT_TRUE(LoadFitsWorkFolder(largest, TDiskRoom{r.free, disk}));
        EXPECT_FALSE(LoadFitsWorkFolder({largest.Members, largest.Pictures + 1}, TDiskRoom{r.free, disk}));
    }
    EXPECT_TRUE(LoadFitsWorkFolder({0, 10 * mib}, TDiskRoom{900 * mib, 256 * gib})) << "whatever the disk's size";
    // The large-layers benchmark's disk case is the largest figure a disk with 1000 MiB
    // free takes.
    const std::vector<hostile::TLargeLayerPage> pages = hostile::PagesOfLargeLayers();
    const auto diskCase = std::find_if(pages.begin(), pages.end(), [](const hostile::TLargeLayerPage& page) {
        return page.Name == "figure-9347-half-transparent";
    });
    ASSERT_NE(diskCase, pages.end());
    for (const int side : {9347, 9348}) {
        TEditDataFile figure;
        const QByteArray table = QByteArray(diskCase->Table).replace("9347", QByteArray::number(side));
        ASSERT_TRUE(figure.OpenForReading(kwd("figure.kwd", table)));
        const TLoadWrites writes =
            LoadWrites(figure, ReadLayerTable(figure.ReadMember(LayerTableMember, MaxLayerTableBytes)), 1);
        EXPECT_EQ(LoadFitsWorkFolder(writes, TDiskRoom{1000 * mib, disk}), side == 9347) << side;
    }
    // The refusal says what the page needs and what is free, never as the same figure.
    const struct {
        std::int64_t needed, free;
        const char* figures;
    } said[] = {
        {901 * mib, 900 * mib, "901 MB の空き容量が必要です（空き容量 900 MB）"},
        {100 * mib + 1, 100 * mib, "101 MB の空き容量が必要です（空き容量 100 MB）"},
        {12345 * mib, 0, "12.1 GB の空き容量が必要です（空き容量 0 MB）"},
        {1000 * gib + 1, 999 * gib + gib / 2, "1,000.1 GB の空き容量が必要です（空き容量 999.5 GB）"},
    };
    for (const auto& m : said)
        EXPECT_EQ(LoadRoomMessage(m.needed, m.free),
                  LoadFailedMessage + "\rディスクの空き容量が足りません。\rこのページの読み込みには " +
                      QString::fromUtf8(m.figures) + "。");

    // The load refuses the file whole, before the page is cleared.
    ASSERT_TRUE(OpenImageFiles(doc, ui, {bmp("a.bmp", 30, 30)}));
    ui.errors.clear();
    EXPECT_FALSE(load(bombFile));
    EXPECT_EQ(ui.errors, QStringList{LoadFailedMessage});
    EXPECT_EQ(edit.clears, 0);
    EXPECT_EQ(doc.Layers[0].FileNameL, QStringLiteral("a.bmp"));
    EXPECT_FALSE(QFile::exists(SourceFileName(work, 1, TSourceExt::Bmp)));

    // A picture that cannot be written ends the load with its message, the page cleared.
    ui.errors.clear();
    const QString five = kwd("five.kwd", bombTable(5), {{"Img1.bmp", tiny}, {"Img2.bmp", tiny}, {"Img3.bmp", tiny},
                                                       {"Img4.bmp", tiny}, {"Img5.bmp", tiny}});
    edit.afterClear = [this] { QDir(work).mkdir("Hs3.bmp.part"); };
    EXPECT_FALSE(load(five));
    edit.afterClear = nullptr;
    EXPECT_EQ(ui.errors, QStringList{LoadFailedMessage});
    EXPECT_EQ(edit.clears, 2);
    EXPECT_EQ(doc.Layers[1].Existence, 0);
    EXPECT_FALSE(QFile::exists(LayerCacheFileName(work, 4))) << "no layer after the failure is drawn";
}

// A member declaring more than its kind may hold, or more than its bytes can inflate
// to, is refused from its header before the page is cleared.
TEST_F(EditDataPageTest, MembersDeclaringMoreThanTheyMayLeaveThePage) {
    const auto declaring = [](std::uint32_t length, int body) {
        QByteArray member(4, '\0');
        for (int i = 0; i < 4; ++i)
            member[i] = char(length >> (8 * i) & 0xFF);
        return member + QByteArray(body, 'z');
    };
    const QByteArray imageLayer = "[Main]\r\nLayerType0000=2\r\nExistence0001=1\r\nImgPosition0001=1\r\n"
                                  "ImgW0001=24\r\nImgH0001=16\r\n";
    const QByteArray textLayer = "[Main]\r\nLayerType0000=1\r\nImgW0000=24\r\nImgH0000=16\r\n";
    const struct {
        const char* what;
        QByteArray table;
        QString member;
        QByteArray bytes;
    } cases[] = {
        {"a picture over 1 GiB", imageLayer, "Img1.bmp", declaring((1u << 30) + 1, 1 << 20)},
        {"a picture over 1032 times its bytes", imageLayer, "Img1.bmp", declaring(100000, 64)},
        {"a text over 1 MiB", textLayer, "Text0.txt", declaring((1u << 20) + 1, 4096)},
    };
    ASSERT_TRUE(OpenImageFiles(doc, ui, {bmp("a.bmp", 30, 30)}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.errors.clear();
        EXPECT_FALSE(load(kwd("declaring.kwd", c.table, {}, {{c.member, c.bytes}})));
        EXPECT_EQ(ui.errors, QStringList{LoadFailedMessage});
        EXPECT_EQ(edit.clears, 0);
        EXPECT_EQ(doc.Layers[0].FileNameL, QStringLiteral("a.bmp"));
    }
}

TEST_F(EditDataPageTest, SaveAsName) {
    EXPECT_EQ(SaveAsFileName("/d/page"), "/d/page.kwd");
    EXPECT_EQ(SaveAsFileName("/d/page.jpg"), "/d/page.jpg");
    EXPECT_EQ(SaveAsFileName("/d.x/page"), "/d.x/page.kwd");
}

// The view scale rules: geometry goes to the file at view scale 1 and comes back at the
// scale in force.
TEST_F(EditDataPageTest, GeometryFollowsTheViewScale) {
    const std::tuple<Real, Real, int, int> cases[] = {{0.5L, 1.0L, 202, 202},
                                                      {1.0L, 0.5L, 101, 50}};
    for (const auto& [saveScale, loadScale, stored, loaded] : cases) {
        SCOPED_TRACE(double(saveScale));
        edit.ClearDocument();
        ui.settings.ViewScale = saveScale;
        ASSERT_TRUE(OpenImageFiles(doc, ui, {jpeg("w.jpg", 30, 30), bmp("a.bmp", 30, 30)}));
        doc.Layers[1].ImgX = 101;
        const QString target = file("scale.kwd");
        ASSERT_TRUE(save(target));
        EXPECT_EQ(tableOf(target).Elements[1].ImgX, stored);
        ui.settings.ViewScale = loadScale;
        ASSERT_TRUE(load(target)) << ui.errors.join('|').toStdString();
        EXPECT_EQ(doc.Layers[1].ImgX, loaded);
    }
}

// Loading a page decodes each photo at the scale its placed picture is drawn at, once,
// and its thumbnail, drawn from the decode at the photo's initial size, once more only
// where the layer was resized to another scale.
TEST_F(EditDataPageTest, ALoadDecodesEachPhotoOnceForItsPlacedPicture) {
    ui.settings.CgScale = 1;
    ui.settings.CgDefaultSize = "96dpi"; // 2400 x 1800 opens at about a third, drawn from a half
    ASSERT_TRUE(OpenImageFiles(doc, ui, {jpeg("w.jpg", 2400, 1800), jpeg("a.jpg", 2400, 1800),
                                         jpeg("b.jpg", 2400, 1800)}));
    // One layer placed at a tenth: drawn from an eighth, its thumbnail from a half.
    for (int n = 1; n <= LastLayer; ++n)
        if (doc.Layers[n].Existence == 1 && doc.Layers[n].FileNameL == QStringLiteral("b.jpg")) {
            doc.Layers[n].ImgW = 240;
            doc.Layers[n].ImgH = 180;
        }
    const QString target = file("photos.kwd");
    ASSERT_TRUE(save(target));
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        SetPrefetchThreads(threads);
        const std::int64_t before = JpegDecodesMade();
        ASSERT_TRUE(load(target)) << ui.errors.join('|').toStdString();
        EXPECT_EQ(JpegDecodesMade() - before, 4);
    }
    SetPrefetchThreads(0);
}

struct DamagedCase {
    const char* what;
    QByteArray table;
    QMap<QString, QByteArray> members;
    QMap<QString, QByteArray> raw;
    bool pageKept; // refused before the page was touched
};

// A damaged or hostile file gets its message and leaves the page as it was when the
// damage shows before the page is cleared, or cleared (without the file's name) when it
// shows later; never a half page, never a file outside the work folder.
TEST_F(EditDataPageTest, DamagedFiles) {
    const QByteArray imageLayer =
        "[Main]\r\nExistence0001=1\r\nImgW0001=10\r\nImgH0001=10\r\nImgPosition0001=1\r\n";
    const QByteArray tiny = BmpBytes(SolidPicture(4, 4, Qt::blue));
    // The first key of a name counts: element 0 and layer 4 are images, the rest of
    // no kind anyone knows.
    QByteArray manyKeys = "[Main]\r\nLayerType0000=0\r\nLayerType0004=0\r\n";
    for (int n = 0; n < 10000; ++n) {
        const QByteArray k = QByteArray::number(n).rightJustified(4, '0');
        manyKeys += "Existence" + k + "=1\r\nLayerType" + k + "=9\r\n";
    }
    const QByteArray broken = QByteArray::fromHex("4000000078017878787878");
    const QByteArray bomb = QByteArray::fromHex("ffffff7f78") + QByteArray(100, '\0');

    const DamagedCase cases[] = {
        {"no layer table", QByteArray(), {{"Img0.bmp", tiny}}, {}, true},
        {"a layer table that does not inflate",
         QByteArray(),
         {{"Img0.bmp", tiny}},
         {{"Save.ini", bomb}},
         true},
        {"working element of no known kind", "[Main]\r\nLayerType0000=5\r\n", {}, {}, true},
        {"a layer's bitmap missing", imageLayer, {{"Img0.bmp", tiny}}, {}, true},
        {"the working element's bitmap missing", "[Main]\r\n", {}, {}, true},
        {"a bitmap that does not inflate",
         imageLayer,
         {{"Img0.bmp", tiny}},
         {{"Img1.bmp", broken}},
         false},
        {"a bitmap member of no bytes (not even a length)",
         imageLayer,
         {{"Img0.bmp", tiny}},
         {{"Img1.bmp", ""}},
         true},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(OpenImageFiles(doc, ui, {jpeg("w.jpg", 30, 30), bmp("keep.bmp", 30, 30)}));
        doc.EditDataFileName = QStringLiteral("before.kwd");
        ui.errors.clear();
        EXPECT_FALSE(load(kwd("damaged.kwd", c.table, c.members, c.raw)));
        EXPECT_EQ(ui.errors, QStringList{LoadFailedMessage});
        if (c.pageKept) {
            EXPECT_EQ(doc.Layers[1].Existence, 1);
            EXPECT_EQ(doc.Layers[1].FileNameL, "keep.bmp");
            EXPECT_EQ(doc.EditDataFileName, "before.kwd");
        } else {
            EXPECT_EQ(doc.Layers[1].Existence, 0);
            EXPECT_TRUE(doc.ElementCaption.isEmpty());
            EXPECT_TRUE(doc.EditDataFileName.isEmpty());
        }
        EXPECT_EQ(ui.busyDepth, 0);
        edit.ClearDocument();
    }

    // Not a compound file, and no file at all.
    WriteFile(file("text.kwd"), "just text, long enough to be a file");
    EXPECT_FALSE(load(file("text.kwd")));
    EXPECT_FALSE(load(file("missing.kwd")));
    EXPECT_EQ(ui.errors.mid(ui.errors.size() - 2),
              QStringList({LoadOpenFailedMessage, LoadFailedMessage}));

    // Keys for ten thousand layers: only the page's 103 elements are ever read.
    ui.errors.clear();
    EXPECT_TRUE(load(kwd("many.kwd", manyKeys, {{"Img0.bmp", tiny}, {"Img4.bmp", tiny}})))
        << ui.errors.join('|').toStdString();
    EXPECT_EQ(doc.Layers[4].Existence, 1);
    EXPECT_EQ(doc.Layers[5].Existence, 0);
}

// Values the program's own roads write (a corner typed past the track bar, a figure
// fitted to a long banner paper, an element moved far off the page) load as they are
// and save back unchanged.
TEST_F(EditDataPageTest, ValuesAnyRoadWritesLoadAndSaveBackUnchanged) {
    AppOptions().AddListUnknown = 1;
    const QByteArray table = "[Main]\r\nSaveVer=3\r\nPaperSizeName=Banner 2500x300mm\r\n"
                             "LayerType0000=2\r\nImgX0000=20\r\nImgY0000=-40000\r\nImgW0000=9000\r\n"
                             "ImgH0000=1000\r\nBoxRoundRect0000=1\r\nBoxRoundDegree0000=20000\r\n"
                             "Existence0001=1\r\nLayerType0001=2\r\nImgX0001=40000\r\nImgY0001=12\r\n"
                             "ImgW0001=300\r\nImgH0001=200\r\nImgPosition0001=1\r\nBoxRoundRect0001=1\r\n"
                             "BoxRoundDegree0001=20000\r\n";
    const QString source = kwd("roads.kwd", table);
    ASSERT_TRUE(load(source)) << ui.errors.join('|').toStdString();
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join('|').toStdString();
    EXPECT_EQ(edit.applied.value(0), QStringLiteral("Banner 2500x300mm"));
    EXPECT_EQ(ui.image1, QRect(20, -40000, 9000, 1000));
    EXPECT_EQ(doc.Layers[1].ImgX, 40000);
    EXPECT_EQ(doc.Layers[0].Figure.BoxRoundDegree, 20000);

    const QString target = file("roads-again.kwd");
    ASSERT_TRUE(save(target)) << ui.errors.join('|').toStdString();
    const TEditDataTable before = tableOf(source), after = tableOf(target);
    EXPECT_EQ(after.PaperSizeName, before.PaperSizeName);
    for (const int n : {0, 1}) {
        const TEditDataElement &was = before.Elements[size_t(n)], &is = after.Elements[size_t(n)];
        EXPECT_EQ(QRect(is.ImgX, is.ImgY, is.ImgW, is.ImgH), QRect(was.ImgX, was.ImgY, was.ImgW, was.ImgH)) << n;
        EXPECT_EQ(is.Figure.BoxRoundDegree, 20000) << n;
    }
}

// A side the file gives as 0 or as a text the reader takes for no number, and a rule of
// one page pixel that reduced mode halves to nothing: the page loads, such an element
// draws nothing, the scale switches over it, and a save writes its size back as the file
// held it.
TEST_F(EditDataPageTest, AnElementWithAnEmptySideDrawsNothingAndSavesBackAsItWas) {
    const QByteArray tiny = BmpBytes(SolidPicture(4, 4, Qt::blue));
    const struct {
        const char* what;
        Real scale;
        QByteArray width;
    } cases[] = {
        {"width 0", 1.0L, "0"},
        {"an exponent", 1.0L, "3e2"},
        {"full-width digits", 1.0L, EncodeText(QStringLiteral("３００"))},
        {"a NUL inside", 1.0L, QByteArray("3\0" "00", 4)},
        {"past 32 bits", 1.0L, "99999999999999999999"},
        {"one page pixel in reduced mode", 0.5L, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The working element and a layer of each kind, each c.width wide and 400 high.
        QByteArray table = "[Main]\r\nLayerType0000=2\r\nImgW0000=" + c.width + "\r\nImgH0000=400\r\n";
        for (int n = 1; n <= 3; ++n) {
            const QByteArray k = QByteArray::number(n).rightJustified(4, '0');
            table += "Existence" + k + "=1\r\nLayerType" + k + "=" + QByteArray::number(n - 1) + "\r\nImgX" + k +
                     "=20\r\nImgY" + k + "=30\r\nImgW" + k + "=" + c.width + "\r\nImgH" + k +
                     "=400\r\nImgPosition" + k + "=" + QByteArray::number(n) + "\r\n";
        }
        const QString source = kwd("empty.kwd", table, {{"Img1.bmp", tiny}, {"Text2.txt", "text"}});
        ui.settings.ViewScale = c.scale;
        ASSERT_TRUE(OpenImageFiles(doc, ui, {bmp("keep.bmp", 30, 30)}));
        ui.errors.clear();
        ASSERT_TRUE(load(source)) << ui.errors.join('|').toStdString();
        EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join('|').toStdString();
        EXPECT_EQ(doc.EditDataFileName, QFileInfo(source).absoluteFilePath());
        EXPECT_EQ(ui.image1.width(), 0);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(doc.Layers[n].Existence, 1) << n;
            EXPECT_EQ(doc.Layers[n].ImgW, 0) << n;
            EXPECT_EQ(doc.Layers[n].ImgH, Trunc(400 * c.scale)) << n;
            EXPECT_FALSE(QFile::exists(LayerCacheFileName(work, n))) << n;
        }

        const TEditDataTable stored = tableOf(source);
        const auto savedAsStored = [&](const char* when) {
            const QString target = file("again.kwd");
            ASSERT_TRUE(save(target)) << when << ui.errors.join('|').toStdString();
            const TEditDataTable saved = tableOf(target);
            for (int n = 0; n <= 3; ++n) {
                const TEditDataElement &was = stored.Elements[size_t(n)], &is = saved.Elements[size_t(n)];
                EXPECT_EQ(QSize(is.ImgW, is.ImgH), QSize(was.ImgW, was.ImgH)) << when << " element " << n;
            }
        };
        savedAsStored("as loaded");
        // Into the other scale and saved again: still nothing drawn, nothing lost.
        const bool reducing = c.scale == 1.0L;
        TRescaleContext context;
        context.WorkFolder = work;
        context.ViewScale = reducing ? 0.5L : 1.0L;
        context.PagePixels = ui.page.size();
        context.Reducing = reducing;
        bool switched = false;
        ASSERT_NO_THROW(switched = SwitchLayersToScale(doc, ui.page, context));
        EXPECT_TRUE(switched);
        ui.settings.ViewScale = context.ViewScale;
        ui.image1 = reducing ? ReducedGeometry(ui.image1) : RestoredGeometry(ui.image1);
        for (int n = 1; n <= 3; ++n)
            EXPECT_FALSE(QFile::exists(LayerCacheFileName(work, n))) << n;
        savedAsStored("at the other scale");
        edit.ClearDocument();
    }
    ui.settings.ViewScale = 1.0L;
}

// Absurd numbers are kept within the page's limits; a missing JPEG or text is an empty
// file that the reader reports; member names that would be paths are never used.
TEST_F(EditDataPageTest, HostileValuesAndNames) {
    const QByteArray tiny = BmpBytes(SolidPicture(4, 4, Qt::blue));
    // Sizes no editor gives: refused before the page is touched.
    for (const QByteArray absurd : {QByteArray("ImgW0000=99999999\r\nImgH0000=-5\r\n"),
                                    QByteArray("Existence0002=1\r\nLayerType0002=1\r\nFontHeight0002=-2000000\r\n")}) {
        EXPECT_FALSE(load(kwd("absurd.kwd", "[Main]\r\nLayerType0000=0\r\n" + absurd, {{"Img0.bmp", tiny}})));
        EXPECT_EQ(ui.errors, QStringList{LoadFailedMessage});
        EXPECT_EQ(edit.clears, 0);
        ui.errors.clear();
    }
    const QByteArray table =
        "[Main]\r\nLayerType0000=0\r\nImgW0000=7560\r\nImgH0000=0\r\n"
        "Existence0001=1\r\nCgType0001=7\r\nImgW0001=16\r\nImgH0001=16\r\nImgPosition0001=1\r\n"
        "FileNameL0001=gone.jpg\r\n"
        "Existence0002=1\r\nLayerType0002=1\r\nFontHeight0002=-7560\r\nImgW0002=40\r\n"
        "ImgH0002=20\r\nImgPosition0002=2\r\n";
    ASSERT_TRUE(load(kwd("absurd.kwd", table, {{"Img0.bmp", tiny}})));
    EXPECT_EQ(ui.errors, QStringList{"absurd.kwd の gone.jpgは開けません。"});
    EXPECT_EQ(ui.image1.size(), QSize(7560, 0));
    EXPECT_EQ(doc.Layers[1].CgType, fkJpeg);
    EXPECT_EQ(doc.Layers[2].Text.Font.Height, -MaxFontHeight);
    EXPECT_TRUE(doc.Layers[2].Text.TextLines.isEmpty());

    const QString before = QDir(appData.path()).absolutePath();
    const QStringList outside = FilesBelow(files.path());
    ui.errors.clear();
    const QString hostile = FixturePath("editdata/perl-hostile.kwd");
    const bool loaded = load(hostile);
    EXPECT_TRUE(loaded) << ui.errors.join('|').toStdString();
    EXPECT_EQ(FilesBelow(files.path()), outside);
    for (const QString& f : FilesBelow(before))
        EXPECT_TRUE(f.startsWith("Tovren/")) << f.toStdString();
    EXPECT_FALSE(QFile::exists("/tmp/escape.txt"));
    EXPECT_FALSE(QFile::exists(QDir(work).filePath("../escape.txt")));
}

// Picture members that inflate from zeros to far more than their bytes: the load goes on,
// each picture is refused by its reader with the reader's own message, and the work
// folder never holds more than the pictures' first bytes. On one chain the four members are more than the file could hold apart: the file is
// refused before the page is touched.
TEST_F(EditDataPageTest, PictureMembersOfZerosAreRefusedByTheirReaders) {
    ASSERT_TRUE(OpenImageFiles(doc, ui, {bmp("keep.bmp", 30, 30)}));
    const QString shared = file("shared.kwd");
    WriteFile(shared, hostile::EditDataOfZeroPictures(16 << 20, true));
    ui.errors.clear();
    EXPECT_FALSE(load(shared));
    EXPECT_EQ(ui.errors, QStringList{LoadOpenFailedMessage});
    EXPECT_EQ(edit.clears, 0);
    EXPECT_EQ(doc.Layers[0].FileNameL, QStringLiteral("keep.bmp"));

    const QString page = file("zeros.kwd");
    WriteFile(page, hostile::EditDataOfZeroPictures(16 << 20));
    ui.errors.clear();
    ASSERT_TRUE(load(page)) << ui.errors.join('|').toStdString();
    EXPECT_EQ(ui.errors, QStringList{"zeros.kwd の次の画像は開けません。\rレイヤー1\rレイヤー2\rレイヤー3\rレイヤー4"});
    qint64 written = 0;
    for (const QString& f : FilesBelow(work))
        written += QFileInfo(QDir(work).filePath(f)).size();
    EXPECT_LT(written, 1 << 20) << FilesBelow(work).join(' ').toStdString();
}

// An image of a page that its reader cannot read (a damaged or a missing picture) keeps
// its place, white, and is named in one box by the page's file and the name the user
// knows it by, never by its work file; a page of a hundred such images asks for one OK.
TEST_F(EditDataPageTest, ImagesThatCannotBeReadAreNamedInOneBox) {
    const QByteArray photo = EncodeJpeg(SolidPicture(20, 10, Qt::red), 90);
    const auto imageKeys = [](int n, const QByteArray& name, const QByteArray& kind) {
        const QByteArray k = QByteArray::number(n).rightJustified(4, '0');
        QByteArray keys = "FileNameL" + k + "=" + name + "\r\nImgX" + k + "=" + QByteArray::number(n) + "\r\nImgW" +
                          k + "=20\r\nImgH" + k + "=10\r\n" + kind + k + "=1\r\n";
        if (n > 0)
            keys += "Existence" + k + "=1\r\nImgPosition" + k + "=" + QByteArray::number(n) + "\r\n";
        return keys;
    };
    // A page of 102 photos and a photo as the working element, none of their pictures there.
    QByteArray allMissing = "[Main]\r\n" + imageKeys(0, "top.jpg", "CgType");
    QString named;
    for (int n = 1; n <= LastLayer; ++n) {
        allMissing += imageKeys(n, "photo" + QByteArray::number(n) + ".jpg", "CgType");
        if (n <= UnreadImagesNamed)
            named += QStringLiteral("\rphoto%1.jpg").arg(n);
    }
    const struct {
        const char* what;
        QByteArray table;
        QMap<QString, QByteArray> members, raw;
        QString message;
        int elements; // every one kept, read or not
    } cases[] = {
        {"a damaged photo among sound ones",
         "[Main]\r\n" + imageKeys(0, "top.jpg", "CgType") + imageKeys(1, "sea.jpg", "CgType") +
             imageKeys(2, "beach.jpg", "CgType"),
         {},
         {{"Img0.jpg", photo}, {"Img1.jpg", photo}, {"Img2.jpg", photo.left(photo.size() / 2)}},
         "damaged.kwd の beach.jpgは開けません。",
         3},
        {"a damaged PNG as the working element",
         "[Main]\r\n" + imageKeys(0, "logo.png", "HsPng") + imageKeys(1, "sea.jpg", "CgType"),
         {{"Img0.png", QByteArray(300, 'x')}},
         {{"Img1.jpg", photo}},
         "damaged.kwd の logo.pngは開けません。",
         2},
        {"every photo of a full page missing", allMissing, {}, {},
         "damaged.kwd の次の画像は開けません。" + named + QStringLiteral("\rほか %1 枚").arg(LastLayer + 1 - UnreadImagesNamed),
         LastLayer + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.errors.clear();
        ASSERT_TRUE(load(kwd("damaged.kwd", c.table, c.members, c.raw))) << ui.errors.join('|').toStdString();
        EXPECT_EQ(ui.errors, QStringList{c.message});
        EXPECT_EQ(GetLayerCount(doc), c.elements);
        EXPECT_EQ(doc.ElementCaption, "CGレイヤー");
        EXPECT_EQ(doc.EditDataFileName, file("damaged.kwd"));
    }
}

// The box names as many images as it can show and counts the rest; names too long for a
// box keep their start and end.
TEST_F(EditDataPageTest, TheBoxOfUnreadImagesIsBounded) {
    QStringList names;
    for (int n = 1; n <= UnreadImagesNamed + 1; ++n)
        names << QStringLiteral("p%1.jpg").arg(n);
    const QString all = names.mid(0, UnreadImagesNamed).join('\r');
    EXPECT_EQ(UnreadImagesMessage("/x/a.kwd", names.mid(0, UnreadImagesNamed)),
              "a.kwd の次の画像は開けません。\r" + all);
    EXPECT_EQ(UnreadImagesMessage("/x/a.kwd", names), "a.kwd の次の画像は開けません。\r" + all + "\rほか 1 枚");
    const QString longName = QString(500, QChar(0x5199)) + ".jpg";
    const QString one = UnreadImagesMessage("/x/a.kwd", {longName});
    EXPECT_EQ(one, "a.kwd の " + ShortenedForMessage(longName) + "は開けません。");
    EXPECT_TRUE(one.contains(QChar(0x2026)));
}

struct PaperCase {
    const char* what;
    QByteArray keys;
    std::int32_t addListUnknown;
    QString selected;
    QSize userSize; // the settings' user size afterwards
};

TEST_F(EditDataPageTest, Papers) {
    const PaperCase cases[] = {
        {"known", "PaperSizeName=B5 182x257mm", 0, "B5 182x257mm", {0, 0}},
        {"legacy number", "PaperSizeNumber=DMPAPER_A5_ROTATED", 0, "A5横 210x148mm", {0, 0}},
        {"unknown, added", "PaperSizeName=葉書大 105x148mm", 1, "葉書大 105x148mm", {0, 0}},
        {"unknown, as the user size",
         "PaperSizeName=葉書大 105x148mm",
         0,
         "ユーザー定義",
         {105, 148}},
        {"absurd", "PaperSizeName=X 99999x99999mm", 1, "A4 210x297mm", {0, 0}},
        {"not parsable", "PaperSizeName=Letter", 1, "A4 210x297mm", {0, 0}},
        {"user size",
         "PaperSizeName=ユーザー定義\r\nPaperSizeUserWidth=90\r\nPaperSizeUserHeight=55",
         0,
         "ユーザー定義",
         {90, 55}},
        {"user size of none",
         "PaperSizeName=ユーザー定義\r\nPaperSizeUserWidth=0",
         0,
         "A4 210x297mm",
         {0, 0}},
        {"a control character in the name",
         "PaperSizeName=A\tB 100x100mm",
         1,
         "A4 210x297mm",
         {0, 0}},
    };
    const QByteArray tiny = BmpBytes(SolidPicture(4, 4, Qt::blue));
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(c.what);
        AppOptions().AddListUnknown = c.addListUnknown;
        WriteIniInteger(SettingsSection, "PaperSizeUserWidth", 0);
        WriteIniInteger(SettingsSection, "PaperSizeUserHeight", 0);
        edit.papers = BuiltInPaperList();
        const QByteArray table =
            *ToCp932(QStringLiteral("[Main]\r\n") + QString::fromUtf8(c.keys) + "\r\n");
        ASSERT_TRUE(load(kwd("paper.kwd", table, {{"Img0.bmp", tiny}})))
            << ui.errors.join('|').toStdString();
        EXPECT_EQ(edit.SelectedPaperEntry(), c.selected);
        EXPECT_EQ(edit.applied.constLast(), c.selected);
        EXPECT_EQ(QSize(ReadIniInteger(SettingsSection, "PaperSizeUserWidth", -1),
                        ReadIniInteger(SettingsSection, "PaperSizeUserHeight", -1)),
                  c.userSize);
        if (c.addListUnknown == 1 && c.selected.startsWith(QStringLiteral("葉書大"))) {
            EXPECT_EQ(edit.papers[edit.papers.size() - 2], c.selected);
        }
    }
}

// Layers are re-created up to the first missing position; the others stay in the table
// with their files but are not drawn.
TEST_F(EditDataPageTest, PositionsAndKinds) {
    const QByteArray tiny = BmpBytes(SolidPicture(4, 4, Qt::blue));
    QByteArray table =
        "[Main]\r\nSaveVer=3\r\nCgScale=1\r\nLayerType0000=2\r\nImgW0000=30\r\nImgH0000=30\r\n";
    const std::pair<int, int> positions[] = {{1, 1}, {2, 2}, {3, 4}, {4, 0}};
    for (const auto& [n, p] : positions) {
        const QByteArray k = QByteArray::number(n).rightJustified(4, '0');
        table += "Existence" + k + "=1\r\nImgW" + k + "=4\r\nImgH" + k + "=4\r\nFileNameL" + k +
                 "=p" + QByteArray::number(n) + ".JPG\r\n";
        if (p != 0)
            table += "ImgPosition" + k + "=" + QByteArray::number(p) + "\r\n";
    }
    const QMap<QString, QByteArray> members{
        {"Img1.bmp", tiny}, {"Img2.bmp", tiny}, {"Img3.bmp", tiny}, {"Img4.bmp", tiny}};
    for (const int recompress : {1, 0}) {
        AppOptions().CgRecompress = recompress;
        AppOptions().LoadFileSetScale = recompress;
        AppOptions().CgScale = 0;
        AppOptions().CgDefaultSize = "100%";
        ASSERT_TRUE(load(kwd("positions.kwd", table, members)))
            << ui.errors.join('|').toStdString();
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(doc.Layers[n].Existence, 1) << n;
            EXPECT_EQ(QFile::exists(LayerCacheFileName(work, n)), n <= 2) << n;
            EXPECT_TRUE(QFile::exists(SourceFileName(work, n, TSourceExt::Bmp))) << n;
            EXPECT_EQ(doc.Layers[n].CgType, recompress == 1 ? fkJpegChanged : fkBitmap) << n;
        }
        EXPECT_EQ(doc.ElementCaption, QStringLiteral("図形レイヤー"));
        EXPECT_EQ(doc.EditDataVersion, 3);
        EXPECT_EQ(edit.unit, recompress == 1 ? 1 : 0)
            << "LoadFileSetScale decides whether the file's unit counts";
        EXPECT_EQ(AppOptions().CgDefaultSize, recompress == 1 ? "96dpi" : "100%");
    }
}

// Two photos of the same name: each comes back from its own element number.
TEST_F(EditDataPageTest, ImageForReloading) {
    const QByteArray green = EncodeJpeg(SolidPicture(8, 8, Qt::green), 80);
    const QByteArray blue = EncodeJpeg(SolidPicture(8, 8, Qt::blue), 80);
    const QString path = kwd(
        "reload.kwd",
        "[Main]\r\nFileNameL0000=w.png\r\nHsPng0000=1\r\nExistence0003=1\r\n"
        "FileNameL0003=photo.jpg\r\nCgType0003=1\r\nExistence0004=1\r\nFileNameL0004=photo.jpg\r\n"
        "CgType0004=1\r\n",
        {{"Img0.Png", EncodePng(SolidPicture(8, 8, Qt::red))}, {"Img3.jpg", green}, {"Img4.jpg", blue}});
    const QByteArray before = ReadFile(path);
    AppOptions().CgRecompress = 0;
    EXPECT_TRUE(ExtractEditDataImage(doc, work, path, 4, "photo.jpg"));
    EXPECT_EQ(ReadFile(ReloadImageFileName(work, true)), blue);
    EXPECT_TRUE(ExtractEditDataImage(doc, work, path, 3, "photo.jpg"));
    EXPECT_EQ(ReadFile(ReloadImageFileName(work, true)), green);
    EXPECT_EQ(doc.Layers[0].CgType, fkJpeg);
    EXPECT_FALSE(ExtractEditDataImage(doc, work, path, 0, "w.png"))
        << "a PNG element has no bitmap member";
    EXPECT_FALSE(ExtractEditDataImage(doc, work, path, 3, "nobody.jpg"))
        << "the file no longer holds the element shown";
    EXPECT_FALSE(ExtractEditDataImage(doc, work, path, 5, "photo.jpg"));
    EXPECT_FALSE(ExtractEditDataImage(doc, work, path, -1, "photo.jpg"));
    EXPECT_FALSE(ExtractEditDataImage(doc, work, file("missing.kwd"), 3, "photo.jpg"));
    EXPECT_EQ(ReadFile(path), before);
}

// A working image whose source lives only in the edit-data file is reloaded from it:
// the stored picture in the same place, the display name kept, no source path, no
// temporary file left.
TEST_F(EditDataPageTest, ReloadingFromTheEditDataFile) {
    const QByteArray stored = EncodeJpeg(SolidPicture(40, 30, Qt::green), 80);
    const QString path =
        kwd("reload.kwd",
            "[Main]\r\nSaveVer=3\r\nFileNameL0000=photo.jpg\r\nCgType0000=1\r\nImgX0000=50\r\n"
            "ImgY0000=60\r\nImgW0000=40\r\nImgH0000=30\r\n",
            {{"Img0.jpg", stored}});
    ASSERT_TRUE(load(path));
    ASSERT_TRUE(doc.Layers[0].FileName.isEmpty());
    WriteFile(SourceFileName(work, 0, TSourceExt::Jpg), "changed since");
    ui.image1.moveTo(70, 80);
    EXPECT_TRUE(ReloadWorkingElementFromEditData(doc, ui));
    EXPECT_EQ(ReadFile(SourceFileName(work, 0, TSourceExt::Jpg)), stored);
    EXPECT_EQ(doc.Layers[0].FileNameL, "photo.jpg");
    EXPECT_TRUE(doc.Layers[0].FileName.isEmpty());
    EXPECT_EQ(ui.image1.topLeft(), QPoint(70, 80)) << "it stays where it is";
    EXPECT_EQ(ui.captions.constLast(), "photo.jpg");
    EXPECT_FALSE(QFile::exists(ReloadImageFileName(work, true)));

    // An element the file does not hold as a picture to reload: nothing changes.
    EXPECT_EQ(doc.Layers[0].EditDataMember, 0);
    doc.Layers[0].FileNameL = QStringLiteral("other.jpg");
    ui.errors.clear();
    EXPECT_FALSE(ReloadWorkingElementFromEditData(doc, ui));
    EXPECT_EQ(ui.errors, QStringList{"読込みﾌｧｲﾙが存在しません。"});
    EXPECT_EQ(doc.Layers[0].FileNameL, "other.jpg");
    EXPECT_FALSE(doc.ElementCaption.isEmpty());
}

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
    QMap<QString, std::int64_t> Ahead; // items made on workers during each step
    std::int64_t madeBefore = PrefetchItemsMadeOnWorkers();

    void Take(const QString& step, const QString& workFolder, const QImage& page, FakeElementUi& ui) {
        Ahead.insert(step, PrefetchItemsMadeOnWorkers() - madeBefore);
        madeBefore = PrefetchItemsMadeOnWorkers();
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

// Opening several pictures, loading an edit-data file and switching reduced mode read and
// draw their pictures ahead on worker threads. Whatever the number of workers, every
// work file, the page picture and every message and caption must come out as they do
// with none: the same commands run once without workers and once with several, and
// everything they leave is compared byte for byte.
class ThreadCountTest : public EditDataPageTest {
protected:
    QStringList photos, broken;
    QString kwd;

    void SetUp() override {
        EditDataPageTest::SetUp();
        // A JPEG reduced by the decoder at a quarter and one at a half, a PNG and a GIF
        // drawn over the page, a bitmap, and a JPEG small enough to go at full size.
        photos = {write("w.jpg", EncodeJpeg(NoisyPicture(900, 700, 0), 90)),
                  write("big.jpg", EncodeJpeg(NoisyPicture(3300, 2500, 1), 85)),
                  write("half.jpg", EncodeJpeg(NoisyPicture(1700, 1300, 2), 90)),
                  write("p.png", encoded<TPNGObject>(NoisyPicture(500, 400, 3))),
                  write("b.bmp", BmpBytes(NoisyPicture(820, 610, 4))),
                  write("g.gif", ReadFile(FixturePath("pictures/transparent.gif"))),
                  write("small.jpg", EncodeJpeg(NoisyPicture(200, 150, 6), 90))};
        QByteArray cut = EncodeJpeg(NoisyPicture(1200, 900, 7), 90);
        cut.truncate(cut.size() / 2);
        broken = {photos[2], photos[1], write("cut.jpg", cut), photos[4]};
    }
    void TearDown() override {
        SetPrefetchThreads(0);
        EditDataPageTest::TearDown();
    }

    QString write(const QString& name, const QByteArray& bytes) {
        WriteFile(file(name), bytes);
        return file(name);
    }
    template <class T> static QByteArray encoded(const QImage& image) {
        T picture;
        picture.Assign(image);
        return picture.SaveToStream();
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
            kwd = file("page.kwd");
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
    // Nothing ran ahead without workers; with them pictures were made on workers. Which
    // step's were is up to the scheduler (the caller makes an item itself when no worker
    // has started it), so only the whole run is asked, which holds on a starved machine too.
    std::int64_t aheadWithWorkers = 0;
    for (const QString step : {"open", "open-broken", "load", "reduced", "restored"}) {
        EXPECT_EQ(alone.Ahead.value(step), 0) << step.toStdString();
        aheadWithWorkers += several.Ahead.value(step);
    }
    EXPECT_GT(aheadWithWorkers, 0);

    EXPECT_EQ(several.Said, alone.Said);
    EXPECT_EQ(several.Files.keys(), alone.Files.keys());
    for (auto it = alone.Files.begin(); it != alone.Files.end(); ++it)
        EXPECT_TRUE(several.Files.value(it.key()) == it.value()) << it.key().toStdString();
    EXPECT_EQ(several.Pages.keys(), alone.Pages.keys());
    for (auto it = alone.Pages.begin(); it != alone.Pages.end(); ++it)
        EXPECT_TRUE(several.Pages.value(it.key()) == it.value()) << it.key().toStdString();
}

} // namespace
