#include "document/splitsave.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(SplitSave, ExtensionByKindTheLaterFlagWinning) {
    struct Case { TFileKind cgType; int meta, png, gif; const char* ext; };
    const Case cases[] = {
        {fkBitmap, 0, 0, 0, "bmp"},     {fkJpeg, 0, 0, 0, "jpg"},    {fkJpegChanged, 0, 0, 0, "bmp"},
        {fkJpegChangedSaved, 0, 0, 0, "bmp"}, {fkBitmap, 1, 0, 0, "emf"}, {fkBitmap, 0, 1, 0, "png"},
        {fkBitmap, 0, 0, 1, "gif"},     {fkJpeg, 1, 1, 0, "png"},
    };
    for (const Case& c : cases) {
        TLayer l;
        l.CgType = c.cgType;
        l.MetaData = c.meta, l.HsPng = c.png, l.HsGif = c.gif;
        EXPECT_EQ(SplitSaveExtension(l), c.ext) << c.cgType << c.meta << c.png << c.gif;
    }
}

// Only the last part of a display name counts: a name from an edit-data file made
// elsewhere cannot lead out of the chosen folder.
TEST(SplitSave, TheTargetStaysInTheFolder) {
    struct Case { const char* name; const char* target; };
    const Case cases[] = {
        {"photo.JPG", "/out/photo.jpg"},
        {"クリップボード", "/out/クリップボード.jpg"},
        {"a.b.c.png", "/out/a.b.c.jpg"},
        {"..\\..\\evil.jpg", "/out/evil.jpg"},
        {"C:\\Windows\\system.ini", "/out/system.jpg"},
        {"../../etc/passwd", "/out/passwd.jpg"},
        {"", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"..\\", nullptr},
        {"x/..", nullptr},
        {".hidden", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QString> target = SplitSaveTarget("/out/", c.name, "jpg");
        if (c.target) {
            EXPECT_EQ(target, QString::fromUtf8(c.target)) << c.name;
        } else {
            EXPECT_FALSE(target) << c.name << " -> " << target.value_or("").toStdString();
        }
    }
}

TEST(SplitSave, ResultMessage) {
    EXPECT_EQ(SplitSaveResultMessage({"a.png", "b.jpg"}), "2枚の画像をコピーしました。\ra.png / b.jpg");
    EXPECT_EQ(SplitSaveResultMessage({}), "0枚の画像をコピーしました。\r");
}

class SplitSaveRun : public ::testing::Test {
protected:
    QTemporaryDir work, out;
    TDocument doc;
    QStringList errors, questions;
    bool answer = false;
    TSplitSaveUi ui{[this](const QString& m) { errors << m; },
                    [this](const QString& q) {
                        questions << q;
                        return answer;
                    }};

    QString folder() const { return work.path() + "/"; }
    QString target(const QString& name) const { return out.filePath(name); }
    // An element k with its work file Img<k>.<ext> holding bytes.
    void element(int k, const QString& nameL, const QString& ext, const QByteArray& bytes, TLayerKind kind = lkImage) {
        TLayer& l = doc.Layers[k];
        l.Existence = k == 0 ? 0 : 1;
        l.LayerType = kind;
        l.FileNameL = nameL;
        l.CgType = ext == "jpg" ? fkJpeg : fkBitmap;
        l.MetaData = ext == "emf", l.HsPng = ext == "png", l.HsGif = ext == "gif";
        if (!bytes.isEmpty())
            WriteFile(ImgFileName(folder(), k, "." + ext), bytes);
    }
    QStringList run() { return SplitAndSave(doc, folder(), out.path() + "/", ui); }
};

// Each display name is copied once, in element order, under its own name and the
// extension of its kind; texts, empty slots, unnamed elements and missing files are not.
TEST_F(SplitSaveRun, EachNameOnceInElementOrder) {
    element(0, "leaf.png", "png", "PNG0");
    element(1, "photo.jpg", "jpg", "JPG1");
    element(2, "photo.jpg", "jpg", "JPG2");   // a second layer of the same file
    element(3, "クリップボード", "bmp", "BMP3");
    element(4, "クリップボード", "bmp", "BMP4");
    element(5, "note.txt", "bmp", "TXT5", lkText);
    element(6, "unused.bmp", "bmp", "BMP6");
    doc.Layers[6].Existence = 0;
    element(7, "", "bmp", "BMP7");
    element(8, "..\\..\\evil.gif", "gif", "GIF8");
    element(9, "gone.bmp", "bmp", {});
    element(10, "gone.bmp", "bmp", "BMP10"); // the name failed before, so it is tried again

    EXPECT_EQ(run(), (QStringList{"leaf.png", "photo.jpg", "クリップボード", "..\\..\\evil.gif", "gone.bmp"}));
    EXPECT_EQ(ReadFile(target("leaf.png")), "PNG0");
    EXPECT_EQ(ReadFile(target("photo.jpg")), "JPG1");
    EXPECT_EQ(ReadFile(target("クリップボード.bmp")), "BMP3");
    EXPECT_EQ(ReadFile(target("evil.gif")), "GIF8");
    EXPECT_EQ(ReadFile(target("gone.bmp")), "BMP10");
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 5);
    EXPECT_EQ(errors, QStringList{ImgFileName(folder(), 9, ".bmp") + "が存在しません"});
    EXPECT_TRUE(questions.isEmpty());
}

// A file already in the folder is asked about once; No leaves it and its name out of the
// result, Yes replaces it.
TEST_F(SplitSaveRun, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    element(0, "photo.jpg", "jpg", "NEW");
    element(1, "leaf.png", "png", "PNG1");
    QFile old(target("photo.jpg"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("OLD");
    old.close();

    answer = false;
    EXPECT_EQ(run(), QStringList{"leaf.png"});
    EXPECT_EQ(questions, QStringList{"photo.jpgが重複しています。\r上書きしますか？"});
    EXPECT_EQ(ReadFile(target("photo.jpg")), "OLD");

    questions.clear();
    answer = true;
    EXPECT_EQ(run(), (QStringList{"photo.jpg", "leaf.png"}));
    EXPECT_EQ(questions.size(), 2); // leaf.png exists now too
    EXPECT_EQ(ReadFile(target("photo.jpg")), "NEW");
}

// A name in the folder that holds no regular file (a FIFO, a folder, or a link to one) or
// a file made read-only (or a link to one) is never replaced and the user is not asked:
// the error box says why in Japanese, and the name is left out of the result. So is a
// copy that cannot be made.
TEST_F(SplitSaveRun, WhatMayNotBeReplacedIsNeverReplaced) {
    const auto isFifo = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    };
    element(0, "photo.jpg", "jpg", "JPG0");
    element(1, "leaf.png", "png", "PNG1");
    element(2, "tree.gif", "gif", "GIF2");
    element(3, "sky.jpg", "jpg", "JPG3");
    element(4, "sea.png", "png", "PNG4");
    ASSERT_EQ(::mkfifo(QFile::encodeName(target("photo.jpg")).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(target("photo.jpg"), target("leaf.png")));
    ASSERT_TRUE(QDir(out.path()).mkdir("tree.gif"));
    WriteFile(target("sky.jpg"), "OLD");
    ASSERT_EQ(::chmod(QFile::encodeName(target("sky.jpg")).constData(), 0444), 0);
    ASSERT_TRUE(QFile::link("sky.jpg", target("sea.png")));
    answer = true;
    EXPECT_EQ(run(), QStringList{});
    const QString fifo = QStringLiteral(" を保存できません。\r名前付きパイプ(FIFO)で、通常のファイルではありません。");
    const QString denied = QStringLiteral(" を保存できません。\rアクセス権がありません。");
    EXPECT_EQ(errors, (QStringList{target("photo.jpg") + fifo, target("leaf.png") + fifo,
                                   target("tree.gif") + QStringLiteral(" を保存できません。\r同じ名前のフォルダがあります。"),
                                   target("sky.jpg") + denied, target("sea.png") + denied}));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(isFifo(target("photo.jpg")));
    EXPECT_TRUE(QFileInfo(target("leaf.png")).isSymLink());
    EXPECT_TRUE(QFileInfo(target("tree.gif")).isDir());
    EXPECT_EQ(ReadFile(target("sky.jpg")), "OLD");
    EXPECT_TRUE(QFileInfo(target("sea.png")).isSymLink());

    // The working picture as it now is, the same way.
    doc.Layers[1].Existence = doc.Layers[2].Existence = doc.Layers[3].Existence = doc.Layers[4].Existence = 0;
    ASSERT_EQ(::mkfifo(QFile::encodeName(target("photo.bmp")).constData(), 0644), 0);
    doc.Layers[0].CgType = fkJpegChanged;
    QImage changed(8, 6, QImage::Format_BGR888);
    changed.fill(Qt::yellow);
    doc.WorkingImage.Bmp.Assign(changed);
    doc.ImageModified = 1;
    errors.clear();
    EXPECT_EQ(run(), QStringList{});
    EXPECT_EQ(errors, QStringList{target("photo.bmp") + fifo});
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(isFifo(target("photo.bmp")));
}

// The working picture's changes exist only in its bitmap: a changed JPEG has no Img0.bmp
// yet, and a changed bitmap's Img0.bmp is the picture as loaded.
TEST_F(SplitSaveRun, AChangedWorkingPictureIsCopiedAsItNowIs) {
    element(0, "photo.jpg", "bmp", {});
    doc.Layers[0].CgType = fkJpegChanged;
    QImage changed(8, 6, QImage::Format_BGR888);
    changed.fill(Qt::yellow);
    doc.WorkingImage.Bmp.Assign(changed);
    doc.ImageModified = 1;
    EXPECT_EQ(run(), QStringList{"photo.jpg"});
    EXPECT_EQ(ReadBmpFile(target("photo.bmp")).pixelColor(2, 2), QColor(Qt::yellow));
    EXPECT_TRUE(errors.isEmpty());

    changed.fill(Qt::blue);
    doc.WorkingImage.Bmp.Assign(changed);
    answer = true;
    EXPECT_EQ(run(), QStringList{"photo.jpg"});
    EXPECT_EQ(ReadBmpFile(target("photo.bmp")).pixelColor(2, 2), QColor(Qt::blue));
}

} // namespace
