/*
 * Reads and writes the member bytes of an edit-data file. Members named as JPEGs are stored as
 * they are; every other member is a four-byte little-endian length followed by a zlib stream
 * compressed at level 1. Unpack streams a member through reader and writer callbacks in chunks of
 * at most 1 MiB. It refuses declared lengths above maxLength or beyond what the compressed bytes
 * could inflate to. When a check is given, it holds back the first HeadBytes of output until the
 * check passes. DeclaredLength applies the same limits without inflating, and the QByteArray
 * Unpack runs the streaming one over bytes in memory.
 */
#include "editdata/packedstream.h"

#include "platform/systemerror.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <limits>
#include <memory>

namespace {

constexpr std::int64_t ChunkSize = 1 << 20;

// Returns the last dot and what follows it, upper-cased: "a.b.jpg" gives ".JPG", and a name with
// no dot gives an empty string.
QString UpperExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

// The zeroed z_stream leaves zlib its default allocators; inflateEnd runs only when inflateInit
// succeeded.
struct TInflater {
    z_stream stream{};
    bool ready = false;
    TInflater() { ready = inflateInit(&stream) == Z_OK; }
    ~TInflater() {
        if (ready)
            inflateEnd(&stream);
    }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
};

// Reads exactly count bytes or fewer at the member's end.
std::int64_t ReadSome(const TPackedStream::TMemberReader& read, char* buffer, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t got = read(buffer + done, count - done);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

void Copy(std::int64_t memberSize, const TPackedStream::TMemberReader& read,
          const TPackedStream::TFileWriter& write, std::int64_t maxLength) {
    if (memberSize > maxLength)
        throw EEditDataError(QStringLiteral("The member is larger than such a file can be."));
    // The extra byte keeps the allocation non-empty for a zero-length member.
    std::unique_ptr<char[]> buffer(new char[std::size_t(std::min(memberSize, ChunkSize)) + 1]);
    std::int64_t left = memberSize;
    while (left > 0) {
        const std::int64_t piece = ReadSome(read, buffer.get(), std::min(left, ChunkSize));
        // Bytes are still owed, but the reader has no more.
        if (piece <= 0)
            throw EEditDataError(QStringLiteral("The member ends early."));
        if (!write(buffer.get(), piece))
            throw EEditDataError(QStringLiteral("The unpacked file cannot be written."));
        left -= piece;
    }
}

// The length a packed member declares in its first four bytes.
std::int32_t ReadDeclaredLength(std::int64_t memberSize, const TPackedStream::TMemberReader& read) {
    if (memberSize < PackedHeaderSize)
        throw EEditDataError(QStringLiteral("The member has no length."));
    std::array<unsigned char, PackedHeaderSize> header{};
    if (ReadSome(read, reinterpret_cast<char*>(header.data()), PackedHeaderSize) !=
        PackedHeaderSize)
        throw EEditDataError(QStringLiteral("The member has no length."));
    // Little-endian: the bytes 10 27 00 00 declare 0x2710, which is 10000. A set top bit reads as
    // negative and is refused.
    const std::int32_t declared =
        std::int32_t(std::uint32_t(header[0]) | std::uint32_t(header[1]) << 8 |
                     std::uint32_t(header[2]) << 16 | std::uint32_t(header[3]) << 24);
    if (declared < 0)
        throw EEditDataError(QStringLiteral("The member declares a negative length."));
    return declared;
}

// The length a packed member of memberSize bytes declares, refused when it passes
// maxLength or what its compressed bytes can possibly inflate to.
std::int32_t ReadAllowedLength(std::int64_t memberSize, const TPackedStream::TMemberReader& read,
                               std::int64_t maxLength) {
    const std::int32_t declared = ReadDeclaredLength(memberSize, read);
    if (declared > maxLength)
        throw EEditDataError(
            QStringLiteral("The member declares a file larger than such a file can be."));
    // The zlib stream's own header and checksum take 6 bytes that inflate to nothing.
    if (declared > (memberSize - PackedHeaderSize) * MaxInflateRatio + 64)
        throw EEditDataError(
            QStringLiteral("The member declares far more than its bytes can hold."));
    return declared;
}

void Inflate(std::int64_t memberSize, const TPackedStream::TMemberReader& read,
             const TPackedStream::TFileWriter& write, std::int64_t maxLength,
             const TPackedStream::THeadCheck& check) {
    const std::int32_t declared = ReadAllowedLength(memberSize, read, maxLength);
    const std::int64_t compressed = memberSize - PackedHeaderSize;

    TInflater z;
    if (!z.ready)
        throw EEditDataError(QStringLiteral("zlib cannot start."));
    // The input buffer is clamped to at least 1 byte, so a member with no compressed bytes still
    // gets one.
    std::unique_ptr<unsigned char[]> in(
        new unsigned char[std::size_t(std::clamp<std::int64_t>(compressed, 1, ChunkSize))]);
    std::unique_ptr<unsigned char[]> out(new unsigned char[std::size_t(ChunkSize)]);
    std::int64_t inLeft = compressed;
    std::int64_t outLeft = declared;
    // The head is gathered and judged before anything is written, and nothing past it
    // is inflated before it passes.
    const std::int64_t headLength = std::min<std::int64_t>(declared, TPackedStream::HeadBytes);
    QByteArray head;
    // With no check, output is written from the first chunk; with one, it waits until the head is
    // full.
    bool judged = !check;
    auto judge = [&] {
        judged = true;
        if (!check(head, declared))
            throw EEditDataNotPicture(QStringLiteral("The member cannot hold its picture."));
        if (!head.isEmpty() && !write(head.constData(), head.size()))
            throw EEditDataError(QStringLiteral("The unpacked file cannot be written."));
    };
    // A member that declares 0 bytes is judged on an empty head at once, since no inflate call
    // would ever complete it.
    if (!judged && headLength == 0)
        judge();
    while (outLeft > 0) {
        if (z.stream.avail_in == 0) {
            if (inLeft == 0)
                throw EEditDataError(QStringLiteral("The member's zlib stream ends early."));
            const std::int64_t piece =
                ReadSome(read, reinterpret_cast<char*>(in.get()), std::min(inLeft, ChunkSize));
            if (piece <= 0)
                throw EEditDataError(QStringLiteral("The member ends early."));
            inLeft -= piece;
            z.stream.next_in = in.get();
            z.stream.avail_in = uInt(piece);
        }
        // Before judgement, the output room is only what completes the head, so inflate cannot
        // produce past it.
        const std::int64_t room = judged ? std::min(outLeft, ChunkSize) : headLength - head.size();
        z.stream.next_out = out.get();
        z.stream.avail_out = uInt(room);
        const int result = inflate(&z.stream, Z_NO_FLUSH);
        const std::int64_t produced = room - std::int64_t(z.stream.avail_out);
        // Z_BUF_ERROR means this call could make no progress; it is allowed here and judged below.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            throw EEditDataError(QStringLiteral("The member's zlib stream is broken."));
        if (!judged) {
            head.append(reinterpret_cast<const char*>(out.get()), qsizetype(produced));
            if (head.size() == headLength)
                judge();
        } else if (produced > 0 && !write(reinterpret_cast<const char*>(out.get()), produced)) {
            throw EEditDataError(QStringLiteral("The unpacked file cannot be written."));
        }
        outLeft -= produced;
        if (result == Z_STREAM_END)
            break;
        // The output room is never 0 here, so no output with input still waiting means the stream
        // cannot go on.
        if (result == Z_BUF_ERROR && produced == 0 && z.stream.avail_in != 0)
            throw EEditDataError(QStringLiteral("The member's zlib stream is broken."));
    }
    // Reading stops at the declared length, as the reader that wrote these files reads;
    // a stream that ends before it is short.
    if (outLeft != 0)
        throw EEditDataError(QStringLiteral("The member's zlib stream ends early."));
}

} // namespace

// Members with these extensions are copied byte for byte in both directions.
bool TPackedStream::IsRawMember(const QString& memberName) {
    const QString ext = UpperExtension(memberName);
    return ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG") ||
           ext == QLatin1String(".JPE");
}

bool TPackedStream::IsTextMember(const QString& memberName) {
    return UpperExtension(memberName) == QLatin1String(".TXT");
}

// The buffer is sized by compressBound and then cut to what compress2 actually produced; a
// compress2 failure is reported as out of memory.
QByteArray TPackedStream::PackBytes(const QByteArray& file) {
    uLongf bound = compressBound(uLong(file.size()));
    QByteArray packed(PackedHeaderSize + qsizetype(bound), Qt::Uninitialized);
    const std::uint32_t length = std::uint32_t(file.size());
    for (int i = 0; i < PackedHeaderSize; ++i)
        packed[i] = char(length >> (8 * i) & 0xFF);
    const int result =
        compress2(reinterpret_cast<Bytef*>(packed.data() + PackedHeaderSize), &bound,
                  reinterpret_cast<const Bytef*>(file.constData()), uLong(file.size()), 1);
    if (result != Z_OK)
        throw EOutOfMemory(QStringLiteral("ファイルを圧縮できません。\r%1").arg(SystemErrorText(ENOMEM)));
    packed.truncate(PackedHeaderSize + qsizetype(bound));
    return packed;
}

QByteArray TPackedStream::Pack(const QString& memberName, const QByteArray& file) {
    // The header holds a signed 32-bit length, so a file too large for it is refused before
    // packing.
    if (file.size() > std::numeric_limits<std::int32_t>::max())
        throw EEditDataError(QStringLiteral("%1 は 2GB 以上あるため、編集データに保存できません。").arg(memberName));
    return IsRawMember(memberName) ? file : PackBytes(file);
}

void TPackedStream::Unpack(const QString& memberName, std::int64_t memberSize,
                           const TPackedStream::TMemberReader& read,
                           const TPackedStream::TFileWriter& write, std::int64_t maxLength,
                           const THeadCheck& check) {
    if (IsRawMember(memberName)) {
        Copy(memberSize, read, write, maxLength);
        return;
    }
    // An empty text packs into exactly 12 bytes, and nothing else fits there.
    if (IsTextMember(memberName) && memberSize <= 12)
        return;
    Inflate(memberSize, read, write, maxLength, check);
}

std::int64_t TPackedStream::DeclaredLength(const QString& memberName, std::int64_t memberSize,
                                           const TMemberReader& read, std::int64_t maxLength) {
    if (IsRawMember(memberName)) {
        if (memberSize > maxLength)
            throw EEditDataError(QStringLiteral("The member is larger than such a file can be."));
        return memberSize;
    }
    // Follows the same 12-byte rule as Unpack: an empty text declares 0.
    if (IsTextMember(memberName) && memberSize <= 12)
        return 0;
    return ReadAllowedLength(memberSize, read, maxLength);
}

// Runs the streaming Unpack with no head check: the reader hands out the member's bytes in order,
// and the writer appends to the result and never fails.
QByteArray TPackedStream::Unpack(const QString& memberName, const QByteArray& member,
                                 std::int64_t maxLength) {
    qsizetype at = 0;
    const TMemberReader read = [&](char* buffer, std::int64_t count) {
        const qsizetype n = qsizetype(std::min<std::int64_t>(count, member.size() - at));
        std::copy_n(member.constData() + at, n, buffer);
        at += n;
        return std::int64_t(n);
    };
    QByteArray file;
    const TFileWriter write = [&](const char* bytes, std::int64_t count) {
        file.append(bytes, qsizetype(count));
        return true;
    };
    Unpack(memberName, member.size(), read, write, maxLength);
    return file;
}
