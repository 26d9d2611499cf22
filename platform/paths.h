#pragma once
// Where the system's folders lie on this machine, and the path helpers the system's
// code uses. Folder paths end in "/" wherever the system's end in a backslash.
// File-name and extension comparisons are case-insensitive where the system says so;
// use SameText / SameFileName for them.

#include <QString>

// APPDATA when it is set and not empty, else $XDG_CONFIG_HOME, else $HOME/.config;
// without a trailing "/".
QString AppDataFolder();
// <AppDataFolder>/Tovren/ : the per-user settings folder, shared with the support library.
QString SettingsFolderPath();
// The running program's full file name (what Windows' ParamStr(0) gives).
QString ProgramFilePath();
// Where per-session runtime files (the single-instance lock, the message sockets) live,
// without a trailing "/": the session's runtime folder (SessionRuntimeFolderPath);
// else "TovrenKW-<uid>" in the temporary folder (PrivateTempFolderPath); else, when
// someone else holds that name, the folder "Run" inside the settings folder
// (SettingsRuntimeFolderPath). Each fallback is created mode 0700 and checked on every
// call (a real folder, not a link, owned by the user, closed to everyone else), since
// in a shared folder another user could otherwise create our lock or socket first.
// Empty when none can be had: nothing is then placed where others could reach it.
QString RuntimeFolderPath();
// $XDG_RUNTIME_DIR when it is a folder of this user's that nobody else may write; else
// empty.
QString SessionRuntimeFolderPath();
// The private folder under the temporary folder, made and checked as described above;
// empty when it is not safe to use.
QString PrivateTempFolderPath();
// The private folder "Run" inside the settings folder (SettingsFolderPath), which only
// the user controls: the single-instance lock and the message socket's address lie
// there. Made (with the settings folder and the folders above it when missing) and
// checked as described above; empty when it is not safe to use.
// A "Run" of the user's own that is open to others is made private again (mode 0700).
QString SettingsRuntimeFolderPath();
// That folder's name, whatever it is: <SettingsFolderPath>Run, without a trailing "/".
QString SettingsRuntimeFolderName();

// What keeps a folder from being a private folder of the user's.
enum class TFolderRefusal {
    None,         // it is one
    Missing,      // nothing of that name (or it cannot be looked at)
    NotAFolder,   // a file or a link lies there
    OthersOwn,    // a folder of another user's
    OpenToOthers, // the user's own, but open to others (its mode could not be changed)
};
TFolderRefusal PrivateFolderRefusal(const QString& folder);

QString IncludeTrailingPathDelimiter(const QString& path);
// Everything up to and including the last "/"; empty when there is none.
QString ExtractFilePath(const QString& fileName);
QString ExtractFileName(const QString& fileName);
// The extension with its dot (".jpg"), or empty; as the class library's ExtractFileExt.
QString ExtractFileExt(const QString& fileName);
QString ChangeFileExt(const QString& fileName, const QString& extension);

bool SameText(const QString& a, const QString& b);
bool SameFileName(const QString& a, const QString& b);

bool FileExists(const QString& fileName);
bool DirectoryExists(const QString& folder);
// A folder that exists and that this user may create files in.
bool DirectoryWritable(const QString& folder);
// Creates one folder level (its parent must exist), readable by the user only; true
// when the folder exists afterwards. An existing folder is left as it is.
bool CreateDir(const QString& folder);
// The folder and every missing folder above it, each readable by the user only.
bool CreateDirPath(const QString& folder);

// The long form of a path as the disk stores it: made absolute and clean, and each part
// spelled as its folder holds it. A part is looked up as Windows looks names up, without
// regard to case (the exact spelling first); a part that does not exist, and everything
// below it, stays as written. Names here have no short (8.3) forms to expand.
QString GetLongFileName(const QString& fileName);
