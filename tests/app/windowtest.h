#pragma once
// What a test of the real main window stands on: the application with the Japanese font
// substitutes, the settings folder (APPDATA) and the runtime folder in temporary folders
// of the test's own, the work folders made, and the folders and options in force put
// back afterwards, since they outlive the window. A fixture that adds to SetUp calls
// WindowTest::SetUp first; one that closes its window does so before WindowTest::TearDown.

#include "app/fontsubstitutes.h"
#include "platform/inifile.h"
#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "testapp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureApplication<QApplication>();
        InstallJapaneseFontSubstitutes();
    }

    QTemporaryDir appData, runtime;

    void SetUp() override {
        qputenv("APPDATA", QFile::encodeName(appData.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QDir().mkpath(appData.path() + "/Tovren/KW/Temp/Undo");
    }
    void TearDown() override {
        AppFolders() = TAppFolders();
        AppOptions() = TAppOptions();
    }

    // The program's settings file.
    IniFile settings() const { return IniFile(appData.path() + "/Tovren/Tovren.ini"); }
};
