#pragma once
// OLE structured storage over real compound files (the format Windows, Office and every
// compound-file reader use), with the calls, storage modes and result codes the
// Windows API has.
//
// How it works here: opening a root reads the whole file into memory as a tree of
// storages and streams (after checking its structure, so that a damaged file is refused
// before any of it is used); changes live in that tree and are written back as one
// complete new file, through a temporary file renamed over the old one, by Commit or when
// the last interface of the root is released. An open root holds an flock on the file:
// exclusive for write access or an exclusive share mode, shared for a read-only open that
// denies writers. flock locks belong to the open file, so a second open of the same file
// fails also within this process.
//
// Interfaces are shared_ptr objects; "releasing" one is dropping the last pointer.
// Element names are compared without regard to case, as Windows compares them, and are
// kept in the compound-file order (shorter names first, then by upper-case code units).

#include "platform/errors.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
inline constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
inline constexpr HRESULT STG_E_PATHNOTFOUND = static_cast<HRESULT>(0x80030003u);
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
inline constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
inline constexpr HRESULT STG_E_SHAREVIOLATION = static_cast<HRESULT>(0x80030020u);
inline constexpr HRESULT STG_E_LOCKVIOLATION = static_cast<HRESULT>(0x80030021u);
// Also what opening a file that exists but is not a compound file gives, as on Windows.
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = static_cast<HRESULT>(0x80030050u);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = static_cast<HRESULT>(0x80030057u);
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);
inline constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FBu);
inline constexpr HRESULT STG_E_INVALIDNAME = static_cast<HRESULT>(0x800300FCu);
inline constexpr HRESULT STG_E_INVALIDFLAG = static_cast<HRESULT>(0x800300FFu);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = static_cast<HRESULT>(0x80030109u);
inline constexpr HRESULT STG_E_DOCFILETOOLARGE = static_cast<HRESULT>(0x80030111u);

inline bool Succeeded(HRESULT hr) { return hr >= 0; }
inline bool Failed(HRESULT hr) { return hr < 0; }

// Storage-mode flags; a mode is their sum.
inline constexpr std::uint32_t STGM_READ = 0x0;
inline constexpr std::uint32_t STGM_WRITE = 0x1;
inline constexpr std::uint32_t STGM_READWRITE = 0x2;
inline constexpr std::uint32_t STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr std::uint32_t STGM_SHARE_DENY_WRITE = 0x20;
inline constexpr std::uint32_t STGM_SHARE_DENY_READ = 0x30;
inline constexpr std::uint32_t STGM_SHARE_DENY_NONE = 0x40;
inline constexpr std::uint32_t STGM_CREATE = 0x1000;

inline constexpr std::uint32_t STGTY_STORAGE = 1;
inline constexpr std::uint32_t STGTY_STREAM = 2;

inline constexpr std::uint32_t STREAM_SEEK_SET = 0;
inline constexpr std::uint32_t STREAM_SEEK_CUR = 1;
inline constexpr std::uint32_t STREAM_SEEK_END = 2;

inline constexpr std::uint32_t STGC_DEFAULT = 0;
inline constexpr std::uint32_t STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE = 4;

inline constexpr std::uint32_t STATFLAG_DEFAULT = 0;
inline constexpr std::uint32_t STATFLAG_NONAME = 1;

using CLSID = std::array<std::uint8_t, 16>;

struct STATSTG {
    QString pwcsName; // empty with STATFLAG_NONAME
    std::uint32_t type = 0;
    std::uint64_t cbSize = 0; // streams only
    std::uint32_t grfMode = 0; // the mode the element was opened with
    CLSID clsid{};
};

// The system's error number that a failure code stands for (a full disk, no access, too
// little memory, a failing disk, a missing file); 0 when it stands for none of them.
int ErrnoOfResult(HRESULT code);

// A platform result code that signals failure, as the result check raises it. Its
// message is the program's own, in Japanese, with the cause where the code gives one.
class EOleSysError : public Exception {
public:
    explicit EOleSysError(HRESULT code);
    HRESULT ErrorCode() const noexcept { return code_; }

private:
    HRESULT code_;
};

// The usual result check: failure codes raise EOleSysError, success codes (S_FALSE too) pass.
void OleCheck(HRESULT hr);

// Kept so that start-up and shut-down read as on Windows; nothing to set up here.
void OleInitialize();
void OleUninitialize();

namespace storage_detail {
struct Document;
struct Element;
} // namespace storage_detail

class IStream {
public:
    // cbRead / cbWritten may be null.
    HRESULT Read(void* pv, std::uint32_t cb, std::uint32_t* cbRead);
    HRESULT Write(const void* pv, std::uint32_t cb, std::uint32_t* cbWritten);
    // As Write of the whole of bytes; an empty stream written from its start shares them.
    HRESULT WriteBytes(const QByteArray& bytes, std::uint32_t* cbWritten);
    // origin: STREAM_SEEK_SET, _CUR or _END; a position before 0 fails, one past the end
    // is allowed (the next write fills the gap with zeros).
    HRESULT Seek(std::int64_t move, std::uint32_t origin, std::uint64_t* newPosition);
    HRESULT SetSize(std::uint64_t newSize);
    HRESULT Stat(STATSTG& stat, std::uint32_t statFlag);

    IStream(std::shared_ptr<storage_detail::Document> doc, storage_detail::Element* element,
            std::uint32_t mode);

private:
    std::shared_ptr<storage_detail::Document> doc_;
    storage_detail::Element* element_;
    std::uint32_t mode_;
    std::uint64_t position_ = 0;
};

class IEnumSTATSTG {
public:
    // Hands out up to count entries; S_FALSE once fewer than count were left.
    HRESULT Next(std::uint32_t count, STATSTG* elements, std::uint32_t* fetched);

    IEnumSTATSTG(std::shared_ptr<storage_detail::Document> doc, storage_detail::Element* element);

private:
    std::shared_ptr<storage_detail::Document> doc_;
    storage_detail::Element* element_;
    std::size_t next_ = 0;
};

class IStorage {
public:
    // With STGM_CREATE an existing stream of that name is emptied and returned; without
    // it an existing element gives STG_E_FILEALREADYEXISTS.
    HRESULT CreateStream(const QString& name, std::uint32_t mode, std::shared_ptr<IStream>& stream);
    HRESULT OpenStream(const QString& name, std::uint32_t mode, std::shared_ptr<IStream>& stream);
    HRESULT CreateStorage(const QString& name, std::uint32_t mode,
                          std::shared_ptr<IStorage>& storage);
    HRESULT OpenStorage(const QString& name, std::uint32_t mode,
                        std::shared_ptr<IStorage>& storage);
    HRESULT EnumElements(std::shared_ptr<IEnumSTATSTG>& enumerator);
    HRESULT Stat(STATSTG& stat, std::uint32_t statFlag);
    // Writes the whole tree to the file now (any storage of the tree may be asked). A
    // root without write access, or one without changes, returns S_OK and writes nothing.
    // The new file is synced to disk before it takes the name, unless the flags hold
    // STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE (for a file nobody needs after a crash).
    HRESULT Commit(std::uint32_t commitFlags = STGC_DEFAULT);

    IStorage(std::shared_ptr<storage_detail::Document> doc, storage_detail::Element* element,
             std::uint32_t mode);

private:
    std::shared_ptr<storage_detail::Document> doc_;
    storage_detail::Element* element_;
    std::uint32_t mode_;
};

// Opens an existing compound file. Modes: STGM_READ or STGM_READWRITE, with
// STGM_SHARE_EXCLUSIVE (or STGM_SHARE_DENY_WRITE / _DENY_NONE for STGM_READ, which take
// a shared lock). STG_E_FILENOTFOUND when the file does not exist, STG_E_PATHNOTFOUND
// when its folder does not, STG_E_SHAREVIOLATION when it is held open,
// STG_E_FILEALREADYEXISTS when it is not a compound file, STG_E_INVALIDHEADER or
// STG_E_DOCFILECORRUPT when it is a damaged one.
HRESULT StgOpenStorage(const QString& fileName, std::uint32_t mode,
                       std::shared_ptr<IStorage>& storage);
// Creates a compound file (with STGM_CREATE replacing any file of that name, without it
// failing with STG_E_FILEALREADYEXISTS when one exists) and writes it empty at once (not
// synced: an empty file is no loss after a crash; the Commit that fills it syncs).
HRESULT StgCreateDocfile(const QString& fileName, std::uint32_t mode,
                         std::shared_ptr<IStorage>& storage);
// True when the compound file takes a and b for one element name (the letter-case rule
// by which elements are found and by which a name is already taken).
bool SameElementName(const QString& a, const QString& b);
// A read-only root over compound-file bytes in memory, checked exactly as a file is.
HRESULT StgOpenStorageOnMemory(const QByteArray& bytes, std::shared_ptr<IStorage>& storage);
