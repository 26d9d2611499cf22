#include "inifile.h"

#include "numeric.h"
#include "textcodec.h"

#include <QFile>
#include <QSaveFile>
#include <optional>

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
};

// How a file is read: to look a value up (an undecodable byte shows as U+FFFD), or to
// be rewritten (it is left out: a U+FFFD has no CP932 form and would turn the whole
// file into UTF-8, which the Windows program that shares it misreads).
enum class TLoadFor { Reading, Rewriting };

Lines split(const QString& text) {
    Lines result;
    if (text.isEmpty())
        return result;
    if (!text.contains(QStringLiteral("\r\n")) && text.contains(QLatin1Char('\n')))
        result.eol = QStringLiteral("\n");
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            result.lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    result.endsWithEol = start == n;
    if (start < n)
        result.lines.append(text.mid(start));
    return result;
}

Lines load(const QString& fileName, TLoadFor purpose = TLoadFor::Reading) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const TDecodedText decoded = DecodeTextCounted(
        f.readAll(), purpose == TLoadFor::Rewriting ? TInvalidBytes::Drop : TInvalidBytes::Replace);
    Lines result = split(decoded.Text);
    result.unclean = decoded.InvalidSequences > 0;
    return result;
}

bool store(const QString& fileName, const Lines& file) {
    if (file.unclean && !KeepCopyBeforeRewrite(fileName))
        return false;
    QString text = file.lines.join(file.eol);
    if (!file.lines.isEmpty() && file.endsWithEol)
        text += file.eol;
    QSaveFile f(fileName);
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = EncodeText(text);
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

// The name of a section header line, or nullopt for any other line.
std::optional<QString> sectionName(const QString& line) {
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

std::optional<KeyLine> keyLine(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    KeyLine k{trimmed(QStringView(line).left(eq)), trimmed(QStringView(line).mid(eq + 1))};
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
    Lines file = load(fileName_, TLoadFor::Rewriting);
    const QString name = trimmed(key);
    auto range = findSection(file.lines, section);
    if (!range) {
        file.lines.append(QLatin1Char('[') + trimmed(section) + QLatin1Char(']'));
        file.lines.append(name + QLatin1Char('=') + value);
        file.endsWithEol = true;
        return store(fileName_, file);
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
    return store(fileName_, file);
}

bool IniFile::WriteInteger(const QString& section, const QString& key, std::int32_t value) {
    return WriteString(section, key, QString::number(value));
}

bool IniFile::DeleteKey(const QString& section, const QString& key) {
    Lines file = load(fileName_, TLoadFor::Rewriting);
    auto range = findSection(file.lines, section);
    if (!range)
        return true;
    const qsizetype at = findKey(file.lines, *range, key);
    if (at < 0)
        return true;
    file.lines.removeAt(at);
    return store(fileName_, file);
}

bool IniFile::EraseSection(const QString& section) {
    Lines file = load(fileName_, TLoadFor::Rewriting);
    auto range = findSection(file.lines, section);
    if (!range)
        return true;
    file.lines.remove(range->first - 1, range->second - range->first + 1);
    return store(fileName_, file);
}

// ---------------------------------------------------------------------------------------

IniSnapshot::IniSnapshot(const QByteArray& bytes) {
    const Lines file = split(DecodeText(bytes));
    QHash<QString, QString>* open = nullptr;
    for (const QString& line : file.lines) {
        if (auto name = sectionName(line)) {
            const QString folded = name->toCaseFolded();
            // Only the first section of a name is ever looked at.
            open = sections_.contains(folded) ? nullptr : &sections_[folded];
            continue;
        }
        if (open == nullptr)
            continue;
        if (auto k = keyLine(line)) {
            const QString key = k->key.toCaseFolded();
            if (!open->contains(key))
                open->insert(key, k->value);
        }
    }
}

std::optional<QString> IniSnapshot::Find(const QString& section, const QString& key) const {
    const auto s = sections_.constFind(trimmed(section).toCaseFolded());
    if (s == sections_.constEnd())
        return std::nullopt;
    const auto k = s->constFind(trimmed(key).toCaseFolded());
    if (k == s->constEnd())
        return std::nullopt;
    return *k;
}

QString IniSnapshot::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    const std::optional<QString> value = Find(section, key);
    return value ? unquoted(*value).left(IniFile::MaxStringLength) : defaultValue;
}

std::int32_t IniSnapshot::ReadInteger(const QString& section, const QString& key, std::int32_t defaultValue) const {
    return StrToIntDef(ReadString(section, key, QString()), defaultValue);
}

bool IniSnapshot::ValueExists(const QString& section, const QString& key) const {
    return Find(section, key).has_value();
}
