#include "inifile.h"

#include "filereplace.h"
#include "numeric.h"
#include "regularfile.h"
#include "textcodec.h"

#include <QFile>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString trimmed(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

// The file as lines, with the line ending it used, so a rewrite keeps both.
struct Lines {
    QStringList lines;
    QString eol = QStringLiteral("\r\n");
    bool endsWithEol = true;
    // Some bytes of the file could not be decoded: they are gone from the lines, so the
    // file is copied aside before it is first rewritten.
    bool unclean = false;
    // The file was UTF-8 with a byte-order mark: a value without a CP932 form may keep it so.
    bool utf8Mark = false;
};

// How a file is read: to look a value up (an undecodable byte shows as U+FFFD), or to
// be rewritten (it is left out: a U+FFFD has no CP932 form and would turn the whole
// file into UTF-8, which a profile reader that takes every byte as CP932 misreads).
enum class TLoadFor { Reading, Rewriting };

// Calls take(line) for each line of text, a line ending at CR LF, CR or LF; true when
// the text ends at a line break.
template <typename Take>
bool forEachLine(QStringView text, Take take) {
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        take(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        take(text.mid(start));
    return start == n;
}

Lines split(const QString& text) {
    Lines result;
    if (text.isEmpty())
        return result;
    if (!text.contains(QStringLiteral("\r\n")) && text.contains(QLatin1Char('\n')))
        result.eol = QStringLiteral("\n");
    result.endsWithEol = forEachLine(text, [&result](QStringView line) { result.lines.append(line.toString()); });
    return result;
}

Lines decode(const QByteArray& bytes, TLoadFor purpose) {
    const TDecodedText decoded =
        DecodeTextCounted(bytes, purpose == TLoadFor::Rewriting ? TInvalidBytes::Drop : TInvalidBytes::Replace);
    Lines result = split(decoded.Text);
    result.unclean = decoded.InvalidSequences > 0;
    result.utf8Mark = StartsWithUtf8Mark(bytes);
    return result;
}

QByteArray encode(const Lines& file) {
    QString text = file.lines.join(file.eol);
    if (!file.lines.isEmpty() && file.endsWithEol)
        text += file.eol;
    return EncodeProfileText(text, file.utf8Mark);
}

// A file's bytes as they are on disk, read only from a regular file within the bound:
// a pipe would block and a device or a huge file never end.
struct DiskBytes {
    TProfileFileState state = TProfileFileState::Missing;
    QByteArray bytes;
};

DiskBytes readFromDisk(const QString& fileName) {
    DiskBytes result;
    switch (ReadRegularFile(fileName, MaxProfileFileBytes, result.bytes)) {
    case TRegularFileRead::Read:
        result.state = TProfileFileState::Readable;
        break;
    case TRegularFileRead::NotRegular:
        result.state = TProfileFileState::NotRegular;
        break;
    case TRegularFileRead::TooLarge:
        result.state = TProfileFileState::TooLarge;
        break;
    case TRegularFileRead::Missing:
    case TRegularFileRead::Failed:
        // A name that cannot be opened or read (missing, unreadable, a socket) reads as
        // missing, as an unreadable file always did.
        break;
    }
    return result;
}

bool refused(TProfileFileState state) {
    return state == TProfileFileState::NotRegular || state == TProfileFileState::TooLarge;
}

Lines decode(const DiskBytes& disk, TLoadFor purpose) {
    return disk.state == TProfileFileState::Readable ? decode(disk.bytes, purpose) : Lines{};
}

// The entry itself is renamed (a link stays a link, a pipe a pipe): nothing of it is
// read or copied.
bool setAside(const QString& fileName) {
    const QByteArray name = QFile::encodeName(fileName);
    const QByteArray aside = QFile::encodeName(fileName + QStringLiteral(".bak"));
    return ::rename(name.constData(), aside.constData()) == 0;
}

// Stores file's lines over what the name held, in the state the caller read it in.
bool storeOnDisk(const QString& fileName, const Lines& file, TProfileFileState state) {
    if (refused(state)) {
        if (!setAside(fileName))
            return false;
    } else if (file.unclean && !KeepCopyBeforeRewrite(fileName)) {
        return false;
    }
    QString error;
    return ReplaceWithBytes(fileName, encode(file), error);
}

// One change of a write: true when the file changed and has to be stored.
using Change = std::function<bool(Lines&)>;

// A file whose writes an IniFileBatch holds: the file as it was on disk when last looked
// at, its lines with the held writes applied (read and rewrite forms: they differ only in
// a file that did not decode cleanly and that nothing was written to yet), and the
// writes, to be applied to the file on disk in their order at the end.
struct HeldFile {
    TFileStamp stamp; // of the file as the lines were read from it
    Lines reading;
    Lines rewriting;
    std::vector<Change> changes;

    // The held lines made again from the file on disk when someone else (the support
    // library, another program) wrote it: their write is seen, and the held writes stay
    // on top of it, as they will at the end.
    void Refresh(const QString& fileName) {
        // Stamped before it is read: a write in between shows as a change next time.
        stamp = FileStampOf(fileName);
        const DiskBytes disk = readFromDisk(fileName);
        rewriting = decode(disk, TLoadFor::Rewriting);
        for (const Change& change : changes)
            change(rewriting);
        reading = rewriting.unclean && changes.empty() ? decode(disk, TLoadFor::Reading) : rewriting;
    }
    void RefreshWhenChanged(const QString& fileName) {
        if (!(FileStampOf(fileName) == stamp))
            Refresh(fileName);
    }
};

std::mutex heldMutex;
std::map<QString, HeldFile> heldFiles;

Lines load(const QString& fileName, TLoadFor purpose = TLoadFor::Reading) {
    {
        const std::lock_guard lock(heldMutex);
        const auto held = heldFiles.find(fileName);
        if (held != heldFiles.end()) {
            held->second.RefreshWhenChanged(fileName);
            return purpose == TLoadFor::Reading ? held->second.reading : held->second.rewriting;
        }
    }
    return decode(readFromDisk(fileName), purpose);
}

// Applies a write to the file: at once, or to the held contents when a batch holds it.
bool rewrite(const QString& fileName, const Change& change) {
    {
        const std::lock_guard lock(heldMutex);
        const auto held = heldFiles.find(fileName);
        if (held != heldFiles.end()) {
            HeldFile& file = held->second;
            file.RefreshWhenChanged(fileName);
            if (change(file.rewriting)) {
                file.changes.push_back(change);
                file.reading = file.rewriting;
            }
            return true;
        }
    }
    const DiskBytes disk = readFromDisk(fileName);
    Lines file = decode(disk, TLoadFor::Rewriting);
    return !change(file) || storeOnDisk(fileName, file, disk.state);
}

// The name of a section header line, or nullopt for any other line.
std::optional<QString> sectionName(QStringView line) {
    const QString t = trimmed(line);
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        close = t.size();
    return trimmed(QStringView(t).mid(1, close - 1));
}

struct KeyLine {
    QString key;
    QString value;
};

std::optional<KeyLine> keyLine(QStringView line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    KeyLine k{trimmed(line.left(eq)), trimmed(line.mid(eq + 1))};
    if (k.key.isEmpty())
        return std::nullopt;
    return k;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// [first line after the header, end) of the first section of that name; nullopt if absent.
std::optional<std::pair<qsizetype, qsizetype>> findSection(const QStringList& lines, const QString& section) {
    const QString wanted = trimmed(section);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto name = sectionName(lines[i]);
        if (!name || !sameName(*name, wanted))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !sectionName(lines[end]))
            ++end;
        return std::make_pair(i + 1, end);
    }
    return std::nullopt;
}

qsizetype findKey(const QStringList& lines, std::pair<qsizetype, qsizetype> range, const QString& key) {
    const QString wanted = trimmed(key);
    for (qsizetype i = range.first; i < range.second; ++i) {
        auto k = keyLine(lines[i]);
        if (k && sameName(k->key, wanted))
            return i;
    }
    return -1;
}

QString unquoted(const QString& value) {
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

std::optional<QString> lookUp(const QString& fileName, const QString& section, const QString& key) {
    const Lines file = load(fileName);
    auto range = findSection(file.lines, section);
    if (!range)
        return std::nullopt;
    const qsizetype at = findKey(file.lines, *range, key);
    if (at < 0)
        return std::nullopt;
    return keyLine(file.lines[at])->value;
}

} // namespace

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    auto value = lookUp(fileName_, section, key);
    if (!value)
        return defaultValue;
    return unquoted(*value).left(MaxStringLength);
}

std::int32_t IniFile::ReadInteger(const QString& section, const QString& key, std::int32_t defaultValue) const {
    return StrToIntDef(ReadString(section, key, QString()), defaultValue);
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
    return lookUp(fileName_, section, key).has_value();
}

bool IniFile::SectionExists(const QString& section) const {
    return findSection(load(fileName_).lines, section).has_value();
}

QStringList IniFile::ReadSections() const {
    QStringList names;
    for (const QString& line : load(fileName_).lines)
        if (auto name = sectionName(line))
            names.append(*name);
    return names;
}

QStringList IniFile::ReadSection(const QString& section) const {
    const Lines file = load(fileName_);
    QStringList keys;
    if (auto range = findSection(file.lines, section))
        for (qsizetype i = range->first; i < range->second; ++i)
            if (auto k = keyLine(file.lines[i]))
                keys.append(k->key);
    return keys;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    return rewrite(fileName_, [section = trimmed(section), name = trimmed(key), value](Lines& file) {
        auto range = findSection(file.lines, section);
        if (!range) {
            file.lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            file.lines.append(name + QLatin1Char('=') + value);
            file.endsWithEol = true;
            return true;
        }
        const qsizetype at = findKey(file.lines, *range, name);
        if (at >= 0) {
            file.lines[at] = keyLine(file.lines[at])->key + QLatin1Char('=') + value;
        } else {
            // After the section's last non-blank line, so blank separators stay between sections.
            qsizetype insertAt = range->second;
            while (insertAt > range->first && trimmed(file.lines[insertAt - 1]).isEmpty())
                --insertAt;
            file.lines.insert(insertAt, name + QLatin1Char('=') + value);
            if (insertAt == file.lines.size() - 1)
                file.endsWithEol = true;
        }
        return true;
    });
}

bool IniFile::WriteInteger(const QString& section, const QString& key, std::int32_t value) {
    return WriteString(section, key, QString::number(value));
}

bool IniFile::DeleteKey(const QString& section, const QString& key) {
    return rewrite(fileName_, [section, key](Lines& file) {
        auto range = findSection(file.lines, section);
        if (!range)
            return false;
        const qsizetype at = findKey(file.lines, *range, key);
        if (at < 0)
            return false;
        file.lines.removeAt(at);
        return true;
    });
}

bool IniFile::EraseSection(const QString& section) {
    return rewrite(fileName_, [section](Lines& file) {
        auto range = findSection(file.lines, section);
        if (!range)
            return false;
        file.lines.remove(range->first - 1, range->second - range->first + 1);
        return true;
    });
}

// ---------------------------------------------------------------------------------------

TProfileFileState ProfileFileState(const QString& fileName) { return readFromDisk(fileName).state; }

bool SetRefusedProfileFileAside(const QString& fileName) {
    return refused(readFromDisk(fileName).state) && setAside(fileName);
}

// ---------------------------------------------------------------------------------------

IniFileBatch::IniFileBatch(const QString& fileName) : fileName_(fileName) {
    HeldFile held;
    held.Refresh(fileName_);
    const std::lock_guard lock(heldMutex);
    holding_ = heldFiles.emplace(fileName_, std::move(held)).second;
}

IniFileBatch::~IniFileBatch() { Commit(); }

bool IniFileBatch::Commit() {
    if (!holding_)
        return true;
    holding_ = false;
    std::vector<Change> changes;
    {
        const std::lock_guard lock(heldMutex);
        const auto held = heldFiles.find(fileName_);
        changes = std::move(held->second.changes);
        heldFiles.erase(held);
    }
    if (changes.empty())
        return true;
    // Read anew: what someone else wrote meanwhile stays, unless a held write changed it.
    const DiskBytes disk = readFromDisk(fileName_);
    Lines file = decode(disk, TLoadFor::Rewriting);
    bool changed = false;
    for (const Change& change : changes)
        changed = change(file) || changed;
    return !changed || storeOnDisk(fileName_, file, disk.state);
}

// ---------------------------------------------------------------------------------------

IniSnapshot::IniSnapshot(const QByteArray& bytes, const QString& section, const TKeyFilter& keep)
    : section_(trimmed(section)) {
    bool inside = false, seen = false;
    // One line: a section header opens or closes the section; a key line of the open
    // section is kept when wanted and not kept already.
    forEachLine(DecodeText(bytes), [&](QStringView line) {
        if (const std::optional<QString> name = sectionName(line)) {
            // Only the first section of a name is ever looked at.
            inside = !seen && sameName(*name, section_);
            seen = seen || inside;
            return;
        }
        if (!inside)
            return;
        const std::optional<KeyLine> k = keyLine(line);
        if (!k || (keep && !keep(k->key)))
            return;
        const QString folded = k->key.toCaseFolded();
        if (!values_.contains(folded))
            values_.insert(folded, unquoted(k->value).left(IniFile::MaxStringLength));
    });
}

std::optional<QString> IniSnapshot::Find(const QString& section, const QString& key) const {
    if (!sameName(trimmed(section), section_))
        return std::nullopt;
    const auto k = values_.constFind(trimmed(key).toCaseFolded());
    if (k == values_.constEnd())
        return std::nullopt;
    return *k;
}

QString IniSnapshot::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    return Find(section, key).value_or(defaultValue);
}

std::int32_t IniSnapshot::ReadInteger(const QString& section, const QString& key, std::int32_t defaultValue) const {
    return StrToIntDef(ReadString(section, key, QString()), defaultValue);
}

bool IniSnapshot::ValueExists(const QString& section, const QString& key) const {
    return Find(section, key).has_value();
}
