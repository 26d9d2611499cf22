#pragma once
// The Susie plug-in host: the one plug-in list of the program (TSPIs, the main window's
// SPIs1) and the TSPI family, one object for each loaded plug-in library, which
// resolves the library's entry points and calls them (imaging/susieplugin.h has the
// binary interface).
//
// The list searches the plug-in folders once, when the main window is loaded: the
// folder that the Susie viewer's registry value names, then the program's folder. It
// registers every extension of every import plug-in ("00IN") with the picture-format
// registry, so that those files appear in the open dialog and open like any other
// picture; the plug-in picture class (spigraphic.h) then asks the list which plug-ins
// to try.
//
// Plug-ins are native code, loaded because the user put them there: a plug-in that
// crashes takes the program with it. What they hand back (texts, picture headers,
// memory blocks) is checked before it is used.

#include "imaging/susieplugin.h"
#include "platform/errors.h"
#include "platform/graphicformats.h"

#include <QFlags>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class TSPIs;

// "%s:Susie Pluginがロードできませんでした": the library could not be loaded.
class ESPIFOpenErrorSPI : public Exception {
public:
    explicit ESPIFOpenErrorSPI(const QString& fileName);
};

// "%sは[%s]では使えないSusie Plugin APIです": an entry point the library lacks.
class ESPIInvalidAPI : public Exception {
public:
    ESPIInvalidAPI(const QString& entryName, const QString& fileName);
};

// "TSPIs は複数生成できません": a second plug-in list.
class ESPIDupCreateSPIs : public Exception {
public:
    ESPIDupCreateSPIs();
};

// The classes of the family, for FindLoaders and for choosing the class of a library.
enum class TSPIClass { SPI, LoaderSPI, InSPI, AmSPI, XnSPI };

// One plug-in library. Objects are made by CreateSPI (or TSPI::Create), which loads the
// library, checks the entry points the class needs and reads the plug-in's texts.
class TSPI {
public:
    virtual ~TSPI();
    TSPI(const TSPI&) = delete;
    TSPI& operator=(const TSPI&) = delete;

    // Loads the library as an object of the given class. Raises ESPIFOpenErrorSPI when
    // it cannot be loaded, ESPIInvalidAPI when it lacks an entry point the class demands
    // (the library is freed again in both cases).
    static std::unique_ptr<TSPI> Create(TSPIClass cls, const QString& fileName);

    // The full path of the loaded library.
    const QString& FileName() const { return fileName_; }
    // Information 0 ("00IN"...), empty when the plug-in gives none.
    const QString& APIVersion() const { return apiVersion_; }
    const QString& Description() const { return description_; }
    // Informations 2k+2 and 2k+3 in pairs: file masks ("*.pic", "*.a;*.b") and format names.
    const QStringList& FilterMasks() const { return filterMasks_; }
    const QStringList& FormatNames() const { return formatNames_; }
    // True for the import and archive plug-ins.
    bool Loader() const { return isLoader_; }

    virtual TSPIClass Class() const { return TSPIClass::SPI; }
    // True when this object is of cls or of a class derived from it.
    bool InheritsFrom(TSPIClass cls) const;

    // The plug-in's information text number infoNo: the characters it reports, cut at
    // the buffer's end and at the first NUL; empty when it has none. Decoded as the
    // program's text files are (UTF-8, else CP932).
    QString GetPluginInfo(int infoNo);
    // Does the plug-in declare the extension (no dot; case-insensitive)? Each mask is
    // split at ";", each part's extension taken from its last ".".
    bool DeclaresExtension(const QString& extension) const;

protected:
    explicit TSPI(const QString& fileName);
    // Raises ESPIInvalidAPI for the first entry point that this class needs and the
    // library lacks.
    virtual void CheckAPI();
    virtual bool IsLoader() const { return false; }
    void CheckProc(const void* proc, const char* name) const;

    SpiGetPluginInfoFn getPluginInfo_ = nullptr;
    SpiConfigurationDlgFn configurationDlg_ = nullptr;
    SpiIsSupportedFn isSupported_ = nullptr;
    SpiGetPictureInfoFn getPictureInfo_ = nullptr;
    SpiGetPictureFn getPicture_ = nullptr;
    SpiGetPictureFn getPreview_ = nullptr;
    SpiGetArchiveInfoFn getArchiveInfo_ = nullptr;
    SpiGetFileInfoFn getFileInfo_ = nullptr;
    SpiGetFileFn getFile_ = nullptr;

private:
    void* GetProc(const char* name) const;
    // Steps after loading: the class's demands, the texts, the loader flag.
    void Initialise();

    void* module_ = nullptr;
    QString fileName_;
    QString apiVersion_;
    QString description_;
    QStringList filterMasks_;
    QStringList formatNames_;
    bool isLoader_ = false;
};

// Import and archive plug-ins: both can tell whether they read a file.
class TLoaderSPI : public TSPI {
public:
    TSPIClass Class() const override { return TSPIClass::LoaderSPI; }
    // fileName may be empty; header points at the picture's first bytes (2048 of them
    // are readable). True when the plug-in can read the picture.
    bool IsSupported(const QString& fileName, const void* header);

protected:
    explicit TLoaderSPI(const QString& fileName) : TSPI(fileName) {}
    void CheckAPI() override;
    bool IsLoader() const override { return true; }
};

// An import plug-in ("00IN"): decodes pictures. buf is a file name (len: the picture's
// offset in the file, flag SPI_SOURCE_FILE) or the picture's bytes (len: their count,
// flag SPI_SOURCE_MEMORY). Answers are the plug-in's (0 = success).
class TInSPI : public TLoaderSPI {
public:
    TSPIClass Class() const override { return TSPIClass::InSPI; }
    int GetPictureInfo(const char* buf, intptr_t len, unsigned int flag, SpiPictureInfo* info);
    int GetPicture(const char* buf, intptr_t len, unsigned int flag, SpiHandle* hInfo, SpiHandle* hBits,
                   SpiProgressCallback progress, intptr_t data);
    // As GetPicture, a reduced picture. Raises ESPIInvalidAPI when the plug-in has no preview.
    int GetPreview(const char* buf, intptr_t len, unsigned int flag, SpiHandle* hInfo, SpiHandle* hBits,
                   SpiProgressCallback progress, intptr_t data);

protected:
    friend class TSPI;
    explicit TInSPI(const QString& fileName) : TLoaderSPI(fileName) {}
    void CheckAPI() override;
};

// An archive plug-in ("00AM"): listed, its extensions count as openable, never called.
class TAmSPI : public TLoaderSPI {
public:
    TSPIClass Class() const override { return TSPIClass::AmSPI; }

protected:
    friend class TSPI;
    explicit TAmSPI(const QString& fileName) : TLoaderSPI(fileName) {}
    void CheckAPI() override;
};

// An export plug-in ("00XN"): listed only.
class TXnSPI : public TSPI {
public:
    TSPIClass Class() const override { return TSPIClass::XnSPI; }

protected:
    friend class TSPI;
    explicit TXnSPI(const QString& fileName) : TSPI(fileName) {}
};

enum TSPISearchOption {
    spsSusieDir = 0x1,   // the folder of the Susie viewer's registry value "Path"
    spsAppDir = 0x2,     // the program's folder
    spsCurrentDir = 0x4, // the current folder
    spsSystemDir = 0x8,  // Windows' system folder: none on this platform, skipped
    spsWindowsDir = 0x10 // Windows' own folder: none on this platform, skipped
};
Q_DECLARE_FLAGS(TSPISearchOptions, TSPISearchOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSPISearchOptions)

// Where the Susie viewer keeps its plug-in settings (under the current user), and the
// value that names its plug-in folder.
inline constexpr const char* SusiePluginRegistryKey = "Software\\Takechin\\Susie\\Plug-in";
inline constexpr const char* SusiePluginPathValue = "Path";

// The plug-in list. At most one exists at a time (GetSPIs returns it); it owns its
// plug-ins and frees every library when it is destroyed.
class TSPIs {
public:
    // Raises ESPIDupCreateSPIs while another list exists.
    TSPIs();
    ~TSPIs();
    TSPIs(const TSPIs&) = delete;
    TSPIs& operator=(const TSPIs&) = delete;

    // Pictures may carry a 128-byte MacBinary header: the picture class also tries
    // every plug-in at offset 128.
    bool MacBinary = true;
    // The picture class asks a plug-in's preview first and falls back to the full picture.
    bool GraphicPreview = false;
    // When set, the picture class tries this plug-in alone. Must be one of the list's.
    TInSPI* GraphicForcedLoader = nullptr;
    bool AutoSearch = true;
    TSPISearchOptions SearchOptions = spsSusieDir | spsAppDir;

    // May refuse a loaded plug-in (accept false: it is freed again).
    std::function<void(TSPIs& sender, TSPI& spi, bool& accept)> OnSearch;
    // May refuse a file before it is loaded.
    std::function<void(TSPIs& sender, const QString& fileName, bool& accept)> OnSearching;
    // May change the picture class registered for one extension, or clear it (nothing
    // registered); a change holds for the following parts of the same mask.
    std::function<void(TSPIs& sender, TInSPI& spi, const QString& extension, const QString& description,
                       TGraphicFactory& graphicClass)>
        OnPictureRegister;

    // Called once the owner has set the properties: searches "*.spi" when AutoSearch.
    void Loaded();
    // Loads every plug-in not loaded yet that matches mask in the search folders; a mask
    // with a folder searches that folder alone.
    void SearchPlugins(const QString& mask);

    int Count() const { return int(items_.size()); }
    TSPI* Items(int index) const { return items_.at(std::size_t(index)).get(); }
    void Add(std::unique_ptr<TSPI> spi) { Insert(Count(), std::move(spi)); }
    // Puts the plug-in into the list and registers its extensions. When registering
    // raises, the plug-in leaves the list again (and is freed) before the error passes on.
    void Insert(int index, std::unique_ptr<TSPI> spi);
    void Delete(int index);
    void Clear();
    // The first plug-in whose file name is fileName (case-insensitive); -1 when none.
    int IndexOfFile(const QString& fileName) const;

    // Candidate plug-ins for a file: those of the given classes (or derived) that declare
    // the file's extension first, in reverse list order, then the others in list order.
    // They are added to list as described (declaring ones at its front).
    void FindLoaders(std::initializer_list<TSPIClass> classes, const QString& fileName,
                     std::vector<TSPI*>& list) const;

    // Every mask of every plug-in, in list order (what the acceptance test of a file asks).
    QStringList AllFilterMasks() const;

private:
    void SearchPluginFolder(const QString& folder, const QString& mask);
    void RegisterExtensions(TInSPI& spi);

    std::vector<std::unique_ptr<TSPI>> items_;
};

// The plug-in list while one exists, else nullptr.
TSPIs* GetSPIs();
// A plug-in object of the class its API version names ("00IN" TInSPI, "00AM" TAmSPI,
// "00XN" TXnSPI, others TSPI); nullptr when the file is no plug-in library or lacks an
// entry point its class needs. Other errors pass on.
std::unique_ptr<TSPI> CreateSPI(const QString& fileName);
// The folder with one trailing "/"; an empty text stays empty.
QString AddTrailingBackslash(const QString& folder);

// The picture class registered for plug-in extensions (the plug-in picture class sets it
// when the program starts).
void SetDefaultPluginGraphicClass(TGraphicFactory graphicClass);
TGraphicFactory DefaultPluginGraphicClass();
