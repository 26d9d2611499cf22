#pragma once
// A settings file of the test's own in a temporary folder, made the program's settings
// file for the test; the folders in force are put back afterwards.

#include "platform/inifile.h"
#include "settings/appfolders.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class SettingsFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    IniFile ini{dir.filePath("Tovren.ini")};
    void SetUp() override { AppFolders().SettingsFileName = ini.FileName(); }
    void TearDown() override { AppFolders() = TAppFolders(); }
};
