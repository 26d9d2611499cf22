#pragma once
// The per-user folders of the program and the settings file that lives in them.
// Set once while the main window is created and constant afterwards.

#include <QString>

struct TAppFolders {
    QString ProgramFolder;     // beside the program: first Tovren.ini, Kwwizard.ini, HelpKW/
    QString SettingsFolder;    // <APPDATA>/Tovren/
    QString ProgramDataFolder; // SettingsFolder + "KW/"
    QString WorkFolder;        // ProgramDataFolder + "Temp/": the work files of the elements
    QString UndoFolder;        // WorkFolder + "Undo/": the colour-correction undo pictures
    QString SettingsFileName;  // SettingsFolder + "Tovren.ini"

    // False when SettingsFolder could not be created: every settings write is lost then.
    bool SettingsFolderReady = false;
};

// The program's one set of folders.
TAppFolders& AppFolders();

// Locates and prepares the folders for the program file given (its full file name):
// creates the settings and program-data folders when missing (one level each), copies
// the first Tovren.ini and Kwwizard.ini from the program folder when the user has none,
// and names the work and undo folders (ClearWorkFolders creates them).
// Returns the message to show once when the settings folder cannot be created, else empty.
QString SetUpAppFolders(TAppFolders& folders, const QString& programFile);

// After ClearWorkFolders: the message to show once at start-up when the work folders
// could not be made or cannot be written (nothing can be opened then), else empty.
// Empty as well when the settings folder itself is missing: its own message says it.
QString WorkFolderMessage(const TAppFolders& folders);

// A settings file that is not read (a pipe, a device, a file far larger than any
// settings file) is moved aside to "<name>.bak" before anything reads it, and start-up
// goes on with the defaults: the message that says so, else empty.
QString SetRefusedSettingsFileAside(const QString& settingsFileName);

// The message shown when start-up could not write the settings file (a full disk): the
// file was left as it was.
QString SettingsNotWrittenMessage(const QString& settingsFileName);

// Creates WorkFolder and UndoFolder when missing and deletes every file in both.
// Never touches anything else: it does nothing unless both folders are set and lie
// where SetUpAppFolders put them under an established settings folder, follows no
// symbolic link, and leaves sub-folders (Undo/ among them) in place.
void ClearWorkFolders();
void ClearWorkFolders(const TAppFolders& folders);
