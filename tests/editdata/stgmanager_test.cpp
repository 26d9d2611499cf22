/*
 * Tests a manager over compound files. OpenRoot or OpenRootReadOnly loads the file as a tree of
 * storages and streams. OpenStream then walks backslash paths from CurrentStorage, or from the
 * root when the path starts with a backslash, and moves CurrentStorage and CurrentStream to what
 * it finds or creates. Names are looked up by the file's own case rules. A failure comes back as a
 * false result and leaves the tree and the current position as they were. The last tests check a
 * written file with the Python olefile package, read a file made by a Perl library, and bound how
 * deeply storages may nest.
 */
#include "editdata/stgmanager.h"

#include "hostilecompound.h"
#include "platform/compoundfilecheck.h"
#include "platform/textcodec.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Rewinds and reads the whole stream, so the position ends at the stream's size; a short read
// fails the test.
QByteArray ReadAll(TStrmObject* stream) {
    stream->Seek(0, 0);
    QByteArray bytes(qsizetype(GetStreamSize(stream)), '\0');
    EXPECT_EQ(stream->Read(bytes.data(), std::int32_t(bytes.size())), bytes.size());
    return bytes;
}

// Creates the member and any storages on its path if they are missing. On an existing stream the
// bytes overwrite from the start. CurrentStorage moves to the member's storage, so a later
// relative path starts there.
void WriteMember(TStgManager& m, const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(m.OpenStream(path)) << path.toStdString();
    ASSERT_EQ(m.CurrentStream->Write(bytes.constData(), std::int32_t(bytes.size())),
              bytes.size());
}

// Byte i is (i * 7 + seed) % 251, so seed 1 gives 1, 8, 15 and so on. Since 251 divides neither 64
// nor 512, a sector or mini sector read from the wrong place differs from the expected bytes.
QByteArray Pattern(int size, int seed) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) % 251);
    return bytes;
}

// Each test gets its own folder and a closed manager; the file does not exist until OpenRoot makes
// it.
class StgManagerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("Save.dat");
    TStgManager m;
};

} // namespace

// An empty name fails. A missing file is created and opened with the root as the current storage,
// and the root is named and placed at a single backslash.
TEST_F(StgManagerTest, OpenRootCreatesAMissingFileAsAnEmptyCompoundFile) {
    EXPECT_FALSE(m.OpenRoot(""));
    ASSERT_TRUE(m.OpenRoot(path));
    EXPECT_EQ(m.FileName, path);
    ASSERT_NE(m.Root, nullptr);
    EXPECT_EQ(m.CurrentStorage, m.Root);
    EXPECT_EQ(m.Root->Root, m.Root);
    EXPECT_EQ(m.Root->Name, "\\");
    EXPECT_EQ(m.Root->Path, "\\");
    EXPECT_EQ(m.Root->StorageCount() + m.Root->StreamCount(), 0);
    // The bytes checked are the standard compound-file signature.
    EXPECT_TRUE(ReadFile(path).startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
}

// A file without that signature leaves the manager closed and the file exactly as it was.
TEST_F(StgManagerTest, OpenRootRefusesAnOrdinaryFileAndStaysClosed) {
    ASSERT_NO_FATAL_FAILURE(WriteFile(path, "[Layer]\r\nCount=1\r\n"));
    EXPECT_FALSE(m.OpenRoot(path));
    EXPECT_EQ(m.Root, nullptr);
    EXPECT_TRUE(m.FileName.isEmpty());
    EXPECT_EQ(ReadFile(path), "[Layer]\r\nCount=1\r\n");
}

// The first manager holds the file against any second one, even a read-only one, until CloseRoot
// lets go.
TEST_F(StgManagerTest, ASecondManagerCannotOpenTheFileWhileOneHoldsIt) {
    ASSERT_TRUE(m.OpenRoot(path));
    TStgManager other;
    EXPECT_FALSE(other.OpenRoot(path));
    EXPECT_FALSE(other.OpenRootReadOnly(path));
    EXPECT_TRUE(m.CloseRoot());
    EXPECT_TRUE(other.OpenRoot(path));
}

TEST_F(StgManagerTest, OpenStreamCreatesOnDemandAndFindsItAgainAtPositionZero) {
    ASSERT_TRUE(m.OpenRoot(path));
    ASSERT_TRUE(m.OpenStream("Save.ini"));
    TStrmObject* stream = m.CurrentStream;
    EXPECT_EQ(m.StreamPath(), "\\Save.ini");
    EXPECT_EQ(stream->Root, m.Root);
    EXPECT_EQ(stream->Write("abcdef", 6), 6);
    ASSERT_TRUE(m.OpenStream("Save.ini"));
    EXPECT_EQ(m.CurrentStream, stream);
    EXPECT_EQ(stream->Position(), 0);
    // Writing into an existing stream overwrites from the start without shortening it.
    EXPECT_EQ(stream->Write("XY", 2), 2);
    EXPECT_EQ(ReadAll(stream), "XYcdef");

    // The current storage is the root here, so this creates the Layer storage and makes it
    // current.
    ASSERT_TRUE(m.OpenStream("Layer\\Img0.Png"));
    EXPECT_EQ(m.StreamPath(), "\\Layer\\Img0.Png");
    ASSERT_EQ(m.Root->StorageCount(), 1);
    EXPECT_EQ(m.CurrentStorage, m.Root->Storages(0));
    EXPECT_EQ(m.CurrentStorage->Path, "\\Layer");
    TStrmObject* image = m.CurrentStream;
    // Letter case does not matter; the path starts at the current storage.
    ASSERT_TRUE(m.OpenStream("IMG0.png"));
    EXPECT_EQ(m.CurrentStream, image);
    // From Layer, ".." climbs back to the root before the name is looked up.
    ASSERT_TRUE(m.OpenStream("..\\save.INI"));
    EXPECT_EQ(m.CurrentStream, stream);
    ASSERT_TRUE(m.OpenStream("\\layer\\img0.png"));
    EXPECT_EQ(m.CurrentStream, image);
}

TEST_F(StgManagerTest, NamesMatchExactlyWhenTheFileMatchesThem) {
    // The file takes "ı" (dotless i) and "i" for one name, so the tree must too: a
    // second object over the same member would have emptied it.
    ASSERT_TRUE(m.OpenRoot(path));
    WriteMember(m, "\\Item", "keep");
    TStrmObject* item = m.CurrentStream;
    ASSERT_TRUE(m.OpenStream(QString::fromUtf8("\\\u0131tem")));
    EXPECT_EQ(m.CurrentStream, item);
    EXPECT_EQ(ReadAll(item), "keep");
    // There is still only one stream: the dotless-i name found Item instead of adding a member.
    EXPECT_EQ(m.Root->StreamCount(), 1);
    // And where the file tells two names apart (the Kelvin sign is not "K"), so does the tree.
    WriteMember(m, "\\Kelvin", "k");
    ASSERT_TRUE(m.OpenStream(QString::fromUtf8("\\\u212Aelvin")));
    EXPECT_NE(m.CurrentStream->Name, "Kelvin");
    // Item, Kelvin and the Kelvin-sign name make three streams.
    EXPECT_EQ(m.Root->StreamCount(), 3);
}

TEST_F(StgManagerTest, AnyFailureWhileOpeningAStreamIsAFalseResult) {
    ASSERT_TRUE(m.OpenRoot(path));
    m.OnOpenStream = [](QObject*, const QString&) { throw std::runtime_error("refused"); };
    // The exception thrown by the OnOpenStream handler is caught and turned into false.
    EXPECT_FALSE(m.OpenStream("Save.ini"));
}

TEST_F(StgManagerTest, PathsThatCannotNameAStreamFailAndChangeNothing) {
    ASSERT_TRUE(m.OpenRoot(path));
    ASSERT_TRUE(m.OpenStream("Sub\\Data"));
    TStrmObject* current = m.CurrentStream;
    TStgObject* storage = m.CurrentStorage;
    current->Write("1234", 4);
    // These name, in turn, a storage, the root, nothing, a storage again, a path through a stream,
    // and a step above the root.
    for (const char* bad : {"..", "\\", "", "\\Sub", "\\Sub\\Data\\More", "\\..\\x"}) {
        EXPECT_FALSE(m.OpenStream(bad)) << bad;
        EXPECT_EQ(m.CurrentStream, current) << bad;
        EXPECT_EQ(m.CurrentStorage, storage) << bad;
    }
    EXPECT_EQ(current->Position(), 4); // untouched by the failures
    // No failed call left a member behind: the root still holds only Sub.
    EXPECT_EQ(m.Root->StorageCount(), 1);
    EXPECT_EQ(m.Root->StreamCount(), 0);
}

TEST_F(StgManagerTest, AfterCloseStreamOnlyAPathFromTheRootSucceeds) {
    ASSERT_TRUE(m.OpenRoot(path));
    ASSERT_TRUE(m.OpenStream("Sub\\Data"));
    m.CurrentStream->Write("abc", 3);
    TStrmObject* data = m.CurrentStream;
    // CloseStream rewinds the stream and clears both current pointers, so a relative path has
    // nowhere to start.
    m.CloseStream();
    EXPECT_EQ(m.CurrentStream, nullptr);
    EXPECT_EQ(m.CurrentStorage, nullptr);
    EXPECT_EQ(data->Position(), 0);
    EXPECT_FALSE(m.OpenStream("Data"));
    EXPECT_FALSE(m.OpenStream("Sub\\Data"));
    EXPECT_TRUE(m.OpenStream("\\Sub\\Data"));
    EXPECT_EQ(m.CurrentStream, data);
}

TEST_F(StgManagerTest, ChangeStorageMovesOneStep) {
    ASSERT_TRUE(m.OpenRoot(path));
    TStgObject* node = m.Root;
    try {
        // At the root, ".." throws instead of returning.
        m.ChangeStorage("..", node);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Root has no parent storage.");
    }
    // A name steps down one level and creates the storage if it is missing.
    m.ChangeStorage("A", node);
    EXPECT_EQ(node->Path, "\\A");
    m.ChangeStorage("B", node);
    EXPECT_EQ(node->Path, "\\A\\B");
    EXPECT_EQ(node->Root, m.Root);
    m.ChangeStorage("..", node);
    EXPECT_EQ(node->Path, "\\A");
    // An empty name goes straight back to the root.
    m.ChangeStorage("", node);
    EXPECT_EQ(node, m.Root);
    ASSERT_TRUE(m.OpenStream("\\A\\S"));
    node = m.Root->Storages(0);
    try {
        // Storages and streams share one set of names per storage, matched without regard to case,
        // so "s" clashes with the stream S.
        m.ChangeStorage("s", node);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Same stream name exists.");
    }
    // ElementExists finds storages and streams alike in any case, and is false for a null storage.
    EXPECT_TRUE(m.ElementExists("b", node));
    EXPECT_TRUE(m.ElementExists("S", node));
    EXPECT_FALSE(m.ElementExists("C", node));
    EXPECT_FALSE(m.ElementExists("S", nullptr));
}

TEST_F(StgManagerTest, IsInsideComparesWholePathElements) {
    ASSERT_TRUE(m.OpenRoot(path));
    TStgObject* ab = m.Root;
    m.ChangeStorage("Ab", ab);
    TStgObject* abc = m.Root;
    m.ChangeStorage("Abc", abc);
    TStgObject* deep = abc;
    m.ChangeStorage("X", deep);
    EXPECT_TRUE(m.IsInside(m.Root, deep));
    EXPECT_TRUE(m.IsInside(abc, deep));
    // A storage counts as inside itself.
    EXPECT_TRUE(m.IsInside(abc, abc));
    // "\Ab" is a text prefix of "\Abc\X" but not a whole element of it, so it does not count as
    // inside.
    EXPECT_FALSE(m.IsInside(ab, deep));
    EXPECT_FALSE(m.IsInside(deep, abc));
    EXPECT_FALSE(m.IsInside(nullptr, abc));
}

TEST_F(StgManagerTest, FindWalksTheTreeAndMatchesTheLastElementExactly) {
    ASSERT_TRUE(m.OpenRoot(path));
    WriteMember(m, "\\Img0.png", "PNG one");
    WriteMember(m, "\\Sub\\Img0.png", "PNG two");
    WriteMember(m, "\\Sub\\Deep\\Img0.png", "other");
    WriteMember(m, "\\Sub\\Deep\\Text0.txt", "two words");
    QStringList found;
    // The walk lists a storage's own streams before those of its substorages, as full paths in
    // that order.
    m.FindStreams(m.Root, "Img0.png", found);
    EXPECT_EQ(found, QStringList({"\\Img0.png", "\\Sub\\Img0.png", "\\Sub\\Deep\\Img0.png"}));
    found.clear();
    // Unlike OpenStream, this search matches the last element with its case, so "IMG0.PNG" finds
    // nothing. An empty name or a null start finds nothing either.
    m.FindStreams(m.Root, "IMG0.PNG", found);
    m.FindStreams(m.Root, "", found);
    m.FindStreams(nullptr, "Img0.png", found);
    EXPECT_TRUE(found.isEmpty());
    m.FindStorages(m.Root, "Deep", found);
    EXPECT_EQ(found, QStringList({"\\Sub\\Deep"}));
    found.clear();
    // CurrentStream is \Sub\Deep\Text0.txt, the last member written.
    m.CurrentStream->Seek(3, 0);
    // The match is on content: both "PNG two" and "two words" hold "two". The current stream ends
    // at position 0, not at the 3 it was moved to.
    m.FindStreamsContaining(m.Root, "two", found);
    EXPECT_EQ(found, QStringList({"\\Sub\\Img0.png", "\\Sub\\Deep\\Text0.txt"}));
    EXPECT_EQ(m.CurrentStream->Position(), 0);
    // "words" starts at byte offset 4 of "two words" and the result is 5, one past that offset; an
    // empty string gives 0.
    EXPECT_EQ(StreamContains(m.CurrentStream, "words"), 5);
    EXPECT_EQ(StreamContains(m.CurrentStream, ""), 0);
    // CurrentStorage is \Sub\Deep, holding Img0.png and then Text0.txt, and the name matches in
    // any case.
    EXPECT_EQ(IndexOfStream(m.CurrentStorage, "text0.TXT"), 1);
    EXPECT_EQ(IndexOfStorage(m.Root, "sub"), 0);
    // A stream's name is not found among the storages.
    EXPECT_EQ(IndexOfStorage(m.Root, "Img0.png"), -1);
}

// A leading separator gives an empty first piece and a doubled separator an empty inner one. The
// empty last piece after a trailing separator is dropped, so a lone "\" gives one empty piece.
TEST(StgManagerPaths, SplitPathKeepsEmptyInnerPiecesAndDropsAnEmptyLastOne) {
    struct Case {
        QString path;
        QStringList pieces;
    };
    const Case cases[] = {
        {"", {}},
        {"\\", {""}},
        {"a", {"a"}},
        {"\\a\\b", {"", "a", "b"}},
        {"a\\\\b\\", {"a", "", "b"}},
        {"..\\x", {"..", "x"}},
        // 表 is 0x95 0x5C in CP932: its second byte must not split it.
        {FromCp932("\x95\x5C\\\x95\x5C.txt"), {QString::fromUtf8("表"), QString::fromUtf8("表.txt")}},
    };
    for (const Case& c : cases) {
        QStringList pieces;
        SplitPath(c.path, u'\\', pieces);
        EXPECT_EQ(pieces, c.pieces) << c.path.toStdString();
    }
    EXPECT_EQ(LastPathElement("\\Sub\\Img0.png"), "Img0.png");
    // A trailing separator is skipped, so the element before it is returned.
    EXPECT_EQ(LastPathElement("\\Sub\\"), "Sub");
    EXPECT_EQ(LastPathElement(""), "");
}

TEST_F(StgManagerTest, OnlyTheRootAndStreamEventsFireAndOnlyWhileEnabled) {
    QStringList log;
    m.OnOpenRoot = [&](QObject* sender, const QString& name) {
        EXPECT_EQ(sender, &m);
        log << "open " + name;
    };
    m.OnCloseRoot = [&](QObject*, const QString& name) { log << "close " + name; };
    m.OnOpenStream = [&](QObject*, const QString& name) { log << "stream " + name; };
    m.OnOpenStorage = [&](QObject*, const QString& name) { log << "storage " + name; };
    ASSERT_TRUE(m.OpenRoot(path));
    ASSERT_TRUE(m.OpenStream("A\\B"));
    m.EventsEnabled = false;
    ASSERT_TRUE(m.OpenStream("C"));
    m.EventsEnabled = true;
    EXPECT_TRUE(m.CloseRoot());
    // OnOpenStorage never fired, although storage A was created, and stream C stayed silent while
    // EventsEnabled was false. The root events carry the file name and the stream event carries
    // the full stream path.
    EXPECT_EQ(log, QStringList({"open " + path, "stream \\A\\B", "close " + path}));
    EXPECT_EQ(m.Root, nullptr);
    EXPECT_TRUE(m.FileName.isEmpty());
    {
        TStgManager quiet;
        quiet.OnCloseRoot = [&](QObject*, const QString&) { log << "destroyed"; };
        ASSERT_TRUE(quiet.OpenRoot(path));
    }
    // Destroying a manager whose root is still open fires no OnCloseRoot.
    EXPECT_EQ(log.size(), 3);
}

TEST_F(StgManagerTest, ATreeWrittenAndReopenedKeepsEveryMember) {
    ASSERT_TRUE(m.OpenRoot(path));
    WriteMember(m, "Save.ini", "[Paper]\r\n");
    // 4095 and 4097 bytes lie on either side of 4096, the compound-file size below which a stream
    // lives in the mini stream, so both ways of storing are read back.
    WriteMember(m, "\\Sub\\Small", Pattern(4095, 1));
    WriteMember(m, "\\Sub\\Inner\\Big", Pattern(4097, 2));
    EXPECT_TRUE(m.CloseRoot());

    TStgManager reader;
    ASSERT_TRUE(reader.OpenRoot(path));
    // A reopened tree looks names up in any case but reports them as they were written.
    ASSERT_TRUE(reader.OpenStream("\\sub\\inner\\big"));
    EXPECT_EQ(reader.StreamPath(), "\\Sub\\Inner\\Big");
    EXPECT_EQ(ReadAll(reader.CurrentStream), Pattern(4097, 2));
    ASSERT_TRUE(reader.OpenStream("..\\Small"));
    EXPECT_EQ(ReadAll(reader.CurrentStream), Pattern(4095, 1));
    ASSERT_TRUE(reader.OpenStream("\\Save.ini"));
    EXPECT_EQ(ReadAll(reader.CurrentStream), "[Paper]\r\n");
}

TEST_F(StgManagerTest, AReadOnlyRootNeverChangesTheFile) {
    ASSERT_TRUE(m.OpenRoot(path));
    WriteMember(m, "\\Sub\\Data", "abc");
    EXPECT_TRUE(m.CloseRoot());
    const QByteArray before = ReadFile(path);

    // A read-only open of a missing file fails without creating it.
    EXPECT_FALSE(m.OpenRootReadOnly(dir.filePath("missing.kwd")));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.kwd")));
    ASSERT_TRUE(m.OpenRootReadOnly(path));
    EXPECT_FALSE(m.OpenExistingStream("\\Sub\\Missing"));
    EXPECT_FALSE(m.OpenExistingStream("\\Other\\Data"));
    // In a read-only root neither call creates a stream or a storage, a write throws EOleSysError,
    // and the file is unchanged after CloseRoot.
    EXPECT_FALSE(m.OpenStream("\\Sub\\New"));
    EXPECT_FALSE(m.OpenStream("\\New\\Data"));
    ASSERT_TRUE(m.OpenExistingStream("\\sub\\data"));
    EXPECT_EQ(ReadAll(m.CurrentStream), "abc");
    EXPECT_THROW(m.CurrentStream->Write("x", 1), EOleSysError);
    EXPECT_EQ(m.Root->StorageCount(), 1);
    EXPECT_EQ(m.Root->Storages(0)->StreamCount(), 1);
    EXPECT_TRUE(m.CloseRoot());
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(StgManagerTest, OpenExistingStreamNeverCreatesInAWritableRoot) {
    ASSERT_TRUE(m.OpenRoot(path));
    // The failed call leaves no Sub storage behind.
    EXPECT_FALSE(m.OpenExistingStream("\\Sub\\Data"));
    EXPECT_EQ(m.Root->StorageCount(), 0);
    WriteMember(m, "\\Sub\\Data", "abc");
    ASSERT_TRUE(m.OpenExistingStream("\\SUB\\DATA"));
    EXPECT_EQ(m.StreamPath(), "\\Sub\\Data");
}

TEST_F(StgManagerTest, CloseRootReportsChangesThatCouldNotBeWritten) {
    const QString folder = dir.filePath("work");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(m.OpenRoot(folder + "/Save.dat"));
    WriteMember(m, "Save.ini", "x");
    // The folder is removed while the root is open, so closing cannot write; CloseRoot returns
    // false but still drops the root.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_FALSE(m.CloseRoot());
    EXPECT_EQ(m.Root, nullptr);
}

// ---------------------------------------------------------------------------------------
// Independent tools: olefile reads what we write; a file written with OLE::Storage_Lite
// (Perl) reads here.

TEST_F(StgManagerTest, OlefileReadsOurTreeByteForByte) {
    struct Member {
        QString path;
        int size;
    };
    const QString japanese = QString::fromUtf8("\\画像\\表示.txt");
    // Sizes run from an empty stream through 4095, 4096 and 4097 bytes to a large one, and one
    // path has non-ASCII names.
    const Member members[] = {{"\\Save.ini", 0},          {"\\Small", 1},
                              {"\\Edge", 4095},           {"\\Limit", 4096},
                              {"\\Sub\\Above", 4097},     {"\\Sub\\Inner\\Large", 300000},
                              {"\\Sub\\Inner\\Tiny", 64}, {japanese, 700}};
    ASSERT_TRUE(m.OpenRoot(path));
    int seed = 0;
    for (const Member& member : members)
        WriteMember(m, member.path, Pattern(member.size, ++seed));
    m.OpenStream("\\Empty\\..\\Save.ini"); // leaves an empty storage behind
    ASSERT_TRUE(m.CloseRoot());

    // Each storage is expected as "<path> storage" and each stream as "<path> <size> <SHA-1 in
    // hex>", and these lines are compared with the script's output.
    QStringList expected = {"\\Empty storage", "\\Sub storage", "\\Sub\\Inner storage",
                            QString::fromUtf8("\\画像 storage")};
    seed = 0;
    for (const Member& member : members) {
        const QByteArray sha =
            QCryptographicHash::hash(Pattern(member.size, ++seed), QCryptographicHash::Sha1)
                .toHex();
        expected << QString("%1 %2 %3").arg(member.path).arg(member.size).arg(QString(sha));
    }
    expected.sort();

    QProcess olefile;
    olefile.start("/usr/bin/python3", {QString(KW_STORAGE_TEST_DIR) + "/olelist.py", path});
    // However long it takes: the test runner's own time-out ends a hang.
    ASSERT_TRUE(olefile.waitForFinished(-1));
    // On a nonzero exit, the script's error output is shown next to the package it needs.
    ASSERT_EQ(olefile.exitCode(), 0) << olefile.readAllStandardError().toStdString()
                                     << "(needs the Debian package python3-olefile)";
    QStringList listed = QString::fromUtf8(olefile.readAllStandardOutput()).split('\n');
    // Blank lines are dropped before both lists are sorted and compared.
    listed.removeAll(QString());
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
}

TEST(StgManagerInterop, AFileWrittenByAnotherLibraryOpensAndWalks) {
    // tests/fixtures/storage/make_perl_written.pl made it; byte i of each stream is
    // (i * 7 + length of the stream's name) % 251.
    QTemporaryDir dir;
    // The fixture is copied so that opening it never touches the fixture itself.
    const QString copy = dir.filePath("perl-written.cfb");
    ASSERT_TRUE(QFile::copy(FixturePath("storage/perl-written.cfb"), copy));
    TStgManager m;
    ASSERT_TRUE(m.OpenRootReadOnly(copy));
    QStringList streams;
    std::function<void(TStgObject*)> walk = [&](TStgObject* node) {
        for (int i = 0; i < node->StreamCount(); ++i) {
            TStrmObject* s = node->Streams(i);
            streams << QString("%1 %2").arg(s->Path).arg(GetStreamSize(s));
            // Each stream's seed is the length of its name, so Save.ini uses 8 and the
            // two-character 画像 uses 2.
            EXPECT_EQ(ReadAll(s), Pattern(int(GetStreamSize(s)), int(s->Name.size())))
                << s->Path.toStdString();
        }
        for (int i = 0; i < node->StorageCount(); ++i)
            walk(node->Storages(i));
    };
    walk(m.Root);
    streams.sort();
    EXPECT_EQ(streams, QStringList({"\\Big 5000", "\\Save.ini 37", "\\Sub\\Inner\\Data 4096",
                                    "\\Sub\\Small 100", QString::fromUtf8("\\画像 4095")}));
    // Names in a file from another library also match in any case, and StreamPath gives the stored
    // case.
    ASSERT_TRUE(m.OpenExistingStream(QString::fromUtf8("\\Sub\\INNER\\data")));
    EXPECT_EQ(m.StreamPath(), "\\Sub\\Inner\\Data");
}

// The tree is built by recursion, a level for each storage. A file nested as deep as the
// reader takes opens on a thread of small stack, and one nested far deeper is refused
// before anything recurses.
TEST_F(StgManagerTest, NestingIsBoundedBeforeTheTreeIsBuilt) {
    // A depth of kMaxStorageDepth levels must open, and 9990 levels must fail.
    const std::pair<std::size_t, bool> cases[] = {{kMaxStorageDepth, true}, {9990, false}};
    for (const auto& [depth, opens] : cases) {
        WriteFile(path, hostile::NestedStorages(depth));
        // Starts as the opposite of the expected result, so a thread that never sets it fails the
        // check.
        bool opened = !opens;
        QString deepest;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            opened = m.OpenRootReadOnly(path);
            // Follows the first substorage down each level and keeps the path of the deepest one
            // reached.
            for (TStgObject* node = m.Root; node != nullptr && opened;
                 node = node->StorageCount() ? node->Storages(0) : nullptr)
                deepest = node->Path;
            m.CloseRoot();
        }));
        // 128 << 10 is 131072 bytes, a small stack for the thread that builds the tree.
        thread->setStackSize(128 << 10);
        thread->start();
        thread->wait();
        EXPECT_EQ(opened, opens) << depth;
        if (opens) {
            // Each level adds one backslash, so a chain of 3 storages ends at a path such as
            // \A\B\C, which has 3 backslashes.
            EXPECT_EQ(deepest.count(QLatin1Char('\\')), qsizetype(depth)) << deepest.toStdString();
        }
    }
}
