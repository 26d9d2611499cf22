#pragma once
// The one codec for the text files the system reads and writes (settings, wizard
// sets, list files, Save.ini, Text<n>.txt, the hand-over text).
//
// Reading: a UTF-8 byte-order mark, or bytes that are valid UTF-8, mean UTF-8;
// anything else is CP932 (Shift_JIS as Windows writes it).
// Writing: CP932 when every character has a CP932 form, so files move to and from
// the Windows program unchanged; otherwise UTF-8 with a byte-order mark, so that
// nothing is lost.

#include <QByteArray>
#include <QString>
#include <optional>

// Decodes a whole text file's bytes by the reading rule above.
QString DecodeText(const QByteArray& bytes);
// Encodes a whole text file's contents by the writing rule above.
QByteArray EncodeText(const QString& text);

// CP932 alone. Bytes that are not CP932 decode to U+FFFD each, never stop the text.
QString FromCp932(const QByteArray& bytes);
// nullopt when some character has no CP932 form.
std::optional<QByteArray> ToCp932(const QString& text);

bool IsValidUtf8(const QByteArray& bytes);
