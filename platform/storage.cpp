/*
 * Serves the compound-file storage calls from a tree held in memory: opening reads the whole file,
 * checks its structure and loads each storage and stream through libgsf into Element nodes, with
 * each storage's children kept sorted in compound-file name order. IStorage, IStream and
 * IEnumSTATSTG are views that share one Document and point at one Element inside it. Writing
 * through them only changes the tree and marks the Document dirty; Commit, or the Document's
 * destructor, writes a whole new file with libgsf beside the old one and renames it over it. The
 * file stays under an flock from opening until the Document goes, and the lock passes to each new
 * file when it takes the name.
 */
#include "platform/storage.h"

#include "platform/compoundfilecheck.h"
#include "platform/filereplace.h"
#include "platform/gsfcalls.h"
#include "platform/systemerror.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storage_detail {

// One node of the tree: a storage with children or a stream with bytes. The loader and creators
// set clsid on storages only.
struct Element {
    QString name;
    bool isStorage = false;
    CLSID clsid{};
    QByteArray data; // a stream's bytes
    std::vector<std::unique_ptr<Element>> children; // a storage's, in compound-file order
};

// Shared by every interface opened from one root; when the last one lets go, a pending change is
// written and the lock closed.
struct Document {
    QString path; // empty for a root over memory
    // The descriptor that holds the flock; -1 for a root over memory.
    int lockFd = -1;
    // Set only when the root was opened for writing; Commit writes nothing otherwise.
    bool writable = false;
    // Set by any change made through a stream or a storage; cleared by a successful commit.
    bool dirty = false;
    Element root;
    // Elements replaced through STGM_CREATE while an interface may still point at them.
    std::vector<std::unique_ptr<Element>> replaced;

    ~Document();
    // sync: the new file reaches the disk before it takes the name.
    HRESULT Commit(bool sync = true);
    HRESULT WriteFile(bool sync);
};

} // namespace storage_detail

using storage_detail::Document;
using storage_detail::Element;

namespace {

// Streams stay below 2 GiB: the version-3 format and libgsf keep sizes in 32 bits, and
// Windows caps streams of such files there too.
constexpr std::uint64_t kMaxStreamSize = 0x7FFFFFFFu;
// The whole file is held in memory; far above anything the program writes.
constexpr std::int64_t kMaxFileSize = std::int64_t(4) << 30;

// Compound-file order: shorter names first, then code unit by code unit in upper case.
int CompareNames(const QString& a, const QString& b) {
    // Length decides first, so "AB" comes before "abc"; equal lengths compare unit by unit after
    // QChar::toUpper, so "ab" and "AB" are the same name.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char32_t ua = QChar::toUpper(char32_t(a.at(i).unicode()));
        const char32_t ub = QChar::toUpper(char32_t(b.at(i).unicode()));
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    return 0;
}

// The strict ordering used for sorting, for inserting and for finding duplicates.
bool NameBefore(const std::unique_ptr<Element>& a, const std::unique_ptr<Element>& b) {
    return CompareNames(a->name, b->name) < 0;
}

// Children are kept in compound-file order, so a name is found by halving.
Element* FindChild(const Element& parent, const QString& name) {
    // lower_bound under the same ordering; a match is a name equal to `name` regardless of letter
    // case.
    auto at = std::lower_bound(parent.children.begin(), parent.children.end(), name,
                               [](const auto& c, const QString& n) { return CompareNames(c->name, n) < 0; });
    return at != parent.children.end() && CompareNames((*at)->name, name) == 0 ? at->get() : nullptr;
}

// Takes child out of parent; the element lives on in `keep` while an interface may
// still point at it.
void DetachChild(Element& parent, const Element* child, std::vector<std::unique_ptr<Element>>& keep) {
    // `child` must be one of parent's children, as FindChild returns it; moving it into `keep`
    // keeps raw pointers held by open interfaces valid.
    auto at = std::find_if(parent.children.begin(), parent.children.end(),
                           [&](const auto& c) { return c.get() == child; });
    keep.push_back(std::move(*at));
    parent.children.erase(at);
}

Element* InsertChild(Element& parent, std::unique_ptr<Element> child) {
    // upper_bound keeps the order; callers have removed or refused an element of the same name
    // beforehand.
    auto at = std::upper_bound(parent.children.begin(), parent.children.end(), child, NameBefore);
    return parent.children.insert(at, std::move(child))->get();
}

// Names Windows accepts for new elements: 1 to 31 UTF-16 units, none of \ / : ! and no NUL.
bool ValidNewName(const QString& name) {
    // isValidUtf16 also turns away unpaired surrogates.
    if (name.isEmpty() || name.size() > 31 || !QStringView(name).isValidUtf16())
        return false;
    for (QChar c : name)
        if (c == u'\\' || c == u'/' || c == u':' || c == u'!' || c == QChar(0))
            return false;
    return true;
}

// The low two bits hold the access: read (0), write or read-write; reading is allowed unless the
// mode is write-only.
bool CanRead(std::uint32_t mode) { return (mode & 3) != STGM_WRITE; }
bool CanWrite(std::uint32_t mode) { return (mode & 3) == STGM_WRITE || (mode & 3) == STGM_READWRITE; }

// Elements below a root are opened exclusively, as Windows requires.
HRESULT CheckElementMode(std::uint32_t mode, std::uint32_t parentMode, bool creating) {
    // The known bits are the access (0x3) and share (0x70) fields, plus STGM_CREATE when creating.
    // Access 3 is refused and the share must be exclusive; creating or writing needs a writable
    // parent, so a read-write stream under a read-only root gives STG_E_ACCESSDENIED.
    const std::uint32_t known = 0x73u | (creating ? STGM_CREATE : 0u);
    if ((mode & ~known) != 0 || (mode & 3) == 3 || (mode & 0x70) != STGM_SHARE_EXCLUSIVE)
        return STG_E_INVALIDFLAG;
    if ((creating || CanWrite(mode)) && !CanWrite(parentMode))
        return STG_E_ACCESSDENIED;
    return S_OK;
}

// Any errno not listed becomes STG_E_ACCESSDENIED.
HRESULT FromErrno(int error) {
    switch (error) {
    case ENOENT:
        return STG_E_FILENOTFOUND;
    case ENOTDIR:
        return STG_E_PATHNOTFOUND;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return STG_E_MEDIUMFULL;
    case ENOMEM:
        return STG_E_INSUFFICIENTMEMORY;
    case EWOULDBLOCK:
        return STG_E_SHAREVIOLATION;
    default:
        return STG_E_ACCESSDENIED;
    }
}

// ENOENT says nothing about which part is missing; Windows tells a missing folder apart.
HRESULT MissingFileResult(const QString& path) {
    // If the folder exists only the file is missing; otherwise a part of the path is.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    return folder.isDir() ? STG_E_FILENOTFOUND : STG_E_PATHNOTFOUND;
}

// Opens and locks the file. A writer that replaced the file (rename over it) between our
// open and our lock leaves us holding the old inode; then the lock is taken again on the
// file that now has the name.
HRESULT OpenLocked(const QString& path, int openFlags, bool exclusive, int& fdOut) {
    const QByteArray native = QFile::encodeName(path);
    // Up to eight attempts; each one that finds the name moved on to another file closes its
    // descriptor and tries again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(native.constData(), openFlags | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                return STG_E_FILEALREADYEXISTS;
            if (errno == ENOENT)
                return MissingFileResult(path);
            return FromErrno(errno);
        }
        // LOCK_NB makes a lock held elsewhere fail at once rather than wait; a conflict is a share
        // violation, any other failure a lock violation.
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? STG_E_SHAREVIOLATION : STG_E_LOCKVIOLATION;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) != 0) {
            ::close(fd);
            return STG_E_ACCESSDENIED;
        }
        // Only regular files are opened; a directory or device is refused.
        if (!S_ISREG(held.st_mode)) {
            ::close(fd);
            return STG_E_ACCESSDENIED;
        }
        // The lock is ours only if the name still leads to the inode we locked, compared by device
        // and inode number.
        if (::stat(native.constData(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            fdOut = fd;
            return S_OK;
        }
        ::close(fd);
    }
    // Eight replacements in a row leave no stable file to lock.
    return STG_E_SHAREVIOLATION;
}

// Reads st_size bytes from offset 0 with pread, retrying on EINTR; a read that ends early (0 bytes
// before the end) is a read fault. Files above 4 GiB are refused before any memory is taken.
HRESULT ReadAll(int fd, QByteArray& bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return STG_E_READFAULT;
    if (st.st_size > kMaxFileSize)
        return STG_E_DOCFILETOOLARGE;
    try {
        bytes.resize(qsizetype(st.st_size));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, std::size_t(bytes.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return STG_E_READFAULT;
        done += n;
    }
    return S_OK;
}

// Builds parent's children from the libgsf directory: a child with a child count of zero or more
// is a storage and is loaded recursively with its class id, any other is a stream whose bytes are
// read whole. A failed child stops the load with its result.
HRESULT LoadChildren(const TGsfCalls& gsf, GsfInfile* dir, Element& parent) {
    const int count = gsf.InfileNumChildren(dir);
    for (int i = 0; i < count; ++i) {
        GsfInput* input = gsf.InfileChildByIndex(dir, i);
        if (input == nullptr)
            return STG_E_DOCFILECORRUPT;
        auto element = std::make_unique<Element>();
        const char* name = gsf.InputName(input);
        // A missing name becomes empty and is refused below, after the input is released.
        element->name = QString::fromUtf8(name ? name : "");
        HRESULT hr = S_OK;
        if (gsf.IsInfile(input) && gsf.InfileNumChildren(reinterpret_cast<GsfInfile*>(input)) >= 0) {
            element->isStorage = true;
            gsf.InfileMsoleGetClassId(reinterpret_cast<GsfInfileMSOle*>(input), element->clsid.data());
            // The structure check has bounded how deep storages nest.
            hr = LoadChildren(gsf, reinterpret_cast<GsfInfile*>(input), *element);
        } else {
            const gsf_off_t size = gsf.InputSize(input);
            // The structure check has bounded every size by the file's, and the sum of
            // them by a small multiple of it.
            if (size < 0 || std::uint64_t(size) > kMaxStreamSize) {
                hr = STG_E_DOCFILECORRUPT;
            } else {
                element->data.resize(qsizetype(size));
                if (size > 0 &&
                    gsf.InputRead(input, size,
                                   reinterpret_cast<guint8*>(element->data.data())) == nullptr)
                    hr = STG_E_DOCFILECORRUPT;
            }
        }
        // The reference is dropped before the result is looked at, so a failure returns without
        // holding it.
        gsf.ObjectUnref(input);
        if (Failed(hr))
            return hr;
        if (element->name.isEmpty())
            return STG_E_DOCFILECORRUPT;
        parent.children.push_back(std::move(element));
    }
    // Sorted once rather than each child put in its place: a storage may hold thousands.
    std::sort(parent.children.begin(), parent.children.end(), NameBefore);
    // Two elements of one name (in any letter case) could never be told apart.
    const auto same = std::adjacent_find(parent.children.begin(), parent.children.end(),
                                         [](const auto& a, const auto& b) { return !NameBefore(a, b); });
    // In sorted order, neighbours that are not strictly ordered have equal names.
    return same == parent.children.end() ? S_OK : STG_E_DOCFILECORRUPT;
}

// CheckCompoundFile runs on the bytes before libgsf sees them. On any failure the root's children
// are cleared, so no part of a tree is left behind.
HRESULT LoadTree(const QByteArray& bytes, Element& root) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    HRESULT hr = CheckCompoundFile(data, std::size_t(bytes.size()));
    if (Failed(hr))
        return hr;
    const TGsfCalls* calls = GsfCalls();
    // Without the libgsf calls the file cannot be read.
    if (calls == nullptr)
        return STG_E_READFAULT;
    const TGsfCalls& gsf = *calls;
    GsfInput* input = gsf.InputMemoryNew(data, bytes.size(), FALSE);
    if (input == nullptr)
        return STG_E_INSUFFICIENTMEMORY;
    GError* error = nullptr;
    GsfInfile* ole = gsf.InfileMsoleNew(input, &error);
    if (ole == nullptr) {
        gsf.ClearError(&error);
        gsf.ObjectUnref(input);
        return STG_E_DOCFILECORRUPT;
    }
    root.isStorage = true;
    root.name = QStringLiteral("Root Entry");
    gsf.InfileMsoleGetClassId(reinterpret_cast<GsfInfileMSOle*>(ole), root.clsid.data());
    // A bad_alloc anywhere in the recursion becomes STG_E_INSUFFICIENTMEMORY.
    try {
        hr = LoadChildren(gsf, ole, root);
    } catch (const std::bad_alloc&) {
        hr = STG_E_INSUFFICIENTMEMORY;
    }
    gsf.ObjectUnref(ole);
    gsf.ObjectUnref(input);
    if (Failed(hr))
        root.children.clear();
    return hr;
}

// Writes children in their stored order; a stream with no bytes is created and closed without a
// write.
bool WriteChildren(const TGsfCalls& gsf, GsfOutfile* dir, const Element& parent) {
    for (const auto& child : parent.children) {
        const QByteArray name = child->name.toUtf8();
        GsfOutput* out = gsf.OutfileNewChild(dir, name.constData(), child->isStorage);
        if (out == nullptr)
            return false;
        bool ok = true;
        if (child->isStorage) {
            gsf.OutfileMsoleSetClassId(reinterpret_cast<GsfOutfileMSOle*>(out), child->clsid.data());
            ok = WriteChildren(gsf, reinterpret_cast<GsfOutfile*>(out), *child);
        } else if (!child->data.isEmpty()) {
            ok = gsf.OutputWrite(out, std::size_t(child->data.size()),
                                 reinterpret_cast<const guint8*>(child->data.constData()));
        }
        // The close runs first so the output is closed even after a failed write, and a failed
        // close fails the whole.
        ok = gsf.OutputClose(out) && ok;
        gsf.ObjectUnref(out);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

namespace storage_detail {

// The result of this commit is dropped. The lock descriptor is closed afterwards, and after a
// successful commit it is the new file's.
Document::~Document() {
    if (dirty)
        Commit(); // nobody is left to hear of a failure; Commit reports it where asked
    if (lockFd >= 0)
        ::close(lockFd);
}

// dirty is cleared only on success, so a failed commit leaves the change pending for the next
// Commit or the destructor.
HRESULT Document::Commit(bool sync) {
    if (!writable || !dirty)
        return S_OK;
    const HRESULT hr = WriteFile(sync);
    if (Succeeded(hr))
        dirty = false;
    return hr;
}

// The new file is written beside the old one, locked before anyone can see it, and renamed
// over it, so the old file stays whole until the new one is complete and the lock never
// lapses.
HRESULT Document::WriteFile(bool sync) {
    const QByteArray native = QFile::encodeName(path);
    QByteArray temp = native + ".XXXXXX";
    // mkstemp puts the new file in the target's folder, so the rename below stays within one file
    // system.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return FromErrno(errno);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::flock(fd, LOCK_EX | LOCK_NB);
    auto fail = [&](HRESULT hr) {
        ::unlink(temp.constData());
        ::close(fd);
        return hr;
    };
    // fclose closes the duplicate only; fd stays open for fsync, the rename and the lock.
    const int streamFd = ::dup(fd);
    FILE* file = streamFd >= 0 ? ::fdopen(streamFd, "wb") : nullptr;
    if (file == nullptr) {
        if (streamFd >= 0)
            ::close(streamFd);
        return fail(STG_E_WRITEFAULT);
    }
    bool ok = false;
    const TGsfCalls* gsf = GsfCalls();
    if (GsfOutput* sink = gsf ? gsf->OutputStdioNewFile(temp.constData(), file, TRUE) : nullptr) {
        if (GsfOutfile* ole = gsf->OutfileMsoleNew(sink)) {
            gsf->OutfileMsoleSetClassId(reinterpret_cast<GsfOutfileMSOle*>(ole), root.clsid.data());
            ok = WriteChildren(*gsf, ole, root);
            ok = gsf->OutputClose(reinterpret_cast<GsfOutput*>(ole)) && ok; // closes the sink as well
            gsf->ObjectUnref(ole);
        }
        gsf->ObjectUnref(sink);
    }
    ok = std::fflush(file) == 0 && !std::ferror(file) && ok;
    // errno is taken right after the flush so that a full disk is reported as STG_E_MEDIUMFULL.
    const int flushError = errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        return fail(flushError == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT);
    // sync is false for StgCreateDocfile's first write and for commits with
    // STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE.
    if (sync && ::fsync(fd) != 0)
        return fail(FromErrno(errno) == STG_E_MEDIUMFULL ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT);

    TakeTargetMode(fd, native);
    // On failure the temporary file is removed and the old file keeps both its contents and its
    // lock.
    if (::rename(temp.constData(), native.constData()) != 0)
        return fail(FromErrno(errno));
    // The old lock goes only once the new file has the name; from here fd is the lock.
    if (lockFd >= 0)
        ::close(lockFd);
    lockFd = fd;
    return S_OK;
}

} // namespace storage_detail

// ---------------------------------------------------------------------------------------

int ErrnoOfResult(HRESULT code) {
    // The errno behind a storage code, for the error message; codes with none give 0.
    switch (code) {
    case STG_E_MEDIUMFULL:
        return ENOSPC;
    case STG_E_ACCESSDENIED:
        return EACCES;
    case STG_E_INSUFFICIENTMEMORY:
        return ENOMEM;
    case STG_E_WRITEFAULT:
    case STG_E_READFAULT:
        return EIO;
    case STG_E_FILENOTFOUND:
    case STG_E_PATHNOTFOUND:
        return ENOENT;
    default:
        return 0;
    }
}

namespace {

QString OleErrorMessage(HRESULT code) {
    // The code is shown as eight upper-case hex digits, so 0x1F becomes "0000001F"; where an errno
    // is known its system text follows after a CR.
    QString message = QStringLiteral("複合ファイルの読み書きでエラーが発生しました(エラーコード %1)。")
                          .arg(QString::number(std::uint32_t(code), 16).toUpper().rightJustified(8, QLatin1Char('0')));
    if (const int error = ErrnoOfResult(code); error != 0)
        message += QLatin1Char('\r') + SystemErrorText(error);
    return message;
}

} // namespace

EOleSysError::EOleSysError(HRESULT code) : Exception(OleErrorMessage(code)), code_(code) {}

void OleCheck(HRESULT hr) {
    // Any failure code becomes an exception carrying that code and its message.
    if (Failed(hr))
        throw EOleSysError(hr);
}

// Nothing has to be set up or torn down for these calls.
void OleInitialize() {}
void OleUninitialize() {}

// ---------------------------------------------------------------------------------------

IStream::IStream(std::shared_ptr<Document> doc, Element* element, std::uint32_t mode)
    : doc_(std::move(doc)), element_(element), mode_(mode) {}

// Copies from the position up to the stream's end; at or past the end it reads nothing and still
// succeeds. Size 10, position 8, cb 5: 2 bytes, position 10.
HRESULT IStream::Read(void* pv, std::uint32_t cb, std::uint32_t* cbRead) {
    if (cbRead)
        *cbRead = 0;
    if (!CanRead(mode_))
        return STG_E_ACCESSDENIED;
    if (pv == nullptr && cb != 0)
        return STG_E_INVALIDPOINTER;
    const std::uint64_t size = std::uint64_t(element_->data.size());
    const std::uint64_t n = position_ < size ? std::min<std::uint64_t>(cb, size - position_) : 0;
    if (n > 0)
        std::memcpy(pv, element_->data.constData() + position_, std::size_t(n));
    position_ += n;
    if (cbRead)
        *cbRead = std::uint32_t(n);
    return S_OK;
}

HRESULT IStream::Write(const void* pv, std::uint32_t cb, std::uint32_t* cbWritten) {
    if (cbWritten)
        *cbWritten = 0;
    if (!CanWrite(mode_))
        return STG_E_ACCESSDENIED;
    if (pv == nullptr && cb != 0)
        return STG_E_INVALIDPOINTER;
    if (cb == 0)
        return S_OK;
    // The stream may not grow past kMaxStreamSize; such a write changes nothing.
    const std::uint64_t end = position_ + cb;
    if (end > kMaxStreamSize)
        return STG_E_MEDIUMFULL;
    QByteArray& data = element_->data;
    try {
        const qsizetype old = data.size();
        if (qsizetype(end) > old) {
            // Grow geometrically: callers write a member in many small pieces.
            if (qsizetype(end) > data.capacity())
                data.reserve(std::max<qsizetype>(qsizetype(end), data.capacity() * 2));
            data.resize(qsizetype(end));
            // Writing past the end fills the gap with zeros: size 4, position 10, cb 2 gives size
            // 12 with bytes 4 to 9 zero.
            if (qsizetype(position_) > old)
                std::memset(data.data() + old, 0, std::size_t(position_ - old));
        }
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    std::memcpy(data.data() + position_, pv, cb);
    position_ = end;
    // Any write makes the document due for writing at the next commit.
    doc_->dirty = true;
    if (cbWritten)
        *cbWritten = cb;
    return S_OK;
}

HRESULT IStream::WriteBytes(const QByteArray& bytes, std::uint32_t* cbWritten) {
    // The size limit is checked before the access, so an oversized array gives STG_E_MEDIUMFULL to
    // a writable stream and STG_E_ACCESSDENIED otherwise.
    if (std::uint64_t(bytes.size()) > kMaxStreamSize) {
        if (cbWritten)
            *cbWritten = 0;
        return CanWrite(mode_) ? STG_E_MEDIUMFULL : STG_E_ACCESSDENIED;
    }
    // A member of megabytes is then never copied: in this memory every fresh page costs a
    // fault, which makes the copy cost more than the bytes' reading and writing together.
    // Whichever side changes its bytes later copies them then. Bytes over memory the array
    // does not own are copied, as they may go before the stream does.
    QByteArray shared = bytes;
    if (CanWrite(mode_) && position_ == 0 && element_->data.isEmpty() && !shared.isEmpty() &&
        shared.data_ptr().isMutable()) {
        element_->data = std::move(shared);
        // The position ends after the bytes, where a Write of them would leave it.
        position_ = std::uint64_t(bytes.size());
        doc_->dirty = true;
        if (cbWritten)
            *cbWritten = std::uint32_t(bytes.size());
        return S_OK;
    }
    return Write(bytes.constData(), std::uint32_t(bytes.size()), cbWritten);
}

// The position may be set past the end; a Read there gives nothing and a Write fills the gap with
// zeros. A result below 0 or above INT64_MAX is refused; size 10, STREAM_SEEK_END, -3 gives 7.
HRESULT IStream::Seek(std::int64_t move, std::uint32_t origin, std::uint64_t* newPosition) {
    std::int64_t base = 0;
    switch (origin) {
    case STREAM_SEEK_SET:
        break;
    case STREAM_SEEK_CUR:
        base = std::int64_t(position_);
        break;
    case STREAM_SEEK_END:
        base = std::int64_t(element_->data.size());
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    if ((move < 0 && base + move < 0) || (move > 0 && move > INT64_MAX - base))
        return STG_E_INVALIDFUNCTION;
    position_ = std::uint64_t(base + move);
    if (newPosition)
        *newPosition = position_;
    return S_OK;
}

// Changes the size without moving the position.
HRESULT IStream::SetSize(std::uint64_t newSize) {
    if (!CanWrite(mode_))
        return STG_E_ACCESSDENIED;
    if (newSize > kMaxStreamSize)
        return STG_E_MEDIUMFULL;
    QByteArray& data = element_->data;
    const qsizetype old = data.size();
    try {
        data.resize(qsizetype(newSize));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    // QByteArray::resize leaves added bytes uninitialised, so they are zeroed here.
    if (data.size() > old)
        std::memset(data.data() + old, 0, std::size_t(data.size() - old));
    doc_->dirty = true;
    return S_OK;
}

// STATFLAG_NONAME leaves the name empty; the rest is filled whatever the flag.
HRESULT IStream::Stat(STATSTG& stat, std::uint32_t statFlag) {
    stat = STATSTG{};
    if (statFlag != STATFLAG_NONAME)
        stat.pwcsName = element_->name;
    stat.type = STGTY_STREAM;
    stat.cbSize = std::uint64_t(element_->data.size());
    stat.grfMode = mode_;
    return S_OK;
}

// ---------------------------------------------------------------------------------------

IEnumSTATSTG::IEnumSTATSTG(std::shared_ptr<Document> doc, Element* element)
    : doc_(std::move(doc)), element_(element) {}

// Fills up to count entries, going on from where the last call stopped in the storage's current
// child list; fewer than asked gives S_FALSE.
HRESULT IEnumSTATSTG::Next(std::uint32_t count, STATSTG* elements, std::uint32_t* fetched) {
    if (elements == nullptr && count != 0)
        return STG_E_INVALIDPOINTER;
    std::uint32_t n = 0;
    while (n < count && next_ < element_->children.size()) {
        const Element& e = *element_->children[next_++];
        STATSTG& s = elements[n++];
        s = STATSTG{};
        s.pwcsName = e.name;
        s.type = e.isStorage ? STGTY_STORAGE : STGTY_STREAM;
        s.cbSize = e.isStorage ? 0 : std::uint64_t(e.data.size());
        s.clsid = e.clsid;
    }
    if (fetched)
        *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

// ---------------------------------------------------------------------------------------

IStorage::IStorage(std::shared_ptr<Document> doc, Element* element, std::uint32_t mode)
    : doc_(std::move(doc)), element_(element), mode_(mode) {}

// An existing stream under STGM_CREATE is emptied in place, keeping its Element, so open views of
// it see the empty stream. An existing storage of that name is detached into doc_->replaced and a
// new stream takes its place. STGM_CREATE is not kept in the new stream's mode.
HRESULT IStorage::CreateStream(const QString& name, std::uint32_t mode,
                               std::shared_ptr<IStream>& stream) {
    stream.reset();
    if (HRESULT hr = CheckElementMode(mode, mode_, true); Failed(hr))
        return hr;
    if (!ValidNewName(name))
        return STG_E_INVALIDNAME;
    Element* element = FindChild(*element_, name);
    if (element != nullptr && !(mode & STGM_CREATE))
        return STG_E_FILEALREADYEXISTS;
    try {
        if (element != nullptr && !element->isStorage) {
            element->data.clear();
        } else {
            if (element != nullptr) // a storage of that name gives way, as on Windows
                DetachChild(*element_, element, doc_->replaced);
            auto created = std::make_unique<Element>();
            created->name = name;
            element = InsertChild(*element_, std::move(created));
        }
        doc_->dirty = true;
        stream = std::make_shared<IStream>(doc_, element, mode & ~STGM_CREATE);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

// The name is not checked for validity; the lookup ignores letter case, and a storage of that name
// counts as not found.
HRESULT IStorage::OpenStream(const QString& name, std::uint32_t mode,
                             std::shared_ptr<IStream>& stream) {
    stream.reset();
    if (HRESULT hr = CheckElementMode(mode, mode_, false); Failed(hr))
        return hr;
    Element* element = FindChild(*element_, name);
    if (element == nullptr || element->isStorage)
        return STG_E_FILENOTFOUND;
    stream = std::make_shared<IStream>(doc_, element, mode);
    return S_OK;
}

// An existing element of either kind is detached into doc_->replaced and an empty storage takes
// its place, so open views of the old one keep working on the detached copy.
HRESULT IStorage::CreateStorage(const QString& name, std::uint32_t mode,
                                std::shared_ptr<IStorage>& storage) {
    storage.reset();
    if (HRESULT hr = CheckElementMode(mode, mode_, true); Failed(hr))
        return hr;
    if (!ValidNewName(name))
        return STG_E_INVALIDNAME;
    Element* element = FindChild(*element_, name);
    if (element != nullptr && !(mode & STGM_CREATE))
        return STG_E_FILEALREADYEXISTS;
    try {
        if (element != nullptr)
            DetachChild(*element_, element, doc_->replaced);
        auto created = std::make_unique<Element>();
        created->name = name;
        created->isStorage = true;
        element = InsertChild(*element_, std::move(created));
        doc_->dirty = true;
        storage = std::make_shared<IStorage>(doc_, element, mode & ~STGM_CREATE);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

HRESULT IStorage::OpenStorage(const QString& name, std::uint32_t mode,
                              std::shared_ptr<IStorage>& storage) {
    storage.reset();
    if (HRESULT hr = CheckElementMode(mode, mode_, false); Failed(hr))
        return hr;
    Element* element = FindChild(*element_, name);
    if (element == nullptr || !element->isStorage)
        return STG_E_FILENOTFOUND;
    storage = std::make_shared<IStorage>(doc_, element, mode);
    return S_OK;
}

HRESULT IStorage::EnumElements(std::shared_ptr<IEnumSTATSTG>& enumerator) {
    // The enumerator holds the document too, so the tree it walks lives as long as it does.
    enumerator = std::make_shared<IEnumSTATSTG>(doc_, element_);
    return S_OK;
}

HRESULT IStorage::Stat(STATSTG& stat, std::uint32_t statFlag) {
    stat = STATSTG{};
    if (statFlag != STATFLAG_NONAME)
        stat.pwcsName = element_ == &doc_->root ? doc_->path : element_->name;
    stat.type = STGTY_STORAGE;
    stat.grfMode = mode_;
    stat.clsid = element_->clsid;
    return S_OK;
}

HRESULT IStorage::Commit(std::uint32_t commitFlags) {
    // Only the low four flag bits are accepted. The whole document is written whichever storage
    // this is called on; STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE only skips the fsync.
    if ((commitFlags & ~0xFu) != 0)
        return STG_E_INVALIDFLAG;
    return doc_->Commit((commitFlags & STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE) == 0);
}

// ---------------------------------------------------------------------------------------

HRESULT StgOpenStorage(const QString& fileName, std::uint32_t mode,
                       std::shared_ptr<IStorage>& storage) {
    storage.reset();
    const std::uint32_t share = mode & 0x70;
    // Only the access and share fields may be set, and a writer must open the file exclusively.
    if ((mode & ~0x73u) != 0 || (mode & 3) == 3 ||
        (CanWrite(mode) && share != STGM_SHARE_EXCLUSIVE))
        return STG_E_INVALIDFLAG;
    if (fileName.isEmpty())
        return STG_E_INVALIDNAME;
    // Writers and the exclusive, deny-read and zero share values take an exclusive lock; any other
    // share value takes a shared one, so several readers can open one file.
    const bool exclusive = CanWrite(mode) || share == STGM_SHARE_EXCLUSIVE ||
                           share == STGM_SHARE_DENY_READ || share == 0;
    auto doc = std::make_shared<Document>();
    doc->path = fileName;
    doc->writable = CanWrite(mode);
    HRESULT hr = OpenLocked(fileName, doc->writable ? O_RDWR : O_RDONLY, exclusive, doc->lockFd);
    if (Failed(hr))
        return hr;
    QByteArray bytes;
    hr = ReadAll(doc->lockFd, bytes);
    if (Succeeded(hr))
        hr = LoadTree(bytes, doc->root);
    if (Failed(hr))
        return hr; // the document closes its lock
    storage = std::make_shared<IStorage>(doc, &doc->root, mode);
    return S_OK;
}

HRESULT StgCreateDocfile(const QString& fileName, std::uint32_t mode,
                         std::shared_ptr<IStorage>& storage) {
    storage.reset();
    // Creating needs write access and an exclusive share; STGM_CREATE is the only other bit
    // allowed.
    if ((mode & ~(0x73u | STGM_CREATE)) != 0 || !CanWrite(mode) || (mode & 3) == 3 ||
        (mode & 0x70) != STGM_SHARE_EXCLUSIVE)
        return STG_E_INVALIDFLAG;
    if (fileName.isEmpty())
        return STG_E_INVALIDNAME;
    const QByteArray native = QFile::encodeName(fileName);
    struct stat st {};
    // Noted before the open, so that a failed first write removes only a file this call created.
    const bool existed = ::stat(native.constData(), &st) == 0;
    auto doc = std::make_shared<Document>();
    doc->path = fileName;
    doc->writable = true;
    doc->root.isStorage = true;
    doc->root.name = QStringLiteral("Root Entry");
    // Without O_TRUNC: a file held by someone else is not touched before the lock fails.
    const int flags = O_RDWR | O_CREAT | ((mode & STGM_CREATE) ? 0 : O_EXCL);
    HRESULT hr = OpenLocked(fileName, flags, true, doc->lockFd);
    if (Failed(hr))
        return hr;
    // The empty document is written at once without fsync; any old contents are replaced by the
    // rename, only after the lock is held.
    doc->dirty = true;
    hr = doc->Commit(false);
    if (Failed(hr)) {
        // Cleared so the destructor does not try the write again.
        doc->dirty = false;
        if (!existed)
            ::unlink(native.constData());
        return hr;
    }
    storage = std::make_shared<IStorage>(doc, &doc->root, mode & ~STGM_CREATE);
    return S_OK;
}

// Names are compared as the storages order them: same length and equal letter by letter, ignoring
// case.
bool SameElementName(const QString& a, const QString& b) { return CompareNames(a, b) == 0; }

// The root over memory has no path and is never writable, so nothing is ever written or locked;
// its view is read-only and exclusive.
HRESULT StgOpenStorageOnMemory(const QByteArray& bytes, std::shared_ptr<IStorage>& storage) {
    storage.reset();
    auto doc = std::make_shared<Document>();
    const HRESULT hr = LoadTree(bytes, doc->root);
    if (Failed(hr))
        return hr;
    storage = std::make_shared<IStorage>(doc, &doc->root, STGM_READ | STGM_SHARE_EXCLUSIVE);
    return S_OK;
}
