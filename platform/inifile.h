#pragma once
// Windows profile (ini) files as GetPrivateProfileString and WritePrivateProfileString
// treat them: sections in brackets, "key=value" lines, section and key names matched
// without regard to case, the first match wins, values trimmed and freed of one pair
// of enclosing quotes, strings read up to 2047 characters.
//
// Nothing is cached: every call reads the file anew, so a write by anyone else (the
// support library, another program) is seen by the next read. A write rewrites the
// file with every other line as it was; the file is created by the first write.
// Text goes through the codec of textcodec.h.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>

inline constexpr qint64 MaxProfileFileBytes = qint64(1) << 20;

enum class TProfileFileState { Missing, Readable, NotRegular, TooLarge };
TProfileFileState ProfileFileState(const QString& fileName);
// Moves a file that is not read (NotRegular, TooLarge) aside to "<name>.bak" now, the
// entry itself, replacing an older copy; true when it was moved.
bool SetRefusedProfileFileAside(const QString& fileName);

class IniFile {
public:
    static constexpr int MaxStringLength = 2047;

    explicit IniFile(QString fileName) : fileName_(std::move(fileName)) {}
    const QString& FileName() const { return fileName_; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal; "0x.." (more than two characters) or "$.." hexadecimal; a missing key,
    // an empty value or one that does not convert yields defaultValue.
    std::int32_t ReadInteger(const QString& section, const QString& key, std::int32_t defaultValue) const;
    bool ValueExists(const QString& section, const QString& key) const;
    bool SectionExists(const QString& section) const;
    QStringList ReadSections() const;
    // The key names of a section, in file order.
    QStringList ReadSection(const QString& section) const;

    // Each returns false when the file could not be written (nothing changes then).
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, std::int32_t value);
    bool DeleteKey(const QString& section, const QString& key);
    bool EraseSection(const QString& section);

private:
    QString fileName_;
};

// Holds the writes to one profile file for a run of many writes in a row (the start-up
// writes back most settings it reads): while the batch lives, every IniFile on that
// file name reads and writes a copy in memory, so each read still sees every write
// before it; at the end the file is read anew, the writes are applied to it in their
// order and it is written once. What another module or program writes to the file
// meanwhile (the support library's dialogs, a program handing a file over) is seen by
// the next read and stays, unless a held write changed the same key: every access
// compares the file with what the copy was made from. A second batch on a file already
// held holds nothing.
class IniFileBatch {
public:
    explicit IniFileBatch(const QString& fileName);
    ~IniFileBatch();
    IniFileBatch(const IniFileBatch&) = delete;
    IniFileBatch& operator=(const IniFileBatch&) = delete;

    // Writes the held writes now and ends the batch; false when the file could not be
    // written.
    bool Commit();

private:
    QString fileName_;
    bool holding_ = false;
};

// One section of a profile file's bytes read once, looked up by the same rules as
// IniFile (first section of the name, first key in it, values trimmed and unquoted). For
// files read key by key in bulk, where rereading the file for every key would cost its
// size each time. Only what the reader asks for is kept: the first section of the name
// given, and in it the keys `keep` takes (every key when it is empty), each value cut to
// what ReadString gives; every other line is passed over without being held.
class IniSnapshot {
public:
    // Whether a key, as written in the file (outer blanks removed), is one to keep.
    using TKeyFilter = std::function<bool(QStringView key)>;
    IniSnapshot(const QByteArray& bytes, const QString& section, const TKeyFilter& keep = {});

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    std::int32_t ReadInteger(const QString& section, const QString& key, std::int32_t defaultValue) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // How many values are held.
    qsizetype KeptValues() const { return values_.size(); }

private:
    std::optional<QString> Find(const QString& section, const QString& key) const;
    QString section_;
    // Case-folded key -> value as ReadString gives it.
    QHash<QString, QString> values_;
};
