#include "paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString envValue(const char* name) { return qEnvironmentVariable(name); }

QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

QString AppDataFolder() {
    QString folder = envValue("APPDATA");
    if (folder.isEmpty())
        folder = envValue("XDG_CONFIG_HOME");
    if (folder.isEmpty())
        folder = envValue("HOME") + QStringLiteral("/.config");
    return withoutTrailingSlash(folder);
}

QString SettingsFolderPath() { return AppDataFolder() + QStringLiteral("/Tovren/"); }

QString ProgramFilePath() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? QString() : QString::fromStdString(exe.string());
}

namespace {

// A folder that only this user can change: a folder (a link to one is taken only when
// followLink), owned by the user, not writable by group or others (private: not open
// to them at all).
bool isUsersOwnFolder(const QString& folder, bool followLink, bool privateToUser) {
    struct stat st {};
    const QByteArray path = QFile::encodeName(folder);
    if ((followLink ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) != 0)
        return false;
    const mode_t closed = privateToUser ? 077 : 022;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & closed) == 0;
}

// Closes a folder of the user's own (not a link) to everyone else. Through a descriptor
// of the folder itself: the name cannot be swapped for a link between check and change.
void makePrivate(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) != 0)
        ::fchmod(fd, 0700);
    ::close(fd);
}

// The folder, made mode 0700 when missing, when it is a private folder of the user's;
// else empty, with one warning per folder. repair: a folder of the user's own that is
// open to others is made private first.
QString privateFolder(const QString& folder, bool repair) {
    ::mkdir(QFile::encodeName(folder).constData(), 0700); // EEXIST is checked below like any other
    if (repair)
        makePrivate(folder);
    if (isUsersOwnFolder(folder, false, true))
        return folder;
    static QStringList warned;
    if (!warned.contains(folder)) {
        warned.append(folder);
        qWarning("TovrenKW: %s is not a private folder of this user's; no lock or socket is placed there",
                 qPrintable(folder));
    }
    return QString();
}

} // namespace

QString SessionRuntimeFolderPath() {
    const QString folder = withoutTrailingSlash(envValue("XDG_RUNTIME_DIR"));
    return !folder.isEmpty() && isUsersOwnFolder(folder, true, false) ? folder : QString();
}

QString PrivateTempFolderPath() {
    // In the shared temporary folder, a folder of ours that is open to others may hold
    // what they put there: it is not taken, nor made private.
    return privateFolder(withoutTrailingSlash(QDir::tempPath()) + QStringLiteral("/TovrenKW-") +
                             QString::number(::getuid()),
                         false);
}

QString SettingsRuntimeFolderPath() {
    // The settings folder is the user's own, below the home folder; its creation here
    // is the one start-up makes anyway (the configuration folder above it included),
    // done a little earlier.
    // A "Run" of the user's own that lost its mode (restored from an archive, copied
    // under another umask) is only closed again: nobody else could write below the
    // user's settings folder.
    CreateDirPath(SettingsFolderPath());
    return privateFolder(SettingsRuntimeFolderName(), true);
}

QString SettingsRuntimeFolderName() { return SettingsFolderPath() + QStringLiteral("Run"); }

TFolderRefusal PrivateFolderRefusal(const QString& folder) {
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return TFolderRefusal::Missing;
    if (!S_ISDIR(st.st_mode))
        return TFolderRefusal::NotAFolder;
    if (st.st_uid != ::getuid())
        return TFolderRefusal::OthersOwn;
    return (st.st_mode & 077) != 0 ? TFolderRefusal::OpenToOthers : TFolderRefusal::None;
}

QString RuntimeFolderPath() {
    QString folder = SessionRuntimeFolderPath();
    if (folder.isEmpty())
        folder = PrivateTempFolderPath();
    if (folder.isEmpty())
        folder = SettingsRuntimeFolderPath();
    return folder;
}

QString IncludeTrailingPathDelimiter(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString ExtractFilePath(const QString& fileName) {
    return fileName.left(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtractFileName(const QString& fileName) {
    return fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtractFileExt(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < fileName.lastIndexOf(QLatin1Char('/')))
        return QString();
    return fileName.mid(dot);
}

QString ChangeFileExt(const QString& fileName, const QString& extension) {
    const QString ext = ExtractFileExt(fileName);
    return fileName.left(fileName.size() - ext.size()) + extension;
}

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool SameFileName(const QString& a, const QString& b) { return SameText(a, b); }

bool FileExists(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.exists() && !info.isDir();
}

bool DirectoryExists(const QString& folder) { return QFileInfo(folder).isDir(); }

bool DirectoryWritable(const QString& folder) {
    return DirectoryExists(folder) &&
           ::access(QFile::encodeName(withoutTrailingSlash(folder)).constData(), W_OK | X_OK) == 0;
}

bool CreateDir(const QString& folder) {
    if (DirectoryExists(folder))
        return true;
    return ::mkdir(QFile::encodeName(withoutTrailingSlash(folder)).constData(), 0700) == 0 || DirectoryExists(folder);
}

bool CreateDirPath(const QString& folder) {
    const QString path = withoutTrailingSlash(folder);
    if (path.isEmpty() || DirectoryExists(path))
        return !path.isEmpty();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !CreateDirPath(path.left(slash)))
        return false;
    return CreateDir(path);
}

namespace {
// The entry of folder that name denotes: name itself when it exists, else the first entry
// (in name order) equal to it without regard to case; empty when there is none.
QString storedName(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(name)) || QFileInfo(dir.filePath(name)).isSymLink())
        return name;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}
} // namespace

QString GetLongFileName(const QString& fileName) {
    if (fileName.isEmpty())
        return {};
    const QString path = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString result;
    bool found = true;
    for (const QString& part : parts) {
        const QString folder = result.isEmpty() ? QStringLiteral("/") : result;
        const QString stored = found ? storedName(folder, part) : QString();
        found = !stored.isEmpty();
        result += QLatin1Char('/') + (found ? stored : part);
    }
    return result.isEmpty() ? QStringLiteral("/") : result;
}
