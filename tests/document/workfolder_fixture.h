#pragma once
// A document with a fake main window over a work folder of its own, and a folder for the
// pictures a test opens.

#include "document/layertable.h"
#include "elementui_fake.h"
#include "testfiles.h"
#include "testpictures.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        WriteFile(files.filePath(name), bytes);
        return files.filePath(name);
    }
    // The layers in use, counted apart from the document's own count.
    int usedLayers() const {
        int count = 0;
        for (int n = 1; n <= LastLayer; ++n)
            count += doc.Layers[n].Existence;
        return count;
    }
};
