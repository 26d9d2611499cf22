/*
 * Lays out the per-user folders, builds the start-up messages about them, and empties the work
 * folders. SetUpAppFolders must run first: it fills the TAppFolders that ClearWorkFolders checks
 * its paths against, and ClearWorkFolders creates the work and undo folders that WorkFolderMessage
 * then tests. AppFolders holds one shared instance, whose SettingsFileName the settings helpers
 * read. Emptying goes through std::filesystem with error codes, so no step throws, and a failing
 * entry or folder is passed over.
 */
#include "appfolders.h"

#include "platform/inifile.h"
#include "platform/paths.h"

#include <QFile>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

TAppFolders& AppFolders() {
    // A function-local static, built on the first call and shared by every caller afterwards.
    static TAppFolders folders;
    return folders;
}

namespace {

// Never overwrites a copy the user already has.
void copyWhenMissing(const QString& from, const QString& to) {
    if (!FileExists(to) && FileExists(from))
        QFile::copy(from, to);
}

fs::path toPath(QString folder) {
    // Trailing slashes are cut so that parent_path gives the real parent: "…/KW/Temp/" becomes
    // "…/KW/Temp", whose parent is "…/KW". A lone "/" is kept.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return fs::path(folder.toStdString());
}

// A folder we may empty: a real directory (not a link to one) or absent.
bool isOwnFolder(const fs::path& folder) {
    std::error_code ec;
    // symlink_status reports a link as a link, so a link to a directory is refused rather than
    // followed.
    const auto status = fs::symlink_status(folder, ec);
    // On an error only a path that does not exist counts as acceptable; any other failure refuses.
    if (ec)
        return status.type() == fs::file_type::not_found;
    return status.type() == fs::file_type::directory || status.type() == fs::file_type::not_found;
}

void emptyFolder(const fs::path& folder) {
    std::error_code ec;
    // One level only, stopping at the first iteration error; sub-folders such as Undo/ are
    // skipped, while files and links of any kind are removed.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        // symlink_status: a link is removed as a link, never followed into.
        if (it->symlink_status(statusError).type() == fs::file_type::directory)
            continue;
        std::error_code removeError;
        // A file that cannot be removed is left and the loop goes on.
        fs::remove(it->path(), removeError);
    }
}

} // namespace

QString SetUpAppFolders(TAppFolders& folders, const QString& programFile) {
    folders.ProgramFolder = ExtractFilePath(programFile);

    // A new account may have no configuration folder yet (Windows always has its
    // application-data folder): it is made, as every program that keeps settings there does.
    const QString appData = AppDataFolder();
    if (!DirectoryExists(appData))
        CreateDirPath(appData);
    // The settings folder ends in "/", so the names built below join without a delimiter.
    folders.SettingsFolder = IncludeTrailingPathDelimiter(appData) + QStringLiteral("Tovren/");
    // This one result decides the message returned below, WorkFolderMessage and whether
    // ClearWorkFolders runs at all.
    folders.SettingsFolderReady = CreateDir(folders.SettingsFolder);
    copyWhenMissing(folders.ProgramFolder + QStringLiteral("Tovren.ini"),
                    folders.SettingsFolder + QStringLiteral("Tovren.ini"));
    // Named even when the folder is not ready; the settings helpers then still try the file.
    folders.SettingsFileName = folders.SettingsFolder + QStringLiteral("Tovren.ini");

    // Work and undo folders are only named here, not created.
    folders.ProgramDataFolder = folders.SettingsFolder + QStringLiteral("KW/");
    CreateDir(folders.ProgramDataFolder);
    copyWhenMissing(folders.ProgramFolder + QStringLiteral("Kwwizard.ini"),
                    folders.ProgramDataFolder + QStringLiteral("Kwwizard.ini"));

    folders.WorkFolder = folders.ProgramDataFolder + QStringLiteral("Temp/");
    folders.UndoFolder = folders.WorkFolder + QStringLiteral("Undo/");

    if (folders.SettingsFolderReady)
        return QString();
    return QStringLiteral("設定フォルダを作成できません。\r%1\r設定と作業ファイルは保存されません。")
        .arg(folders.SettingsFolder);
}

QString WorkFolderMessage(const TAppFolders& folders) {
    // No message when the settings folder failed, since its own message covers it, or when both
    // folders can be written.
    if (!folders.SettingsFolderReady || (DirectoryWritable(folders.WorkFolder) && DirectoryWritable(folders.UndoFolder)))
        return QString();
    return QStringLiteral("作業フォルダを作成できないか、書き込めません。\r%1\r画像を開くことができません。")
        .arg(folders.WorkFolder);
}

QString SetRefusedSettingsFileAside(const QString& settingsFileName) {
    const TProfileFileState state = ProfileFileState(settingsFileName);
    // Only a file that is not regular or is too large leads to a message; every other state leaves
    // the file alone.
    if (state != TProfileFileState::NotRegular && state != TProfileFileState::TooLarge)
        return QString();
    const QString why = state == TProfileFileState::NotRegular ? QStringLiteral("通常のファイルではありません")
                                                               : QStringLiteral("大きすぎます");
    // The message names the .bak copy only when moving the file aside succeeded; %1 appears twice
    // and both take the file name.
    if (SetRefusedProfileFileAside(settingsFileName))
        return QStringLiteral("設定ファイルを読み込めません（%2）。\r%1\r%1.bak として残し、既定の設定で起動します。")
            .arg(settingsFileName, why);
    return QStringLiteral("設定ファイルを読み込めません（%2）。\r%1\r既定の設定で起動します。").arg(settingsFileName, why);
}

QString SettingsNotWrittenMessage(const QString& settingsFileName) {
    return QStringLiteral("設定ファイルに書き込めません。\r%1\rディスクの空き容量が足りないか、書き込みが許可されていません。"
                          "ファイルは元のまま残し、今回の設定の変更は保存されません。")
        .arg(settingsFileName);
}

void ClearWorkFolders() { ClearWorkFolders(AppFolders()); }

void ClearWorkFolders(const TAppFolders& folders) {
    // Nothing is cleared before SetUpAppFolders has run successfully.
    if (folders.WorkFolder.isEmpty() || folders.UndoFolder.isEmpty() || !folders.SettingsFolderReady)
        return;
    // Only the two folders that SetUpAppFolders named, below the settings folder.
    if (folders.WorkFolder != folders.SettingsFolder + QStringLiteral("KW/Temp/") ||
        folders.UndoFolder != folders.WorkFolder + QStringLiteral("Undo/"))
        return;
    const fs::path work = toPath(folders.WorkFolder);
    const fs::path undo = toPath(folders.UndoFolder);
    // A link at either the KW or the Temp level refuses the whole clearing, the undo folder
    // included.
    if (!isOwnFolder(work.parent_path()) || !isOwnFolder(work))
        return;
    CreateDir(folders.WorkFolder);
    // A link named Undo is removed here as a link; the real folder is made below.
    emptyFolder(work);
    CreateDir(folders.UndoFolder);
    // Undo is checked again after creation, since a link of that name was removed only as a link
    // by the emptying above.
    if (isOwnFolder(undo))
        emptyFolder(undo);
}
