#include "paths.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>
#include <filesystem>
#include <system_error>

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
QString xdgRuntimeFolder() {
    const QString folder = withoutTrailingSlash(envValue("XDG_RUNTIME_DIR"));
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}
} // namespace

QString RuntimeFolderPath() {
    const QString folder = xdgRuntimeFolder();
    return folder.isEmpty() ? withoutTrailingSlash(QDir::tempPath()) : folder;
}

bool RuntimeFolderIsPrivate() { return !xdgRuntimeFolder().isEmpty(); }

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

bool CreateDir(const QString& folder) {
    if (DirectoryExists(folder))
        return true;
    return QDir().mkdir(withoutTrailingSlash(folder));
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
