#pragma once
// Reading a small file whole that a name given from outside points to. The name may lead
// anywhere: a FIFO, whose open would wait for a writer for ever, or a device such as
// /dev/zero, which never ends. Only a regular file within the size given is read; the
// checks are made on the file that was opened, not on the name.

#include <QByteArray>
#include <QString>

enum class TRegularFileRead { Read, Missing, NotRegular, TooLarge, Failed };

// The file's bytes in bytes when the result is Read; bytes is empty otherwise.
TRegularFileRead ReadRegularFile(const QString& fileName, qint64 maxBytes, QByteArray& bytes);
