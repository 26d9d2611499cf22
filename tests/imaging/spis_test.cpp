/*
 * Tests the list of Susie plug-ins: searching folders for libraries, choosing a plug-in's class
 * from the version it reports, keeping one live list, registering picture formats and ordering
 * loaders for a file name. Each test copies the built test plug-ins into its own temporary folder
 * under the names it needs. It writes the Susie folder with setSusiePath before the search reads
 * it. The format table is process-wide, so SetUp first removes every extension the test plug-ins
 * declare.
 */
#include "imaging/spis.h"
#include "imaging/spigraphic.h"

#include "platform/graphicformats.h"
#include "platform/registry.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Folder of the built test plug-ins; the trailing "/" lets a plug-in's name be appended directly.
const QString Built = QStringLiteral(KW_TEST_SPI_DIR "/");

// Gives bare file names in list order, so expectations do not depend on the temporary folder's
// path.
QStringList FileNames(const TSPIs& spis) {
    QStringList names;
    for (int i = 0; i < spis.Count(); ++i)
        names << QFileInfo(spis.Items(i)->FileName()).fileName();
    return names;
}

class SPIsTest : public ::testing::Test {
protected:
    // Both folders are removed when the fixture is destroyed, so copied plug-ins never reach the
    // next test.
    QTemporaryDir appData, folder;
    QString dir; // the plug-in folder, with its trailing "/"

    void SetUp() override {
        qputenv("APPDATA", QFile::encodeName(appData.path()));
        dir = folder.path() + "/";
        // Without this, a format registered by an earlier test would satisfy or break the
        // FindGraphicFormat checks here.
        for (const char* ext : {"kwp", "kwa", "kwn", "a", "b", "c", "xyz"})
            UnregisterGraphicFormat(QLatin1String(ext));
    }
    void TearDown() override { qunsetenv("APPDATA"); }

    // A failed copy is reported but the target path is still returned, so the test goes on and
    // fails where the plug-in is missing.
    QString copy(const QString& plugin, const QString& as = QString()) const {
        const QString target = dir + (as.isEmpty() ? plugin : as);
        EXPECT_TRUE(QFile::copy(Built + plugin, target)) << target.toStdString();
        return target;
    }
    QString damaged(const QString& name) const {
        // Twenty-five bytes: the byte 0x7f followed by 24 characters, with no terminating NUL, so
        // the file starts like an ELF object but cannot be loaded.
        WriteFile(dir + name, QByteArray("\x7f" "ELF not really a library", 25));
        return dir + name;
    }
    // A failing ASSERT in this void helper only returns from the helper; the calling test keeps
    // running.
    static void setSusiePath(const QString& path) {
        Registry registry;
        ASSERT_TRUE(registry.OpenKey(QLatin1String(SusiePluginRegistryKey), true));
        ASSERT_TRUE(registry.WriteString(QLatin1String(SusiePluginPathValue), path));
    }
};

// The folder of a typical installation: an import and an archive plug-in are listed,
// the damaged, the hidden and the incomplete ones are not, and only the import plug-in's
// extensions become picture formats.
TEST_F(SPIsTest, SearchListsLoadersAndSkipsWhatIsNoUsablePlugin) {
    copy("kwpic.spi");
    copy("kwarc.spi");
    copy("kwnopic.spi");
    copy("kwmulti.spi", ".hidden.spi");
    damaged("damaged.spi");
    copy("kwmulti.spi", "other.dll");
    setSusiePath(folder.path()); // no trailing "/": the search adds it

    TSPIs spis;
    // Only the registry folder is searched, not the current directory or the system folders.
    spis.SearchOptions = spsSusieDir;
    spis.Loaded();
    ASSERT_EQ(FileNames(spis), (QStringList{"kwarc.spi", "kwpic.spi"}));
    const TSPI& arc = *spis.Items(0);
    const TSPI& pic = *spis.Items(1);
    EXPECT_EQ(arc.Class(), TSPIClass::AmSPI);
    EXPECT_EQ(pic.Class(), TSPIClass::InSPI);
    EXPECT_EQ(pic.FileName(), dir + "kwpic.spi");
    EXPECT_EQ(pic.APIVersion(), "00IN");
    EXPECT_EQ(pic.Description(), "KW test picture plug-in");
    EXPECT_EQ(pic.FilterMasks(), QStringList{"*.kwp"});
    EXPECT_EQ(pic.FormatNames(), QStringList{"KW test picture"});
    EXPECT_TRUE(pic.Loader());
    EXPECT_TRUE(arc.Loader());
    EXPECT_EQ(spis.AllFilterMasks(), (QStringList{"*.kwa", "*.kwp"}));

    // Upper-case extension with a leading name: the lookup still finds the ".kwp" format.
    const auto format = FindGraphicFormat("photo.KWP");
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->Description, "KW test picture");
    // The created graphic is a temporary, destroyed at the end of this statement.
    EXPECT_NE(dynamic_cast<TSPIBitmap*>(format->Create().get()), nullptr);
    EXPECT_TRUE(GraphicFilter().contains("KW test picture (*.kwp)|*.kwp"));
    // Neither the archive plug-in nor the plug-in without GetPicture adds a picture format.
    EXPECT_FALSE(FindGraphicFormat("kwa").has_value());
    EXPECT_FALSE(FindGraphicFormat("kwn").has_value());

    // The libraries go when the list goes.
    EXPECT_EQ(GetSPIs(), &spis);
}

TEST_F(SPIsTest, OneLibraryIsLoadedOnceWhateverFindsItAgain) {
    copy("kwpic.spi");
    setSusiePath(dir);
    const QString previous = QDir::currentPath();
    // The current directory is changed so spsCurrentDir reaches the folder; it is restored before
    // any expectation can fail.
    ASSERT_TRUE(QDir::setCurrent(dir));
    TSPIs spis;
    spis.SearchOptions = spsSusieDir | spsCurrentDir;
    spis.SearchPlugins("*.spi");
    spis.SearchPlugins("*.SPI");
    spis.SearchPlugins(dir + "*.spi");
    QDir::setCurrent(previous);
    EXPECT_EQ(FileNames(spis), QStringList{"kwpic.spi"});
    EXPECT_EQ(spis.IndexOfFile(dir + "KWPIC.SPI"), 0);
    EXPECT_EQ(spis.IndexOfFile(dir + "other.spi"), -1);
}

TEST_F(SPIsTest, FoldersThatCannotBeSearchedAreSkipped) {
    // An empty path, a folder that does not exist, and a path under another process's root that an
    // ordinary user cannot list.
    for (const QString& path : {QString(), folder.path() + "/missing", QString("/proc/1/root/none")}) {
        SCOPED_TRACE(path.toStdString());
        setSusiePath(path);
        TSPIs spis;
        spis.SearchOptions = spsSusieDir | spsSystemDir | spsWindowsDir;
        EXPECT_NO_THROW(spis.Loaded());
        EXPECT_EQ(spis.Count(), 0);
    }
}

// A second TSPIs throws from its constructor while the first stays the registered list; only after
// the first is destroyed can another be made.
TEST_F(SPIsTest, OnlyOneListAtATime) {
    {
        TSPIs first;
        try {
            TSPIs second;
            FAIL() << "a second list was made";
        } catch (const ESPIDupCreateSPIs& e) {
            EXPECT_EQ(e.Message(), "TSPIs は複数生成できません");
        }
        EXPECT_EQ(GetSPIs(), &first);
    }
    EXPECT_EQ(GetSPIs(), nullptr);
    TSPIs again;
    EXPECT_EQ(GetSPIs(), &again);
}

TEST_F(SPIsTest, TheVersionChoosesTheClassAndMissingEntriesRefuseIt) {
    struct Case {
        QString file;
        bool listed;
        TSPIClass cls;
    } cases[] = {
        {copy("kwpic.spi"), true, TSPIClass::InSPI},
        {copy("kwarc.spi"), true, TSPIClass::AmSPI},
        {copy("kwnopic.spi"), false, {}},
        {damaged("damaged.spi"), false, {}},
        {dir + "missing.spi", false, {}},
    };
    // CreateSPI returns null instead of throwing for the plug-in without GetPicture, the
    // unloadable file and the missing file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const std::unique_ptr<TSPI> spi = CreateSPI(c.file);
        ASSERT_EQ(spi != nullptr, c.listed);
        if (spi) {
            EXPECT_EQ(spi->Class(), c.cls);
        }
    }

    try {
        // Forcing a class whose required entry the library lacks raises ESPIInvalidAPI naming that
        // entry and the file.
        TSPI::Create(TSPIClass::InSPI, dir + "kwnopic.spi");
        FAIL();
    } catch (const ESPIInvalidAPI& e) {
        EXPECT_EQ(e.Message(), "GetPictureは[" + dir + "kwnopic.spi]では使えないSusie Plugin APIです");
    }
    try {
        TSPI::Create(TSPIClass::AmSPI, dir + "kwpic.spi");
        FAIL();
    } catch (const ESPIInvalidAPI& e) {
        EXPECT_EQ(e.Message(), "GetArchiveInfoは[" + dir + "kwpic.spi]では使えないSusie Plugin APIです");
    }
    try {
        // With the plain SPI class the load itself fails, so the error is the load error rather
        // than a missing API.
        TSPI::Create(TSPIClass::SPI, dir + "damaged.spi");
        FAIL();
    } catch (const ESPIFOpenErrorSPI& e) {
        EXPECT_EQ(e.Message(), dir + "damaged.spi:Susie Pluginがロードできませんでした");
    }
}

// A plug-in that claims far more text than the buffer holds, without a NUL, gives the
// buffer's 255 characters and nothing beyond.
TEST_F(SPIsTest, PluginTextsStayInsideTheBuffer) {
    const std::unique_ptr<TSPI> spi = CreateSPI(copy("kwmulti.spi"));
    ASSERT_NE(spi, nullptr);
    EXPECT_EQ(spi->Description(), QString(255, QLatin1Char('x')));
    EXPECT_EQ(spi->FilterMasks(), (QStringList{"*.a;*.b;*.c", "*.xyz"}));
    EXPECT_EQ(spi->FormatNames(), (QStringList{"Letters picture", "XYZ picture"}));
    // Asking for an entry the plug-in does not have gives an empty string.
    EXPECT_EQ(spi->GetPluginInfo(6), "");
}

// Each part of a mask is registered under the mask's format name; a class changed by
// the registration event holds for the rest of that mask only.
TEST_F(SPIsTest, EveryPartOfAMaskIsRegistered) {
    TSPIs spis;
    QStringList seen;
    spis.OnPictureRegister = [&](TSPIs&, TInSPI&, const QString& ext, const QString& description,
                                 TGraphicFactory& graphicClass) {
        seen << ext + "=" + description;
        // Setting the factory to null for "b" also leaves "c" unregistered, since both come from
        // the same mask; "xyz", from the next mask, is registered again.
        if (ext == "b")
            graphicClass = nullptr;
    };
    spis.Add(CreateSPI(copy("kwmulti.spi")));
    EXPECT_EQ(seen, (QStringList{"a=Letters picture", "b=Letters picture", "c=Letters picture", "xyz=XYZ picture"}));
    EXPECT_EQ(FindGraphicFormat("a")->Description, "Letters picture");
    EXPECT_FALSE(FindGraphicFormat("b").has_value());
    EXPECT_FALSE(FindGraphicFormat("c").has_value());
    EXPECT_EQ(FindGraphicFormat("xyz")->Description, "XYZ picture");
}

// A registration that raises leaves no freed plug-in behind in the list.
TEST_F(SPIsTest, AFailedRegistrationTakesThePluginOutOfTheList) {
    copy("kwpic.spi");
    copy("kwarc.spi");
    TSPIs spis;
    spis.OnPictureRegister = [](TSPIs&, TInSPI&, const QString&, const QString&, TGraphicFactory&) {
        throw Exception("refused");
    };
    // The archive plug-in is kept because it registers no picture format, so the throwing event
    // never runs for it.
    spis.SearchPlugins(dir + "*.spi");
    EXPECT_EQ(FileNames(spis), QStringList{"kwarc.spi"});
    // Insert passes the exception on and leaves the list exactly as before.
    EXPECT_THROW(spis.Insert(0, CreateSPI(dir + "kwpic.spi")), Exception);
    EXPECT_EQ(FileNames(spis), QStringList{"kwarc.spi"});
}

TEST_F(SPIsTest, SearchEventsMayRefuseFilesAndPlugins) {
    copy("kwpic.spi");
    copy("kwarc.spi");
    copy("kwmulti.spi");
    TSPIs spis;
    QStringList asked;
    // Runs for each file before it is loaded, in name order; a refused file is never opened.
    spis.OnSearching = [&](TSPIs&, const QString& file, bool& accept) {
        asked << QFileInfo(file).fileName();
        accept = !file.endsWith("kwarc.spi");
    };
    // Runs after loading: kwmulti.spi has two masks and is refused, while kwpic.spi has one and is
    // kept.
    spis.OnSearch = [](TSPIs&, TSPI& spi, bool& accept) { accept = spi.FilterMasks().size() == 1; };
    spis.SearchPlugins(dir + "*.spi");
    EXPECT_EQ(asked, (QStringList{"kwarc.spi", "kwmulti.spi", "kwpic.spi"}));
    EXPECT_EQ(FileNames(spis), QStringList{"kwpic.spi"});
}

// Plug-ins that declare the file's extension come first (in reverse list order), the
// other plug-ins of the classes asked for follow in list order.
TEST_F(SPIsTest, FindLoadersOrder) {
    TSPIs spis;
    spis.Add(CreateSPI(copy("kwpic.spi")));   // A: *.kwp
    spis.Add(CreateSPI(copy("kwmulti.spi"))); // B: *.a;*.b;*.c and *.xyz
    spis.Add(CreateSPI(copy("kwarc.spi")));   // archive: *.kwa
    // A second copy under another name, so two plug-ins declare *.kwp and their reverse order can
    // be checked.
    spis.Add(CreateSPI(copy("kwpic.spi", "kwpic2.spi")));
    ASSERT_EQ(spis.Count(), 4);
    TSPI* a = spis.Items(0);
    TSPI* b = spis.Items(1);
    TSPI* arc = spis.Items(2);
    TSPI* a2 = spis.Items(3);
    // For "x.C" the match is case-insensitive against *.c; "/p.kwp/noext" has no extension, so the
    // plain list order applies; "x.kwa" asked for InSPI skips the archive plug-in, while LoaderSPI
    // includes it; XnSPI matches none of the four.
    struct Case {
        std::initializer_list<TSPIClass> classes;
        QString file;
        std::vector<TSPI*> expected;
    } cases[] = {
        {{TSPIClass::InSPI}, "/p/x.xyz", {b, a, a2}},
        {{TSPIClass::InSPI}, "x.C", {b, a, a2}},
        {{TSPIClass::InSPI}, "x.kwp", {a2, a, b}},
        {{TSPIClass::InSPI}, "/p.kwp/noext", {a, b, a2}},
        {{TSPIClass::InSPI}, "x.kwa", {a, b, a2}},
        {{TSPIClass::LoaderSPI}, "x.kwa", {arc, a, b, a2}},
        {{TSPIClass::AmSPI, TSPIClass::InSPI}, "x.b", {b, a, arc, a2}},
        {{TSPIClass::XnSPI}, "x.kwp", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        std::vector<TSPI*> list;
        spis.FindLoaders(c.classes, c.file, list);
        EXPECT_EQ(list, c.expected);
    }
}

} // namespace
