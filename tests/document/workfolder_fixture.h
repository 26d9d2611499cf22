#pragma once
// A document with a fake main window over a work folder of its own, and a folder for the
// pictures a test opens.

#include "document/layertable.h"
#include "elementui_fake.h"
#include "testfiles.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline QImage SolidPicture(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_BGR888);
    image.fill(colour);
    return image;
}

class WorkFolderTest : public ::testing::Test {
protected:
    QTemporaryDir work, files;
    TDocument doc;
    FakeElementUi ui;

    void SetUp() override {
        ui.settings.WorkFolder = work.path() + "/";
        QDir(work.path()).mkdir("Undo");
        ui.settings.UndoFolder = work.path() + "/Undo/";
    }

    // A file of the pictures' folder holding bytes; its path.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // The layers in use, counted apart from the document's own count.
    int usedLayers() const {
        int count = 0;
        for (int n = 1; n <= LastLayer; ++n)
            count += doc.Layers[n].Existence;
        return count;
    }
};
