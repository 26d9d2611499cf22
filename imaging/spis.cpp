/*
 * Loads Susie plug-in libraries, gives each the class its API version names, and keeps them in the
 * program's one plug-in list. CreateSPI opens a library as a plain TSPI to read information 0,
 * then opens it again through TSPI::Create as the matching class. That class's constructor
 * resolves the entry points, and Initialise checks the ones the class demands and reads the
 * plug-in's texts. SearchPluginFolder lets OnSearching and OnSearch refuse files and plug-ins, and
 * Insert registers the extensions of each import plug-in with the picture-format registry. Delete,
 * and Insert's undo path, clear GraphicForcedLoader when its plug-in leaves the list.
 */
#include "imaging/spis.h"

#include "platform/loadlibrary.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <exception>

ESPIFOpenErrorSPI::ESPIFOpenErrorSPI(const QString& fileName)
    : Exception(QStringLiteral("%1:Susie Pluginがロードできませんでした").arg(fileName)) {}

ESPIInvalidAPI::ESPIInvalidAPI(const QString& entryName, const QString& fileName)
    : Exception(QStringLiteral("%1は[%2]では使えないSusie Plugin APIです").arg(entryName, fileName)) {}

ESPIDupCreateSPIs::ESPIDupCreateSPIs() : Exception(QStringLiteral("TSPIs は複数生成できません")) {}

namespace {

// The list that GetSPIs returns. The TSPIs constructor sets it and only that same list's
// destructor clears it, which is how a second list comes to raise ESPIDupCreateSPIs.
TSPIs* TheSPIs = nullptr;

// Caps the format pairs that Initialise reads. With two texts per pair, the highest number asked
// for is 2*1023+3 = 2049.
constexpr int MaxFormatPairs = 1024;

// A function-local static, so the factory exists whenever it is first set or read, whatever the
// order of static initialisation.
TGraphicFactory& DefaultClass() {
    static TGraphicFactory factory;
    return factory;
}

// The extension of a mask part for matching: after its last ".", or the whole part.
QString MaskPartExtension(const QString& part) {
    // Example: "*.tar.gz" gives "gz", and a part with no dot, such as "pic", is compared whole.
    const qsizetype dot = part.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? part.mid(dot + 1) : part;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TSPI

TSPI::TSPI(const QString& fileName) {
    // A name relative to the current folder is taken from there, as the loader takes a
    // name with a folder in it; a library with unresolved symbols is refused here, not
    // halfway through a call.
    module_ = LoadLibrary(QFileInfo(fileName).absoluteFilePath());
    if (!module_)
        throw ESPIFOpenErrorSPI(fileName);
    // Starts as the name given. It is replaced by the loader's own path for the module when dlinfo
    // reports a non-empty one.
    fileName_ = fileName;
    link_map* map = nullptr;
    if (dlinfo(module_, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0])
        fileName_ = QFile::decodeName(map->l_name);

    // Every entry point is looked up whatever the class. A missing one stays nullptr and is
    // refused only by CheckAPI or by the wrapper that calls it.
    getPluginInfo_ = reinterpret_cast<SpiGetPluginInfoFn>(GetProc("GetPluginInfo"));
    configurationDlg_ = reinterpret_cast<SpiConfigurationDlgFn>(GetProc("ConfigurationDlg"));
    isSupported_ = reinterpret_cast<SpiIsSupportedFn>(GetProc("IsSupported"));
    getPictureInfo_ = reinterpret_cast<SpiGetPictureInfoFn>(GetProc("GetPictureInfo"));
    getPicture_ = reinterpret_cast<SpiGetPictureFn>(GetProc("GetPicture"));
    getPreview_ = reinterpret_cast<SpiGetPictureFn>(GetProc("GetPreview"));
    getArchiveInfo_ = reinterpret_cast<SpiGetArchiveInfoFn>(GetProc("GetArchiveInfo"));
    getFileInfo_ = reinterpret_cast<SpiGetFileInfoFn>(GetProc("GetFileInfo"));
    getFile_ = reinterpret_cast<SpiGetFileFn>(GetProc("GetFile"));
}

TSPI::~TSPI() { FreeLibrary(module_); }

void* TSPI::GetProc(const char* name) const { return GetProcAddress(module_, name); }

void TSPI::CheckProc(const void* proc, const char* name) const {
    if (!proc)
        throw ESPIInvalidAPI(QLatin1String(name), fileName_);
}

// The base demands only GetPluginInfo. Each subclass calls up the chain and adds its own, so the
// most derived override decides the full set.
void TSPI::CheckAPI() { CheckProc(reinterpret_cast<const void*>(getPluginInfo_), "GetPluginInfo"); }

// Runs after construction, from Create, because the virtual CheckAPI and IsLoader reach the
// subclass's overrides only once the object is fully built.
void TSPI::Initialise() {
    CheckAPI();
    apiVersion_ = GetPluginInfo(0);
    description_ = GetPluginInfo(1);
    // A plug-in that answers every number would keep start-up waiting for ever; no real
    // plug-in comes near this many formats.
    for (int k = 0; k < MaxFormatPairs; ++k) {
        // Pairs are read as 2/3, 4/5 and so on. The first pair with an empty mask or name ends the
        // list, so a gap hides every later pair.
        const QString mask = GetPluginInfo(2 * k + 2);
        const QString name = GetPluginInfo(2 * k + 3);
        if (mask.isEmpty() || name.isEmpty())
            break;
        filterMasks_ << mask;
        formatNames_ << name;
    }
    isLoader_ = IsLoader();
}

std::unique_ptr<TSPI> TSPI::Create(TSPIClass cls, const QString& fileName) {
    std::unique_ptr<TSPI> spi;
    switch (cls) {
    case TSPIClass::InSPI:
        spi.reset(new TInSPI(fileName));
        break;
    case TSPIClass::AmSPI:
        spi.reset(new TAmSPI(fileName));
        break;
    case TSPIClass::XnSPI:
        spi.reset(new TXnSPI(fileName));
        break;
    case TSPIClass::SPI:
    case TSPIClass::LoaderSPI: // never made on its own: a plain plug-in
        spi.reset(new TSPI(fileName));
        break;
    }
    spi->Initialise(); // raising here frees the half-made object and its library
    return spi;
}

// Mirrors the class tree by hand: every object is an SPI, and LoaderSPI covers InSPI and AmSPI but
// not XnSPI. Example: a TAmSPI asked about InSPI answers false.
bool TSPI::InheritsFrom(TSPIClass cls) const {
    const TSPIClass own = Class();
    if (cls == own || cls == TSPIClass::SPI)
        return true;
    return cls == TSPIClass::LoaderSPI && (own == TSPIClass::InSPI || own == TSPIClass::AmSPI);
}

QString TSPI::GetPluginInfo(int infoNo) {
    CheckProc(reinterpret_cast<const void*>(getPluginInfo_), "GetPluginInfo");
    // 255 is offered and 256 held: a plug-in that writes its full length plus a NUL
    // stays inside. What it claims to have written is believed only up to both limits.
    std::array<char, 256> buf{};
    const int written = getPluginInfo_(infoNo, buf.data(), 255);
    // A zero or negative answer is taken as no text for this number.
    if (written <= 0)
        return QString();
    // Example: an answer of 300 is cut to 255. An answer of 20 with a NUL at index 12 yields 12
    // bytes.
    const qsizetype claimed = std::min<qsizetype>(written, 255);
    const qsizetype nul = qsizetype(std::find(buf.begin(), buf.begin() + claimed, '\0') - buf.begin());
    return DecodeText(QByteArray(buf.data(), nul));
}

bool TSPI::DeclaresExtension(const QString& extension) const {
    // A file without an extension matches no mask, so FindLoaders keeps every plug-in in plain
    // list order.
    if (extension.isEmpty())
        return false;
    // Example: the mask "*.jpg;*.jpeg" matches "JPEG" through its second part, whatever the case.
    for (const QString& mask : filterMasks_)
        for (const QString& part : mask.split(QLatin1Char(';')))
            if (SameText(MaskPartExtension(part), extension))
                return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// The subclasses

void TLoaderSPI::CheckAPI() {
    TSPI::CheckAPI();
    CheckProc(reinterpret_cast<const void*>(isSupported_), "IsSupported");
}

bool TLoaderSPI::IsSupported(const QString& fileName, const void* header) {
    CheckProc(reinterpret_cast<const void*>(isSupported_), "IsSupported");
    // The name goes through the platform's file-name encoding. An empty name is passed as an empty
    // C string.
    return isSupported_(QFile::encodeName(fileName).constData(), header) != 0;
}

void TInSPI::CheckAPI() {
    TLoaderSPI::CheckAPI();
    CheckProc(reinterpret_cast<const void*>(getPictureInfo_), "GetPictureInfo");
    CheckProc(reinterpret_cast<const void*>(getPicture_), "GetPicture");
}

int TInSPI::GetPictureInfo(const char* buf, intptr_t len, unsigned int flag, SpiPictureInfo* info) {
    CheckProc(reinterpret_cast<const void*>(getPictureInfo_), "GetPictureInfo");
    return getPictureInfo_(buf, len, flag, info);
}

int TInSPI::GetPicture(const char* buf, intptr_t len, unsigned int flag, SpiHandle* hInfo, SpiHandle* hBits,
                       SpiProgressCallback progress, intptr_t data) {
    CheckProc(reinterpret_cast<const void*>(getPicture_), "GetPicture");
    return getPicture_(buf, len, flag, hInfo, hBits, progress, data);
}

int TInSPI::GetPreview(const char* buf, intptr_t len, unsigned int flag, SpiHandle* hInfo, SpiHandle* hBits,
                       SpiProgressCallback progress, intptr_t data) {
    // GetPreview is not among TInSPI's demands, so this check is what raises ESPIInvalidAPI for a
    // plug-in without a preview.
    CheckProc(reinterpret_cast<const void*>(getPreview_), "GetPreview");
    return getPreview_(buf, len, flag, hInfo, hBits, progress, data);
}

void TAmSPI::CheckAPI() {
    TLoaderSPI::CheckAPI();
    CheckProc(reinterpret_cast<const void*>(getArchiveInfo_), "GetArchiveInfo");
    CheckProc(reinterpret_cast<const void*>(getFileInfo_), "GetFileInfo");
    CheckProc(reinterpret_cast<const void*>(getFile_), "GetFile");
}

// ---------------------------------------------------------------------------------------
// Free functions

TSPIs* GetSPIs() { return TheSPIs; }

// Affects only plug-ins registered afterwards, because RegisterExtensions reads the class afresh
// for each format pair.
void SetDefaultPluginGraphicClass(TGraphicFactory graphicClass) { DefaultClass() = std::move(graphicClass); }

TGraphicFactory DefaultPluginGraphicClass() { return DefaultClass(); }

// Example: "/opt/spi" gives "/opt/spi/", and "" stays "", which SearchPluginFolder then skips.
QString AddTrailingBackslash(const QString& folder) {
    return folder.isEmpty() ? folder : IncludeTrailingPathDelimiter(folder);
}

std::unique_ptr<TSPI> CreateSPI(const QString& fileName) {
    try {
        // The probe is a plain TSPI, which demands only GetPluginInfo, so any library with that
        // entry point gets this far.
        const std::unique_ptr<TSPI> probe = TSPI::Create(TSPIClass::SPI, fileName);
        const QString version = probe->APIVersion();
        TSPIClass cls = TSPIClass::SPI;
        // Versions are compared exactly. Any other answer, including an empty one, keeps the plain
        // TSPI class.
        if (version == QLatin1String("00IN"))
            cls = TSPIClass::InSPI;
        else if (version == QLatin1String("00AM"))
            cls = TSPIClass::AmSPI;
        else if (version == QLatin1String("00XN"))
            cls = TSPIClass::XnSPI;
        // The library is opened a second time before the probe lets go of it, so it
        // stays loaded in between.
        return TSPI::Create(cls, fileName);
    } catch (const ESPIFOpenErrorSPI&) {
        // Only these two errors mark the file as unusable. Any other exception passes on to the
        // caller.
        return nullptr;
    } catch (const ESPIInvalidAPI&) {
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------
// TSPIs

TSPIs::TSPIs() {
    if (TheSPIs)
        throw ESPIDupCreateSPIs();
    TheSPIs = this;
}

TSPIs::~TSPIs() {
    if (TheSPIs == this)
        TheSPIs = nullptr;
    // Cleared before Clear runs, so nothing can reach a plug-in through it while the items are
    // freed.
    GraphicForcedLoader = nullptr;
    Clear();
}

void TSPIs::Loaded() {
    if (AutoSearch)
        SearchPlugins(QStringLiteral("*.spi"));
}

void TSPIs::SearchPlugins(const QString& mask) {
    const QString folder = ExtractFilePath(mask);
    if (!folder.isEmpty()) {
        SearchPluginFolder(folder, ExtractFileName(mask));
        return;
    }
    if (SearchOptions.testFlag(spsSusieDir)) {
        Registry registry;
        // A missing key or an empty Path value skips this folder without an error.
        if (registry.OpenKey(QLatin1String(SusiePluginRegistryKey), false)) {
            const QString path = registry.ReadString(QLatin1String(SusiePluginPathValue));
            if (!path.isEmpty())
                SearchPluginFolder(AddTrailingBackslash(path), mask);
        }
    }
    // A folder reached by more than one option is listed again, but IndexOfFile drops the files
    // already loaded.
    if (SearchOptions.testFlag(spsAppDir))
        SearchPluginFolder(AddTrailingBackslash(ExtractFilePath(ProgramFilePath())), mask);
    if (SearchOptions.testFlag(spsCurrentDir))
        SearchPluginFolder(AddTrailingBackslash(QDir::currentPath()), mask);
    // spsSystemDir and spsWindowsDir name Windows' own folders, which do not exist here:
    // skipped, as any folder that cannot be read is.
}

void TSPIs::SearchPluginFolder(const QString& folder, const QString& mask) {
    if (folder.isEmpty())
        return;
    // Hidden files (dot files here) and folders are not found; a folder that does not
    // exist or cannot be read lists nothing. Sorted as Windows' folders list their files.
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QStringList{mask}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Files are filtered before any library is opened, by comparing full paths through
    // SameFileName with the plug-ins already in the list.
    QStringList files;
    for (const QString& name : names)
        if (IndexOfFile(folder + name) < 0)
            files << folder + name;

    for (const QString& file : files) {
        bool accept = true;
        // OnSearching runs before the library is loaded, so refusing a file here avoids loading
        // it.
        if (OnSearching)
            OnSearching(*this, file, accept);
        if (!accept)
            continue;
        // A file that cannot be loaded, or lacks an entry point its class needs, is skipped, since
        // CreateSPI returns nullptr for both.
        std::unique_ptr<TSPI> spi = CreateSPI(file);
        if (!spi)
            continue;
        try {
            accept = true;
            if (OnSearch)
                OnSearch(*this, *spi, accept);
            // A refused plug-in is destroyed at the end of the loop body, which frees its library.
            if (accept)
                Add(std::move(spi));
        } catch (const std::exception&) {
            // The plug-in is dropped (Insert has already taken it out of the list
            // again); the search goes on.
        }
    }
}

void TSPIs::Insert(int index, std::unique_ptr<TSPI> spi) {
    if (!spi)
        return;
    // Out-of-range indexes are clamped: -5 inserts at the front, and 99 in a three-item list
    // inserts at the end.
    index = std::clamp(index, 0, Count());
    TSPI* added = spi.get();
    items_.insert(items_.begin() + index, std::move(spi));
    // Only import plug-ins register extensions. Archive and export plug-ins stay listed but
    // unregistered.
    if (!added->InheritsFrom(TSPIClass::InSPI))
        return;
    try {
        // InheritsFrom(InSPI) is true only for TInSPI objects, and the static_cast relies on that.
        RegisterExtensions(static_cast<TInSPI&>(*added));
    } catch (...) {
        // Out of the list before it dies: nothing may keep pointing at a freed plug-in.
        const auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == added; });
        if (it != items_.end()) {
            if (GraphicForcedLoader == added)
                GraphicForcedLoader = nullptr;
            items_.erase(it);
        }
        throw;
    }
}

void TSPIs::RegisterExtensions(TInSPI& spi) {
    const QStringList& masks = spi.FilterMasks();
    const QStringList& names = spi.FormatNames();
    // Masks and names are paired by index, and extra entries on either side are ignored.
    for (qsizetype k = 0; k < masks.size() && k < names.size(); ++k) {
        // The class restarts from the default for each format, so a handler's change reaches only
        // the later parts of the same mask.
        TGraphicFactory graphicClass = DefaultPluginGraphicClass();
        for (const QString& part : masks[k].split(QLatin1Char(';'))) {
            // Uses the first "." here, unlike MaskPartExtension: "*.tar.gz" registers "tar.gz".
            const qsizetype dot = part.indexOf(QLatin1Char('.'));
            const QString extension = dot >= 0 ? part.mid(dot + 1) : part;
            if (OnPictureRegister)
                OnPictureRegister(*this, spi, extension, names[k], graphicClass);
            // When a handler clears graphicClass, this extension is not registered, and the
            // cleared class also holds for the remaining parts of the mask.
            if (graphicClass)
                RegisterGraphicFormat(extension, names[k], graphicClass);
        }
    }
}

void TSPIs::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    // Cleared before the erase so the forced loader never names a freed plug-in.
    if (GraphicForcedLoader == items_[std::size_t(index)].get())
        GraphicForcedLoader = nullptr;
    items_.erase(items_.begin() + index);
}

void TSPIs::Clear() {
    while (Count() > 0)
        Delete(0);
}

int TSPIs::IndexOfFile(const QString& fileName) const {
    for (int i = 0; i < Count(); ++i)
        if (SameFileName(items_[std::size_t(i)]->FileName(), fileName))
            return i;
    return -1;
}

void TSPIs::FindLoaders(std::initializer_list<TSPIClass> classes, const QString& fileName,
                        std::vector<TSPI*>& list) const {
    // ExtractFileExt keeps the dot, as in ".png". The dot is removed so the result matches
    // DeclaresExtension's form.
    QString extension = ExtractFileExt(fileName);
    if (!extension.isEmpty())
        extension.remove(0, 1);
    for (const auto& spi : items_) {
        const bool wanted =
            std::any_of(classes.begin(), classes.end(), [&](TSPIClass cls) { return spi->InheritsFrom(cls); });
        if (!wanted)
            continue;
        // Each declaring plug-in goes to the front, so declaring plug-ins end up in reverse list
        // order: for A, B and C all declaring, the result is C, B, A. Entries already in list are
        // kept after them.
        if (spi->DeclaresExtension(extension))
            list.insert(list.begin(), spi.get());
        else
            list.push_back(spi.get());
    }
}

QStringList TSPIs::AllFilterMasks() const {
    QStringList masks;
    for (const auto& spi : items_)
        masks << spi->FilterMasks();
    return masks;
}
