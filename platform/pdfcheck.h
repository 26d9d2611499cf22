#pragma once
// Whether a PDF file reached its disk whole. Qt's PDF writer does not report failed
// writes (a full disk, a quota), so the job's file is checked against its own structure
// before it replaces anything: it must end with the "%%EOF" line, the cross-reference
// table must stand where "startxref" says, and every object the table lists must begin
// where the table says. A file that lost any of its writes, at its end or in its middle,
// fails.

#include <QByteArray>
#include <QString>

bool PdfBytesWhole(QByteArrayView bytes);
// The same for a file (mapped, not read: a page at printer resolution may be large);
// false when it cannot be read.
bool PdfFileWhole(const QString& fileName);
