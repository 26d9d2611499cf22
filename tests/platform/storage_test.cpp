/*
 * Tests the compound-file storage layer through its IStorage and IStream interfaces and their
 * HRESULT codes. The first group writes, reads, shares, names, seeks and commits real files in
 * temporary folders. It uses Pattern for content and ReadStream to read a whole stream back. The
 * second group builds a small, valid version-3 file byte by byte with Cfb and SoundFile, applies
 * one damage from kDamages to a fresh copy, and expects the open to be refused with no root
 * returned. The last group opens files from the hostile builders to check that shared chains,
 * nesting depth and entry counts stop exactly at their limits.
 */
#include "hostilecompound.h"
#include "platform/compoundfilecheck.h"
#include "platform/storage.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Each byte depends on its position and the seed, with a period of 253. Because 253 divides no
// power of two, data shifted by a whole 64- or 512-byte block no longer matches. For seed 0 the
// bytes begin 0, 31, 62.
QByteArray Pattern(int size, int seed) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) % 253);
    return bytes;
}

// Opens the stream for exclusive reading and takes its length from Stat without asking for the
// name. It then reads the stream in one call that must return every byte. A failed open is
// recorded by EXPECT_EQ and yields an empty array.
QByteArray ReadStream(IStorage& storage, const QString& name) {
    std::shared_ptr<IStream> stream;
    EXPECT_EQ(storage.OpenStream(name, STGM_READ | STGM_SHARE_EXCLUSIVE, stream), S_OK);
    if (!stream)
        return {};
    STATSTG stat;
    stream->Stat(stat, STATFLAG_NONAME);
    QByteArray bytes(qsizetype(stat.cbSize), '\0');
    std::uint32_t got = 0;
    EXPECT_EQ(stream->Read(bytes.data(), std::uint32_t(bytes.size()), &got), S_OK);
    EXPECT_EQ(got, std::uint32_t(bytes.size()));
    return bytes;
}

// Both ask for exclusive access. kCreate also replaces an existing element, while creating an
// existing name with kReadWrite fails.
constexpr std::uint32_t kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr std::uint32_t kReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

} // namespace

TEST(Storage, StreamsOnBothSidesOfTheSmallStreamLimitSurviveAWriteAndRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("round.cfb");
    // Sizes sit on each side of 64 and of 4096, the small-stream limit. The list also holds an
    // empty stream and one large enough to need many sectors.
    const std::vector<int> sizes = {0, 1, 63, 64, 4095, 4096, 4097, 100000};
    {
        std::shared_ptr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(path, kCreate, root), S_OK);
        std::shared_ptr<IStorage> sub;
        ASSERT_EQ(root->CreateStorage("Sub", kReadWrite, sub), S_OK);
        for (int size : sizes) {
            std::shared_ptr<IStream> stream;
            ASSERT_EQ(root->CreateStream(QString("S%1").arg(size), kCreate, stream), S_OK);
            const QByteArray bytes = Pattern(size, size);
            std::uint32_t written = 0;
            ASSERT_EQ(stream->Write(bytes.constData(), std::uint32_t(size), &written), S_OK);
            EXPECT_EQ(written, std::uint32_t(size));
            ASSERT_EQ(sub->CreateStream(QString("S%1").arg(size), kCreate, stream), S_OK);
            // A null written count is allowed.
            stream->Write(bytes.constData(), std::uint32_t(size), nullptr);
        }
        // Commit writes the root and Sub before the handles are released at the closing brace.
        ASSERT_EQ(root->Commit(), S_OK);
    }
    std::shared_ptr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(path, STGM_READ | STGM_SHARE_EXCLUSIVE, root), S_OK);
    std::shared_ptr<IStorage> sub;
    // Opening sub and, below, streams named s… shows that lookups ignore letter case.
    ASSERT_EQ(root->OpenStorage("sub", STGM_READ | STGM_SHARE_EXCLUSIVE, sub), S_OK);
    for (int size : sizes) {
        EXPECT_EQ(ReadStream(*root, QString("S%1").arg(size)), Pattern(size, size)) << size;
        EXPECT_EQ(ReadStream(*sub, QString("s%1").arg(size)), Pattern(size, size)) << size;
    }
    // Enumeration follows the compound-file order: shorter names first.
    std::shared_ptr<IEnumSTATSTG> elements;
    ASSERT_EQ(root->EnumElements(elements), S_OK);
    STATSTG stat;
    std::uint32_t fetched = 0;
    QStringList names;
    // Next with a count of 1 returns S_OK for each element, then another code once nothing is left
    // to fetch.
    while (elements->Next(1, &stat, &fetched) == S_OK)
        names << stat.pwcsName;
    EXPECT_EQ(fetched, 0u);
    // Names sort by length first, then by letter with case folded. S0 and S1 have two characters,
    // and S63, S64 and Sub three, so Sub comes before S4095.
    EXPECT_EQ(names, QStringList({"S0", "S1", "S63", "S64", "Sub", "S4095", "S4096", "S4097",
                                  "S100000"}));
}

TEST(Storage, OpenFailuresGiveTheWindowsResultCodes) {
    QTemporaryDir dir;
    std::shared_ptr<IStorage> root;
    // A missing file and a missing folder give different codes.
    EXPECT_EQ(StgOpenStorage(dir.filePath("none.cfb"), kReadWrite, root), STG_E_FILENOTFOUND);
    EXPECT_EQ(StgOpenStorage(dir.filePath("no/none.cfb"), kReadWrite, root), STG_E_PATHNOTFOUND);
    WriteFile(dir.filePath("text.txt"), "Just some text, not a compound file.");
    // A file that exists but is not a compound file, even an empty one, is refused as already
    // existing, and root stays null.
    EXPECT_EQ(StgOpenStorage(dir.filePath("text.txt"), kReadWrite, root), STG_E_FILEALREADYEXISTS);
    WriteFile(dir.filePath("empty.cfb"), QByteArray());
    EXPECT_EQ(StgOpenStorage(dir.filePath("empty.cfb"), kReadWrite, root),
              STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root, nullptr);
    // The refused file is left as it was.
    EXPECT_EQ(ReadFile(dir.filePath("text.txt")), "Just some text, not a compound file.");
    // Creating over it without STGM_CREATE is refused the same way.
    EXPECT_EQ(StgCreateDocfile(dir.filePath("text.txt"), kReadWrite, root),
              STG_E_FILEALREADYEXISTS);
    // Read-write with no sharing mode is an invalid flag combination.
    EXPECT_EQ(StgOpenStorage(dir.filePath("text.txt"), STGM_READWRITE, root), STG_E_INVALIDFLAG);
}

TEST(Storage, AnOpenRootHoldsTheFileAgainstEveryOtherOpen) {
    QTemporaryDir dir;
    const QString path = dir.filePath("held.cfb");
    std::shared_ptr<IStorage> first, second;
    ASSERT_EQ(StgCreateDocfile(path, kCreate, first), S_OK);
    // While the creator holds the file, an open for writing, a deny-write read and a second create
    // all fail.
    EXPECT_EQ(StgOpenStorage(path, kReadWrite, second), STG_E_SHAREVIOLATION);
    EXPECT_EQ(StgOpenStorage(path, STGM_READ | STGM_SHARE_DENY_WRITE, second),
              STG_E_SHAREVIOLATION);
    EXPECT_EQ(StgCreateDocfile(path, kCreate, second), STG_E_SHAREVIOLATION);
    first.reset();
    // Readers that deny writers share the file with each other, not with a writer.
    std::shared_ptr<IStorage> reader1, reader2;
    ASSERT_EQ(StgOpenStorage(path, STGM_READ | STGM_SHARE_DENY_WRITE, reader1), S_OK);
    EXPECT_EQ(StgOpenStorage(path, STGM_READ | STGM_SHARE_DENY_WRITE, reader2), S_OK);
    // A writer is refused while the readers hold the file.
    EXPECT_EQ(StgOpenStorage(path, kReadWrite, second), STG_E_SHAREVIOLATION);
}

TEST(Storage, AReadOnlyRootRefusesChangesAndNeverRewritesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ro.cfb");
    {
        std::shared_ptr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(path, kCreate, root), S_OK);
        std::shared_ptr<IStream> stream;
        ASSERT_EQ(root->CreateStream("Data", kCreate, stream), S_OK);
        stream->Write("abc", 3, nullptr);
    } // released without Commit: the release writes the changes
    const QByteArray before = ReadFile(path);
    {
        std::shared_ptr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(path, STGM_READ | STGM_SHARE_EXCLUSIVE, root), S_OK);
        std::shared_ptr<IStream> stream;
        // A read-only root refuses to create streams or open them for writing. A stream opened for
        // reading refuses Write and SetSize.
        EXPECT_EQ(root->CreateStream("New", kCreate, stream), STG_E_ACCESSDENIED);
        EXPECT_EQ(root->OpenStream("Data", kReadWrite, stream), STG_E_ACCESSDENIED);
        ASSERT_EQ(root->OpenStream("Data", STGM_READ | STGM_SHARE_EXCLUSIVE, stream), S_OK);
        EXPECT_EQ(stream->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
        EXPECT_EQ(stream->SetSize(0), STG_E_ACCESSDENIED);
        // Name lookup ignores case here too.
        EXPECT_EQ(ReadStream(*root, "DATA"), "abc");
        // Commit on a read-only root reports success, yet the file's bytes stay as they were.
        EXPECT_EQ(root->Commit(), S_OK);
    }
    EXPECT_EQ(ReadFile(path), before);
}

TEST(Storage, NamesFollowTheWindowsRules) {
    QTemporaryDir dir;
    std::shared_ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(dir.filePath("names.cfb"), kCreate, root), S_OK);
    std::shared_ptr<IStream> stream;
    // Thirty-one characters is the longest name accepted.
    EXPECT_EQ(root->CreateStream(QString(31, 'n'), kCreate, stream), S_OK);
    // Names that are too long or empty are refused, as are names holding a backslash, slash, colon
    // or exclamation mark.
    for (const QString& bad : {QString(32, 'n'), QString(), QString("a\\b"), QString("a/b"),
                               QString("a:b"), QString("a!b")})
        EXPECT_EQ(root->CreateStream(bad, kCreate, stream), STG_E_INVALIDNAME) << bad.toStdString();
    ASSERT_EQ(root->CreateStream("Img0.Png", kCreate, stream), S_OK);
    stream->Write("12345", 5, nullptr);
    // Names collide regardless of case and of element type. A storage cannot take a stream's name,
    // and opening that name as a storage reports not found.
    EXPECT_EQ(root->CreateStream("IMG0.PNG", kReadWrite, stream), STG_E_FILEALREADYEXISTS);
    std::shared_ptr<IStorage> sub;
    EXPECT_EQ(root->CreateStorage("img0.png", kReadWrite, sub), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root->OpenStorage("img0.png", kReadWrite, sub), STG_E_FILENOTFOUND);
    // STGM_CREATE empties the existing stream, keeping its name as first written.
    ASSERT_EQ(root->CreateStream("IMG0.PNG", kCreate, stream), S_OK);
    STATSTG stat;
    stream->Stat(stat, STATFLAG_DEFAULT);
    EXPECT_EQ(stat.pwcsName, "Img0.Png");
    EXPECT_EQ(stat.cbSize, 0u);
}

TEST(Storage, SeekingPastTheEndAndWritingFillsTheGapWithZeros) {
    QTemporaryDir dir;
    std::shared_ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(dir.filePath("seek.cfb"), kCreate, root), S_OK);
    std::shared_ptr<IStream> stream;
    ASSERT_EQ(root->CreateStream("S", kCreate, stream), S_OK);
    std::uint64_t position = 0;
    // Seeking to 4 in an empty stream and writing two bytes makes it 6 long, with bytes 0 to 3
    // zero.
    EXPECT_EQ(stream->Seek(4, STREAM_SEEK_SET, &position), S_OK);
    EXPECT_EQ(stream->Write("ab", 2, nullptr), S_OK);
    // End minus 1 is 5. A further −6 from there would land at −1, so it fails, as does origin 3,
    // which is none of SET, CUR or END.
    EXPECT_EQ(stream->Seek(-1, STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position, 5u);
    EXPECT_EQ(stream->Seek(-6, STREAM_SEEK_CUR, &position), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->Seek(0, 3, &position), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(ReadStream(*root, "S"), QByteArray("\0\0\0\0ab", 6));
    // Growing with SetSize also fills with zeros.
    EXPECT_EQ(stream->SetSize(8), S_OK);
    EXPECT_EQ(ReadStream(*root, "S"), QByteArray("\0\0\0\0ab\0\0", 8));
    // A size of 2^32 bytes is refused as a full medium.
    EXPECT_EQ(stream->SetSize(std::uint64_t(1) << 32), STG_E_MEDIUMFULL);
}

// Shared bytes: neither the caller's later changes nor the stream's reach the other side,
// bytes over foreign memory are copied, and a write into a stream that holds bytes
// overwrites them in place as Write does.
TEST(Storage, WritingWholeBytesKeepsStreamAndCallerApart) {
    QTemporaryDir dir;
    std::shared_ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(dir.filePath("bytes.cfb"), kCreate, root), S_OK);
    std::shared_ptr<IStream> shared, raw;
    ASSERT_EQ(root->CreateStream("Shared", kCreate, shared), S_OK);
    ASSERT_EQ(root->CreateStream("Raw", kCreate, raw), S_OK);

    QByteArray bytes = Pattern(100000, 3);
    std::uint32_t written = 0;
    ASSERT_EQ(shared->WriteBytes(bytes, &written), S_OK);
    EXPECT_EQ(written, 100000u);
    // Changing the caller's array after WriteBytes leaves the stream as written.
    bytes[0] = 'x';
    EXPECT_EQ(ReadStream(*root, "Shared"), Pattern(100000, 3));
    const QByteArray before = bytes;
    ASSERT_EQ(shared->Seek(1, STREAM_SEEK_SET, nullptr), S_OK);
    // Overwriting two bytes at offset 1 changes only the stream, not the array first written, and
    // keeps the rest of its 100000 bytes.
    ASSERT_EQ(shared->WriteBytes(QByteArray("yz"), nullptr), S_OK);
    EXPECT_EQ(bytes, before);
    QByteArray expected = Pattern(100000, 3);
    expected.replace(1, 2, "yz");
    EXPECT_EQ(ReadStream(*root, "Shared"), expected);

    char foreign[] = "foreign";
    // Bytes over memory the array does not own are copied, so the later change to that memory is
    // not seen.
    ASSERT_EQ(raw->WriteBytes(QByteArray::fromRawData(foreign, 7), nullptr), S_OK);
    foreign[0] = 'F';
    EXPECT_EQ(ReadStream(*root, "Raw"), QByteArray("foreign"));

    ASSERT_EQ(root->Commit(), S_OK);
    root.reset();
    shared.reset();
    raw.reset();
    // After release and an exclusive reopen, the stream's bytes read back from the file itself.
    ASSERT_EQ(StgOpenStorage(dir.filePath("bytes.cfb"), STGM_READ | STGM_SHARE_EXCLUSIVE, root), S_OK);
    EXPECT_EQ(ReadStream(*root, "Shared"), expected);
    std::shared_ptr<IStream> readOnly;
    ASSERT_EQ(root->OpenStream("Raw", STGM_READ | STGM_SHARE_EXCLUSIVE, readOnly), S_OK);
    // A refused WriteBytes still sets the written count, to 0.
    EXPECT_EQ(readOnly->WriteBytes(QByteArray("no"), &written), STG_E_ACCESSDENIED);
    EXPECT_EQ(written, 0u);
}

TEST(Storage, ACommitThatCannotWriteReportsFailureAndKeepsNoPartialFile) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("gone");
    ASSERT_TRUE(QDir().mkdir(folder));
    std::shared_ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(folder + "/c.cfb", kCreate, root), S_OK);
    std::shared_ptr<IStream> stream;
    ASSERT_EQ(root->CreateStream("S", kCreate, stream), S_OK);
    stream->Write("abc", 3, nullptr);
    // Removing the folder after creation leaves the commit nowhere to write.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_TRUE(Failed(root->Commit()));
    // The failed commit recreates neither the folder nor a file in it.
    EXPECT_FALSE(QDir(folder).exists());
}

// A commit that leaves the file to the page cache (a work file) writes it as whole as any.
TEST(Storage, ACommitToTheDiskCacheWritesTheWholeFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("c.cfb");
    std::shared_ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(path, kCreate, root), S_OK);
    std::shared_ptr<IStream> stream;
    ASSERT_EQ(root->CreateStream("S", kCreate, stream), S_OK);
    const QByteArray bytes = Pattern(70000, 3);
    stream->Write(bytes.constData(), std::uint32_t(bytes.size()), nullptr);
    // A commit flag outside the known ones is refused.
    EXPECT_EQ(root->Commit(0x10), STG_E_INVALIDFLAG);
    EXPECT_EQ(root->Commit(STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE), S_OK);
    stream.reset();
    root.reset();
    ASSERT_EQ(StgOpenStorage(path, STGM_READ | STGM_SHARE_EXCLUSIVE, root), S_OK);
    EXPECT_EQ(ReadStream(*root, "S"), bytes);
    // Only the compound file is left in the folder, with nothing beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"c.cfb"});
}

TEST(Storage, OleCheckRaisesOnlyForFailures) {
    // S_FALSE is a success code, so it does not throw.
    EXPECT_NO_THROW(OleCheck(S_OK));
    EXPECT_NO_THROW(OleCheck(S_FALSE));
    try {
        OleCheck(STG_E_FILENOTFOUND);
        FAIL();
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode(), STG_E_FILENOTFOUND);
        // The message carries the code in hexadecimal.
        EXPECT_TRUE(e.Message().contains("80030002"));
    }
    // What reaches the user is in Japanese, with the cause where the code gives one.
    EXPECT_EQ(EOleSysError(STG_E_MEDIUMFULL).Message(),
              QStringLiteral("複合ファイルの読み書きでエラーが発生しました(エラーコード 80030070)。\r"
                             "ディスクの空き容量が足りません。"));
    EXPECT_EQ(EOleSysError(STG_E_INVALIDHEADER).Message(),
              QStringLiteral("複合ファイルの読み書きでエラーが発生しました(エラーコード 800300FB)。"));
}

// ---------------------------------------------------------------------------------------
// Damaged files. A small version-3 file is built by hand:
//   sector 0 FAT, 1 directory, 2 mini FAT, 3 mini stream (8 mini sectors), 4-12 "Big";
//   entries: 0 root, 1 "Big" (4600 bytes, right sibling 2), 2 storage "Sub" (child 3),
//   3 "Small" (100 bytes in mini sectors 0-1).

namespace {

// Builds a compound file in memory by writing little-endian fields at byte offsets. Sectors are
// 512 bytes, and sector s starts after the 512-byte header.
struct Cfb {
    QByteArray bytes;
    void Put32(int offset, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = char((v >> (8 * i)) & 0xFF);
    }
    // Writes 16 bits through Put32 by putting back the two bytes above them, so the neighbouring
    // field is kept.
    void Put16(int offset, std::uint16_t v) { Put32(offset, v | (Get16(offset + 2) << 16)); }
    std::uint32_t Get16(int offset) const {
        return std::uint8_t(bytes[offset]) | (std::uint8_t(bytes[offset + 1]) << 8);
    }
    static int Sector(int s) { return 512 + 512 * s; }
    // Directory entries are 128 bytes, four to a sector. Entry 2 starts at 1024 + 256 = 1280.
    static int Entry(int e) { return Sector(1) + 128 * e; }
    void Fat(int i, std::uint32_t v) { Put32(Sector(0) + 4 * i, v); }
    // FAT and mini-FAT entries are 4 bytes each, in sectors 0 and 2.
    void MiniFat(int i, std::uint32_t v) { Put32(Sector(2) + 4 * i, v); }
    // Writes the UTF-16 units, then a length in bytes that counts a terminator: Big gives 8. The
    // terminator itself comes from the zeroed buffer.
    void Name(int e, const QString& name) {
        for (int i = 0; i < name.size(); ++i)
            Put16(Entry(e) + 2 * i, name.at(i).unicode());
        Put16(Entry(e) + 0x40, std::uint16_t((name.size() + 1) * 2));
    }
    // Sets the fields the damage table changes: the type at 0x42, the left, right and child
    // indexes, the start sector and the size.
    void Dirent(int e, const QString& name, int type, std::uint32_t left, std::uint32_t right,
                std::uint32_t child, std::uint32_t start, std::uint32_t size) {
        Name(e, name);
        bytes[Entry(e) + 0x42] = char(type);
        bytes[Entry(e) + 0x43] = 1;
        Put32(Entry(e) + 0x44, left);
        Put32(Entry(e) + 0x48, right);
        Put32(Entry(e) + 0x4C, child);
        Put32(Entry(e) + 0x74, start);
        Put32(Entry(e) + 0x78, size);
    }
};

constexpr std::uint32_t kEnd = 0xFFFFFFFEu, kFree = 0xFFFFFFFFu, kFatSect = 0xFFFFFFFDu;

// The header places the FAT in sector 0, the directory in sector 1 and the mini FAT in sector 2,
// and marks every unused slot free.
Cfb SoundFile() {
    Cfb f;
    // The header plus 13 sectors makes 7168 bytes.
    f.bytes = QByteArray(512 + 13 * 512, '\0');
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(f.bytes.data(), signature, 8);
    f.Put16(0x18, 0x3E);
    f.Put16(0x1A, 3);
    f.Put16(0x1C, 0xFFFE);
    f.Put16(0x1E, 9);
    f.Put16(0x20, 6);
    f.Put32(0x2C, 1); // FAT sectors
    f.Put32(0x30, 1); // directory start
    f.Put32(0x38, 4096);
    f.Put32(0x3C, 2); // mini FAT start
    f.Put32(0x40, 1);
    f.Put32(0x44, kEnd);
    f.Put32(0x48, 0);
    // Of the header's 109 FAT-sector slots, only the first is used, naming sector 0.
    for (int i = 0; i < 109; ++i)
        f.Put32(0x4C + 4 * i, i == 0 ? 0 : kFree);
    // A 512-byte sector holds 128 four-byte entries, and all of them start free.
    for (int i = 0; i < 128; ++i) {
        f.Fat(i, kFree);
        f.MiniFat(i, kFree);
    }
    // Sector 0 is marked as the FAT itself. The directory, mini FAT and mini stream each end after
    // one sector.
    f.Fat(0, kFatSect);
    f.Fat(1, kEnd);
    f.Fat(2, kEnd);
    f.Fat(3, kEnd);
    // Big's chain runs 4, 5, … 12: nine sectors, 4608 bytes, enough for its 4600.
    for (int s = 4; s < 12; ++s)
        f.Fat(s, std::uint32_t(s + 1));
    f.Fat(12, kEnd);
    // Small uses mini sectors 0 then 1, 128 bytes for its 100.
    f.MiniFat(0, 1);
    f.MiniFat(1, kEnd);
    for (int e = 0; e < 4; ++e)
        for (int i = 0x44; i < 0x50; i += 4)
            f.Put32(Cfb::Entry(e) + i, kFree);
    // The root's child is Big, whose right sibling is Sub, whose child is Small. The root's start
    // sector 3 and size 512 describe the mini stream of eight 64-byte mini sectors.
    f.Dirent(0, "Root Entry", 5, kFree, kFree, 1, 3, 512);
    f.Dirent(1, "Big", 2, kFree, 2, kFree, 4, 4600);
    f.Dirent(2, "Sub", 1, kFree, kFree, 3, 0, 0);
    f.Dirent(3, "Small", 2, kFree, kFree, kFree, 0, 100);
    // Big's bytes cycle A to Z from sector 4. Small's cycle a to z at the start of the mini
    // stream, in mini sector 0.
    for (int i = 0; i < 4600; ++i)
        f.bytes[Cfb::Sector(4) + i] = char('A' + i % 26);
    for (int i = 0; i < 100; ++i)
        f.bytes[Cfb::Sector(3) + i] = char('a' + i % 26);
    return f;
}

// A named change applied to a fresh sound file.
struct Damage {
    const char* what;
    std::function<void(Cfb&)> apply;
};

// Each entry breaks one rule the reader must check. Fat(8, 5) sends Big's chain from 8 back to 5.
// A size of 5200 needs eleven sectors where the chain has nine. Mini start 8 is one past the eight
// mini sectors the root's 512 bytes hold. Sub's right sibling set to Big closes a loop, because
// Big's right sibling is Sub.
const Damage kDamages[] = {
    {"FAT chain loops", [](Cfb& f) { f.Fat(8, 5); }},
    {"FAT chain points outside the file", [](Cfb& f) { f.Fat(8, 500); }},
    {"FAT chain runs into a free sector", [](Cfb& f) { f.Fat(8, kFree); }},
    {"directory chain loops", [](Cfb& f) { f.Fat(1, 1); }},
    {"directory start outside the file", [](Cfb& f) { f.Put32(0x30, 77); }},
    {"siblings cycle", [](Cfb& f) { f.Put32(Cfb::Entry(2) + 0x48, 1); }},
    {"storage is its own child", [](Cfb& f) { f.Put32(Cfb::Entry(2) + 0x4C, 2); }},
    {"entry points back at the root", [](Cfb& f) { f.Put32(Cfb::Entry(3) + 0x44, 0); }},
    {"sibling index past the directory", [](Cfb& f) { f.Put32(Cfb::Entry(1) + 0x44, 4000); }},
    {"root with a sibling", [](Cfb& f) { f.Put32(Cfb::Entry(0) + 0x48, 3); }},
    {"stream with children", [](Cfb& f) { f.Put32(Cfb::Entry(1) + 0x4C, 3); }},
    {"unknown entry type", [](Cfb& f) { f.bytes[Cfb::Entry(3) + 0x42] = 3; }},
    {"stream larger than its chain", [](Cfb& f) { f.Put32(Cfb::Entry(1) + 0x78, 5200); }},
    {"stream larger than the file", [](Cfb& f) { f.Put32(Cfb::Entry(1) + 0x78, 1u << 30); }},
    {"mini stream larger than its chain", [](Cfb& f) { f.Put32(Cfb::Entry(0) + 0x78, 4096); }},
    {"name of 32 characters without a terminator",
     [](Cfb& f) {
         // Thirty-two units fill the whole 64-byte name field, leaving no room for a terminator.
         for (int i = 0; i < 32; ++i)
             f.Put16(Cfb::Entry(3) + 2 * i, 'N');
         f.Put16(Cfb::Entry(3) + 0x40, 64);
     }},
    {"name length past the field", [](Cfb& f) { f.Put16(Cfb::Entry(3) + 0x40, 66); }},
    {"odd name length", [](Cfb& f) { f.Put16(Cfb::Entry(3) + 0x40, 11); }},
    {"empty name", [](Cfb& f) { f.Put16(Cfb::Entry(3) + 0x40, 0); }},
    {"lone surrogate in a name", [](Cfb& f) { f.Put16(Cfb::Entry(3), 0xD800); }},
    {"mini chain loops", [](Cfb& f) { f.MiniFat(1, 0); }},
    {"mini sector past the mini stream", [](Cfb& f) { f.Put32(Cfb::Entry(3) + 0x74, 8); }},
    {"garbage in an unused FAT entry", [](Cfb& f) { f.Fat(100, 0x12345678); }},
    {"garbage in an unused mini-FAT entry", [](Cfb& f) { f.MiniFat(100, 0x12345678); }},
    {"FAT sector count beyond the file", [](Cfb& f) { f.Put32(0x2C, 0x7FFFFFFF); }},
    {"no FAT sector", [](Cfb& f) { f.Put32(0x2C, 0); }},
    {"FAT sector outside the file", [](Cfb& f) { f.Put32(0x4C, 1000); }},
    {"FAT extension that is not needed", [](Cfb& f) { f.Put32(0x48, 1); }},
    {"sector size of 1024", [](Cfb& f) { f.Put16(0x1E, 10); }},
    {"mini sector size of 128", [](Cfb& f) { f.Put16(0x20, 7); }},
    {"byte order mark", [](Cfb& f) { f.Put16(0x1C, 0xFEFF); }},
    {"cut after the directory", [](Cfb& f) { f.bytes.truncate(Cfb::Sector(3)); }},
    {"cut inside the header", [](Cfb& f) { f.bytes.truncate(300); }},
};

} // namespace

TEST(StorageDamage, TheSoundHandBuiltFileReads) {
    std::shared_ptr<IStorage> root;
    ASSERT_EQ(StgOpenStorageOnMemory(SoundFile().bytes, root), S_OK);
    QByteArray big(4600, '\0'), small(100, '\0');
    for (int i = 0; i < 4600; ++i)
        big[i] = char('A' + i % 26);
    for (int i = 0; i < 100; ++i)
        small[i] = char('a' + i % 26);
    EXPECT_EQ(ReadStream(*root, "Big"), big);
    std::shared_ptr<IStorage> sub;
    ASSERT_EQ(root->OpenStorage("Sub", STGM_READ | STGM_SHARE_EXCLUSIVE, sub), S_OK);
    EXPECT_EQ(ReadStream(*sub, "Small"), small);
}

TEST(StorageDamage, EveryDamagedFileIsRefused) {
    for (const Damage& damage : kDamages) {
        // A fresh copy each time keeps damages from adding up.
        Cfb f = SoundFile();
        damage.apply(f);
        std::shared_ptr<IStorage> root;
        const HRESULT hr = StgOpenStorageOnMemory(f.bytes, root);
        // Either code is accepted, as long as no root comes back.
        EXPECT_TRUE(hr == STG_E_DOCFILECORRUPT || hr == STG_E_INVALIDHEADER) << damage.what;
        EXPECT_EQ(root, nullptr) << damage.what;
    }
}

TEST(StorageDamage, ADamagedFileOnDiskIsRefusedAndLeftAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.cfb");
    Cfb f = SoundFile();
    f.Fat(8, 5);
    WriteFile(path, f.bytes);
    std::shared_ptr<IStorage> root;
    // Fat(8, 5) is the looping chain. The refused file keeps its bytes.
    EXPECT_EQ(StgOpenStorage(path, kReadWrite, root), STG_E_DOCFILECORRUPT);
    EXPECT_EQ(ReadFile(path), f.bytes);
    // The lock went with the refusal.
    WriteFile(path, SoundFile().bytes);
    EXPECT_EQ(StgOpenStorage(path, kReadWrite, root), S_OK);
}

TEST(StorageDamage, AChainThatEndsInAnotherStreamsTailIsAccepted) {
    // Some writers never end a chain before the file's last sector; readers stop at the
    // stream's size.
    Cfb f = SoundFile();
    f.Fat(3, 4); // the mini stream's chain runs on through "Big"
    std::shared_ptr<IStorage> root;
    EXPECT_EQ(StgOpenStorageOnMemory(f.bytes, root), S_OK);
}

// Shapes a sound file may have but that would make reading cost far more than the file's
// size: streams sharing one chain (each copied out on its own), storages nested without
// end (read by recursion), thousands of entries in one storage (sorted by insertion), a
// directory far longer than the tree it holds (read whole).
// Each is read up to its bound and refused one step beyond it.
TEST(StorageBounds, SharedChainsNestingAndEntriesAreBoundedByTheFile) {
    struct Case {
        const char* what;
        QByteArray bytes;
        bool opens;
    };
    // Each bound is paired with a case one step past it, which must fail with STG_E_DOCFILECORRUPT
    // and no root. (max + 1 + 3) / 4 * 4 rounds the root plus the allowed entries up to whole
    // sectors. Subtracting the root and the stream gives the unused entries that fill those
    // sectors. With a limit of 10, that is 12 − 2 = 10 unused entries in three sectors, and + 2
    // makes 14 and a fourth sector.
    const Case cases[] = {
        {"two streams on one chain", hostile::StreamsSharingOneChain(2, 64 << 10), true},
        {"three streams on one chain, more than twice the file", hostile::StreamsSharingOneChain(3, 64 << 10),
         false},
        {"storages as deep as allowed", hostile::NestedStorages(kMaxStorageDepth), true},
        {"one storage deeper", hostile::NestedStorages(kMaxStorageDepth + 1), false},
        {"as many entries as allowed", hostile::ManyEmptyStreams(kMaxDirectoryEntries), true},
        {"one entry more", hostile::ManyEmptyStreams(kMaxDirectoryEntries + 1), false},
        // The root, the stream and the unused entries fill the directory's 512-byte sectors
        // four entries each; only the root and kMaxDirectoryEntries entries may need them.
        {"a directory of the sectors the entries allowed need",
         hostile::DirectoryOfUnusedEntries((kMaxDirectoryEntries + 1 + 3) / 4 * 4 - 2), true},
        {"a directory one sector longer",
         hostile::DirectoryOfUnusedEntries((kMaxDirectoryEntries + 1 + 3) / 4 * 4 + 2), false},
        {"3000 unused entries past those allowed", hostile::DirectoryOfUnusedEntries(kMaxDirectoryEntries + 3000),
         false},
    };
    for (const Case& c : cases) {
        std::shared_ptr<IStorage> root;
        const HRESULT hr = StgOpenStorageOnMemory(c.bytes, root);
        EXPECT_EQ(hr, c.opens ? S_OK : STG_E_DOCFILECORRUPT) << c.what;
        EXPECT_EQ(root != nullptr, c.opens) << c.what;
    }

    std::shared_ptr<IStorage> root;
    // The second of two streams sharing one chain still reads its full 64 KiB.
    ASSERT_EQ(StgOpenStorageOnMemory(hostile::StreamsSharingOneChain(2, 64 << 10), root), S_OK);
    EXPECT_EQ(ReadStream(*root, "S00001"), QByteArray(64 << 10, 'c'));
}

TEST(StorageBounds, EveryOneOfManyEntriesIsFoundInAnyLetterCase) {
    std::shared_ptr<IStorage> root;
    ASSERT_EQ(StgOpenStorageOnMemory(hostile::ManyEmptyStreams(kMaxDirectoryEntries), root), S_OK);
    std::shared_ptr<IEnumSTATSTG> elements;
    ASSERT_EQ(root->EnumElements(elements), S_OK);
    // Asking for one slot more than there are elements fetches them all and returns S_FALSE for
    // the short count.
    std::vector<STATSTG> all(kMaxDirectoryEntries + 1);
    std::uint32_t fetched = 0;
    EXPECT_EQ(elements->Next(std::uint32_t(all.size()), all.data(), &fetched), S_FALSE);
    ASSERT_EQ(fetched, kMaxDirectoryEntries);
    for (std::uint32_t i = 0; i < fetched; ++i) {
        // Names come back in the format's order, and each opens by its lower-case name.
        ASSERT_EQ(all[i].pwcsName, hostile::NumberedName(i)) << "in the format's order";
        std::shared_ptr<IStream> stream;
        EXPECT_EQ(root->OpenStream(all[i].pwcsName.toLower(), STGM_READ | STGM_SHARE_EXCLUSIVE, stream), S_OK)
            << i;
    }
    std::shared_ptr<IStream> stream;
    EXPECT_EQ(root->OpenStream("S99999", STGM_READ | STGM_SHARE_EXCLUSIVE, stream), STG_E_FILENOTFOUND);
}
