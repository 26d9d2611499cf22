#pragma once
// TPackedStream: how one member of an edit-data file holds its file. A JPEG member
// (".JPG", ".JPEG", ".JPE", any case) holds the file's bytes as they are; every other
// member holds the file's length as a 32-bit signed little-endian integer followed by
// one zlib stream of the file at level 1 (so it starts with $78 $01).
//
// Unpacking trusts nothing in the member: the declared length must be 0 or more, within
// the caller's limit and within what the compressed bytes can possibly inflate to, and
// the stream must give exactly that many bytes. So a member can neither make us
// allocate more than the caller allows nor run on past its declared end.

#include "platform/errors.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

// A member that cannot be unpacked: missing or short header, a length out of bounds,
// a broken or short zlib stream, a file that cannot be written.
class EEditDataError : public Exception {
public:
    using Exception::Exception;
};

// A member that cannot hold the picture its name says, told by its first bytes.
class EEditDataNotPicture : public EEditDataError {
public:
    using EEditDataError::EEditDataError;
};

// The length field and the zlib header of a member packed at level 1.
inline constexpr int PackedHeaderSize = 4;
// What zlib's deflate can compress at best (about 1032 to 1); a declared length beyond
// this many times the compressed bytes cannot be honest.
inline constexpr std::int64_t MaxInflateRatio = 1032;

class TPackedStream {
public:
    // True for the names whose members hold the file unchanged.
    static bool IsRawMember(const QString& memberName);
    // True for ".TXT" members, which hold a text file.
    static bool IsTextMember(const QString& memberName);

    // The member's bytes for a file's bytes.
    static QByteArray Pack(const QString& memberName, const QByteArray& file);
    // The file's length and its zlib stream (level 1).
    static QByteArray PackBytes(const QByteArray& file);

    // Reads up to count bytes of the member into buffer; returns how many were read (0
    // at the end). Throws what it likes.
    using TMemberReader = std::function<std::int64_t(char* buffer, std::int64_t count)>;
    // Takes the next piece of the unpacked file; false when it could not be stored.
    using TFileWriter = std::function<bool(const char* bytes, std::int64_t count)>;

    // Judges the unpacked file by its first HeadBytes bytes (all of a shorter file) and
    // the length the member declares; false when it cannot be the file it should be.
    using THeadCheck = std::function<bool(const QByteArray& head, std::int64_t length)>;
    static constexpr std::int64_t HeadBytes = 4096;

    // Unpacks a member of memberSize bytes read through read into write, by the rules
    // of the edit-data reader: a JPEG member is copied, a text member of 12 bytes or
    // fewer is an empty file, any other member is unpacked with its declared length at
    // most maxLength. Raises EEditDataError when the member breaks the rules, and
    // EEditDataNotPicture, before anything is written, when a packed member's head does
    // not pass check: only the head is inflated then.
    static void Unpack(const QString& memberName, std::int64_t memberSize,
                       const TMemberReader& read, const TFileWriter& write, std::int64_t maxLength,
                       const THeadCheck& check = {});
    // The length of the file a member of memberSize bytes unpacks to, from its header
    // alone: a JPEG member's own size, 0 for an empty text, else the declared length.
    // Raises EEditDataError, as Unpack would, for a member without a length, with a
    // negative one, or with one beyond maxLength or beyond what its bytes can hold.
    static std::int64_t DeclaredLength(const QString& memberName, std::int64_t memberSize,
                                       const TMemberReader& read, std::int64_t maxLength);
    // The same over bytes in memory.
    static QByteArray Unpack(const QString& memberName, const QByteArray& member,
                             std::int64_t maxLength);
};
