#pragma once
// Reading a small file whole that a name given from outside points to. The name may lead
// anywhere: a FIFO, whose open would wait for a writer for ever, or a device such as
// /dev/zero, which never ends. Only a regular file within the size given is read; the
// checks are made on the file that was opened, not on the name.

#include <QByteArray>
#include <QString>

#include <cstdint>

enum class TRegularFileRead { Read, Missing, NotRegular, TooLarge, Failed };

// The file's bytes in bytes when the result is Read; bytes is empty otherwise.
TRegularFileRead ReadRegularFile(const QString& fileName, qint64 maxBytes, QByteArray& bytes);

// What tells one state of a file on disk from another without reading it: a write in
// place changes its size or times, a file put in place by rename its inode.
struct TFileStamp {
    bool Exists = false;
    std::uint64_t Device = 0, Inode = 0;
    std::int64_t Size = 0;
    std::int64_t Modified = 0, Changed = 0; // nanoseconds
    bool operator==(const TFileStamp&) const = default;
};
// The file's stamp now; not Exists when it cannot be found.
TFileStamp FileStampOf(const QString& fileName);
