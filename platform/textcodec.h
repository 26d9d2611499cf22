#pragma once
// The one codec for the text files the system reads and writes (settings, wizard
// sets, list files, Save.ini, Text<n>.txt, the hand-over text).
//
// Reading: a UTF-8 byte-order mark, or bytes that are valid UTF-8, mean UTF-8.
// Otherwise the bytes are read both ways and the reading with fewer invalid sequences
// wins (CP932 on a tie): one stray byte in a UTF-8 file must not turn every Japanese
// value into mojibake, nor one in a CP932 file every value into replacement marks.
// Writing: CP932 when every character has a CP932 form, so every reader of these
// formats, which expects CP932, takes the file unchanged; otherwise UTF-8 with a
// byte-order mark, so that nothing is lost.

#include <QByteArray>
#include <QString>
#include <optional>

// Decodes a whole text file's bytes by the reading rule above.
QString DecodeText(const QByteArray& bytes);

// What becomes of a byte sequence that the chosen reading cannot decode.
enum class TInvalidBytes {
    Replace, // one U+FFFD each, so a reader sees that something stood there
    Drop,    // nothing: for a rewrite, which must not turn one bad byte into a
             // character that only UTF-8 can hold
};

// The same, with the number of byte sequences that the chosen reading could not
// decode. A file read with any such sequence is not what its writer meant; whoever
// rewrites it keeps a copy first (KeepCopyBeforeRewrite) and writes the text read with
// TInvalidBytes::Drop. The reading chosen is the same either way.
struct TDecodedText {
    QString Text;
    qsizetype InvalidSequences = 0;
};
TDecodedText DecodeTextCounted(const QByteArray& bytes, TInvalidBytes invalid = TInvalidBytes::Replace);

// Copies a text file that did not decode cleanly to "<name>.bak" beside it (replacing
// an older copy), so that rewriting it loses none of its bytes. True when the copy
// exists afterwards.
bool KeepCopyBeforeRewrite(const QString& fileName);
// Encodes a whole text file's contents by the writing rule above.
QByteArray EncodeText(const QString& text);

// For the profile files (settings, wizard sets), whose readers take every byte as CP932:
// one value without a CP932 form must not turn the whole file into UTF-8, which such a
// reader misreads. CP932 whenever every character has a form; otherwise a file that already
// was UTF-8 with a byte-order mark stays so (nothing is lost), and any other file stays
// CP932 with each such character written as its best fit (ToCp932BestFit).
QByteArray EncodeProfileText(const QString& text, bool wasUtf8WithMark);
bool StartsWithUtf8Mark(const QByteArray& bytes);

// CP932 in which a character without a form becomes its letter without accents where
// that has one ("é" "e"), else "?": the way Windows writes such a character to an ANSI
// file.
QByteArray ToCp932BestFit(const QString& text);

// CP932 alone. Bytes that are not CP932 decode to U+FFFD each (or to nothing), never
// stop the text; invalid, when given, counts them.
QString FromCp932(const QByteArray& bytes, qsizetype* invalid = nullptr,
                  TInvalidBytes invalidBytes = TInvalidBytes::Replace);
// nullopt when some character has no CP932 form.
std::optional<QByteArray> ToCp932(const QString& text);

bool IsValidUtf8(const QByteArray& bytes);
// The number of places where the bytes are not UTF-8 (0 for valid UTF-8).
qsizetype CountInvalidUtf8(const QByteArray& bytes);
