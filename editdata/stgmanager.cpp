/*
 * Builds an in-memory tree of a compound file and resolves "\"-separated paths against it. Open
 * opens or creates the file and constructs the root TStgObject. Each node's constructor opens all
 * of its child storages and streams through LoadElements, so the whole tree exists before any path
 * is resolved. OpenStreamAt walks a path from CurrentStorage through ChangeStorage, and records
 * the node and stream it reaches as CurrentStorage and CurrentStream. FreeTree deletes the root,
 * which frees the tree through the owning name lists, and clears those two pointers because they
 * point into it.
 */
#include "editdata/stgmanager.h"

#include <limits>

namespace {

// Separates path elements, and is also the root's Name and Path.
const QString kSeparator = QStringLiteral("\\");

// Children open read-write or read-only to match their parent, always share-exclusive; creating
// adds STGM_CREATE, which replaces an element of the same name.
std::uint32_t ElementMode(bool writable, bool creating) {
    std::uint32_t mode = (writable ? STGM_READWRITE : STGM_READ) | STGM_SHARE_EXCLUSIVE;
    return creating ? mode | STGM_CREATE : mode;
}

// The root's Path already ends in "\", so its children take "\Name" rather than "\\Name": child
// "A" of the root gets "\A", and its child "B" gets "\A\B".
QString ChildPath(const TStgObject* parent, const QString& name) {
    if (parent == nullptr || parent->Parent == nullptr)
        return kSeparator + name;
    return parent->Path + kSeparator + name;
}

} // namespace

// ---------------------------------------------------------------------------------------

TStgObject::TStgObject(TStgObject* parent, std::shared_ptr<IStorage> storage)
    : Parent(parent), Storage(std::move(storage)) {
    STATSTG stat;
    OleCheck(Storage->Stat(stat, STATFLAG_DEFAULT));
    // Compares only the two low access bits of the mode. The result is passed to every child
    // LoadElements opens, so a read-only root yields a read-only tree.
    writable_ = (stat.grfMode & 3) != STGM_READ;
    if (parent == nullptr) {
        Root = this;
        Name = kSeparator;
        Path = kSeparator;
    } else {
        Root = parent->Root;
        Name = stat.pwcsName;
        Path = ChildPath(parent, Name);
    }
    // Each child's constructor calls LoadElements in turn, so constructing the root loads the
    // whole file recursively.
    LoadElements();
}

// Streams are freed before child storages, each list from its last index down.
TStgObject::~TStgObject() {
    StreamList.Clear();
    StorageList.Clear();
}

void TStgObject::LoadElements() {
    std::shared_ptr<IEnumSTATSTG> elements;
    OleCheck(Storage->EnumElements(elements));
    STATSTG stat;
    std::uint32_t fetched = 0;
    while (true) {
        const HRESULT hr = elements->Next(1, &stat, &fetched);
        OleCheck(hr);
        // OleCheck raises on failure codes; a success such as S_FALSE, or nothing fetched, ends
        // the enumeration. Elements that are neither storages nor streams are skipped.
        if (hr != S_OK || fetched == 0)
            break;
        if (stat.type == STGTY_STORAGE) {
            std::shared_ptr<IStorage> storage;
            OleCheck(Storage->OpenStorage(stat.pwcsName, ElementMode(writable_, false), storage));
            StorageList.Add(stat.pwcsName, std::make_unique<TStgObject>(this, storage));
        } else if (stat.type == STGTY_STREAM) {
            std::shared_ptr<IStream> stream;
            OleCheck(Storage->OpenStream(stat.pwcsName, ElementMode(writable_, false), stream));
            StreamList.Add(stat.pwcsName, std::make_unique<TStrmObject>(this, stream));
        }
    }
}

TStrmObject* TStgObject::CreateStream(const QString& name) {
    // IndexOf ignores letter case, so "data" clashes with an existing "DATA"; the nullptr lets
    // callers tell a clash from a platform failure.
    if (StorageList.IndexOf(name) >= 0 || StreamList.IndexOf(name) >= 0)
        return nullptr;
    std::shared_ptr<IStream> stream;
    OleCheck(Storage->CreateStream(name, ElementMode(writable_, true), stream));
    // The returned pointer stays owned by this node's list.
    return StreamList.Add(name, std::make_unique<TStrmObject>(this, stream));
}

TStgObject* TStgObject::CreateStorage(const QString& name) {
    if (StorageList.IndexOf(name) >= 0 || StreamList.IndexOf(name) >= 0)
        return nullptr;
    std::shared_ptr<IStorage> storage;
    OleCheck(Storage->CreateStorage(name, ElementMode(writable_, false), storage));
    return StorageList.Add(name, std::make_unique<TStgObject>(this, storage));
}

// ---------------------------------------------------------------------------------------

TStrmObject::TStrmObject(TStgObject* parent, std::shared_ptr<IStream> stream)
    : Parent(parent), Stream(std::move(stream)) {
    STATSTG stat;
    OleCheck(Stream->Stat(stat, STATFLAG_DEFAULT));
    Name = stat.pwcsName;
    // A stream without a parent node has no Root and gets the path "\Name".
    Root = parent ? parent->Root : nullptr;
    Path = ChildPath(parent, Name);
}

TStrmObject::~TStrmObject() = default;

std::int32_t TStrmObject::Read(void* buffer, std::int32_t count) {
    // A count of zero or less returns before the stream is touched, so the unsigned cast only ever
    // sees positive counts.
    if (count <= 0)
        return 0;
    std::uint32_t done = 0;
    OleCheck(Stream->Read(buffer, std::uint32_t(count), &done));
    return std::int32_t(done);
}

std::int32_t TStrmObject::Write(const void* buffer, std::int32_t count) {
    if (count <= 0)
        return 0;
    std::uint32_t done = 0;
    OleCheck(Stream->Write(buffer, std::uint32_t(count), &done));
    return std::int32_t(done);
}

std::int32_t TStrmObject::WriteBytes(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return 0;
    // The int32 result cannot count a larger buffer, so such a buffer is raised as a full medium
    // before anything is written.
    if (bytes.size() > std::numeric_limits<std::int32_t>::max())
        OleCheck(STG_E_MEDIUMFULL);
    std::uint32_t done = 0;
    OleCheck(Stream->WriteBytes(bytes, &done));
    return std::int32_t(done);
}

std::int32_t TStrmObject::Seek(std::int32_t offset, std::uint16_t origin) {
    std::uint64_t position = 0;
    OleCheck(Stream->Seek(std::int64_t(offset), origin, &position));
    // Only the low 32 bits survive: a new position of 2^32 + 5 returns 5.
    return std::int32_t(std::uint32_t(position));
}

void TStrmObject::SetSize(std::int32_t newSize) {
    // Sign-extended as on Windows: a negative size asks for an impossible one and fails.
    OleCheck(Stream->SetSize(std::uint64_t(std::int64_t(newSize))));
}

std::int64_t TStrmObject::Position() {
    std::uint64_t position = 0;
    // A zero move from the current position reports the position without changing it.
    OleCheck(Stream->Seek(0, STREAM_SEEK_CUR, &position));
    return std::int64_t(position);
}

void TStrmObject::SetPosition(std::int64_t position) {
    OleCheck(Stream->Seek(position, STREAM_SEEK_SET, nullptr));
}

std::int64_t TStrmObject::Size() {
    STATSTG stat;
    OleCheck(Stream->Stat(stat, STATFLAG_NONAME));
    // The full 64-bit size, unlike GetStreamSize.
    return std::int64_t(stat.cbSize);
}

// ---------------------------------------------------------------------------------------

TStgManager::TStgManager(QObject* owner) : QObject(owner) {
    CloseStream();
    FileName.clear();
    Root = nullptr;
    EventsEnabled = true;
}

TStgManager::~TStgManager() { FreeTree(); }

// Handlers run only while EventsEnabled is set and the handler is assigned.
void TStgManager::Fire(const TStgOpenEvent& event, const QString& name) {
    if (EventsEnabled && event)
        event(this, name);
}

// The current pointers point into the tree being deleted, so they are cleared together with Root.
void TStgManager::FreeTree() {
    delete Root;
    Root = nullptr;
    CurrentStorage = nullptr;
    CurrentStream = nullptr;
    FileName.clear();
}

bool TStgManager::OpenRoot(const QString& fileName) { return Open(fileName, false); }

bool TStgManager::OpenRootReadOnly(const QString& fileName) { return Open(fileName, true); }

bool TStgManager::Open(const QString& fileName, bool readOnly) {
    // An empty name fails before anything is closed; any other name frees the open tree here,
    // without the Commit that CloseRoot performs.
    if (fileName.isEmpty())
        return false;
    CloseStream();
    FreeTree();
    try {
        std::shared_ptr<IStorage> storage;
        if (readOnly) {
            // Deny-write sharing lets others read the file meanwhile.
            OleCheck(StgOpenStorage(fileName, STGM_READ | STGM_SHARE_DENY_WRITE, storage));
        } else {
            HRESULT hr =
                StgOpenStorage(fileName, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, storage);
            // Only a missing file leads to creating one; any other failure, such as a sharing
            // violation, is raised by OleCheck and turned into false below.
            if (hr == STG_E_FILENOTFOUND)
                hr = StgCreateDocfile(fileName,
                                      STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                      storage);
            OleCheck(hr);
        }
        FileName = fileName;
        Root = new TStgObject(nullptr, storage);
        CurrentStorage = Root;
        Fire(OnOpenRoot, FileName);
        return true;
    } catch (const EOleSysError&) {
        // A failure while the tree loads leaves the manager as closed.
        FreeTree();
        return false;
    }
}

bool TStgManager::CloseRoot(std::uint32_t commitFlags, HRESULT* result) {
    // With no file open this succeeds at once and leaves result untouched.
    if (Root == nullptr)
        return true;
    // Copied because FreeTree clears FileName before the event fires.
    const QString name = FileName;
    const HRESULT hr = Root->Storage->Commit(commitFlags);
    if (result)
        *result = hr;
    FreeTree();
    Fire(OnCloseRoot, name);
    return Succeeded(hr);
}

// Rewinds the current stream before dropping it. The current storage is always forgotten, so after
// this call only a path from the root ("\...") can open a stream.
void TStgManager::CloseStream() {
    if (CurrentStream != nullptr) {
        CurrentStream->Seek(0, 0);
        CurrentStream = nullptr;
    }
    CurrentStorage = nullptr;
}

QString TStgManager::StreamPath() const {
    return CurrentStream != nullptr ? CurrentStream->Path : QString();
}

bool TStgManager::OpenStream(const QString& path) { return OpenStreamAt(path, true); }

bool TStgManager::OpenExistingStream(const QString& path) { return OpenStreamAt(path, false); }

bool TStgManager::OpenStreamAt(const QString& path, bool create) {
    // "..", "\" alone and "" never name a stream.
    if (path == QLatin1String("..") || path == kSeparator || path.isEmpty() || Root == nullptr)
        return false;
    QStringList pieces;
    // "\A\B" splits into "", "A" and "B". The empty first piece sends ChangeStorage to the root,
    // while "A\B" starts from CurrentStorage.
    SplitPath(path, u'\\', pieces);
    if (pieces.isEmpty())
        return false;
    try {
        TStgObject* node = CurrentStorage;
        // Every piece but the last names a storage to step into.
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
            const QString& piece = pieces.at(i);
            // With no current storage only a path from the root ("\...") has a start.
            if (node == nullptr && !piece.isEmpty())
                return false;
            // A stream holding a storage's name blocks the path.
            if (node != nullptr && node->StreamList.IndexOf(piece) >= 0)
                throw Exception(QStringLiteral("Same stream name exists."));
            // Without create, a missing storage fails here, before ChangeStorage could create it.
            if (!create && !piece.isEmpty() && piece != QLatin1String("..") &&
                node->StorageList.IndexOf(piece) < 0)
                return false;
            ChangeStorage(piece, node);
        }
        // Reached with a one-piece path such as "S" while no storage is current.
        if (node == nullptr)
            return false;
        const QString& last = pieces.constLast();
        if (node->StorageList.IndexOf(last) >= 0)
            throw Exception(QStringLiteral("Same stream name exists."));
        TStrmObject* stream = nullptr;
        const int index = node->StreamList.IndexOf(last);
        // An existing stream is reused; a new one is created only when create is set.
        if (index >= 0)
            stream = node->Streams(index);
        else if (create)
            stream = node->CreateStream(last);
        if (stream == nullptr)
            return false;
        // Reopening the current stream rewinds it, since CloseStream seeks to 0 first.
        CloseStream();
        CurrentStorage = node;
        CurrentStream = stream;
        Fire(OnOpenStream, StreamPath());
        return true;
    } catch (...) {
        // Whatever went wrong (a clash of names, the platform, an event handler), the
        // caller learns it only as a failed open.
        return false;
    }
}

void TStgManager::ChangeStorage(const QString& name, TStgObject*& node) {
    if (name.isEmpty()) {
        node = Root;
        return;
    }
    // An empty name reaches the root even from no node, which is what lets "\..." paths start
    // without a current storage.
    if (node == nullptr)
        throw Exception(QStringLiteral("No current storage."));
    if (name == QLatin1String("..")) {
        if (node->Parent == nullptr)
            throw Exception(QStringLiteral("Root has no parent storage."));
        node = node->Parent;
        return;
    }
    const int index = node->StorageList.IndexOf(name);
    if (index >= 0) {
        node = node->Storages(index);
        return;
    }
    // The storage list was already searched, so a nullptr here can only mean a stream holds the
    // name.
    TStgObject* created = node->CreateStorage(name);
    if (created == nullptr) // a stream holds the name
        throw Exception(QStringLiteral("Same stream name exists."));
    node = created;
}

bool TStgManager::ElementExists(const QString& name, TStgObject* node) const {
    // Matches either kind of element, without regard to letter case.
    return node != nullptr &&
           (node->StorageList.IndexOf(name) >= 0 || node->StreamList.IndexOf(name) >= 0);
}

bool TStgManager::IsInside(TStgObject* a, TStgObject* b) const {
    // The root contains every node of the open tree; nodes from another tree contain nothing.
    if (Root == nullptr || a == nullptr || b == nullptr || a->Root != Root || b->Root != Root)
        return false;
    // Whole path elements only: "\Ab" does not contain "\Abc".
    return a == b || a->Parent == nullptr || b->Path.startsWith(a->Path + kSeparator);
}

namespace {

// Depth-first, each node before its children; recursion goes as deep as the tree.
template <class Collect> void WalkStorages(TStgObject* node, Collect&& collect) {
    collect(node);
    for (int i = 0; i < node->StorageCount(); ++i)
        WalkStorages(node->Storages(i), collect);
}

} // namespace

void TStgManager::FindStorages(TStgObject* node, const QString& name, QStringList& list) {
    if (node == nullptr || name.isEmpty())
        return;
    // Only the children of visited nodes are compared, so node itself is never listed, only
    // storages below it.
    WalkStorages(node, [&](TStgObject* n) {
        for (int i = 0; i < n->StorageCount(); ++i)
            if (LastPathElement(n->Storages(i)->Path) == name)
                list.append(n->Storages(i)->Path);
    });
}

void TStgManager::FindStreams(TStgObject* node, const QString& name, QStringList& list) {
    if (node == nullptr || name.isEmpty())
        return;
    WalkStorages(node, [&](TStgObject* n) {
        for (int i = 0; i < n->StreamCount(); ++i)
            if (LastPathElement(n->Streams(i)->Path) == name)
                list.append(n->Streams(i)->Path);
    });
}

void TStgManager::FindStreamsContaining(TStgObject* node, const QByteArray& key,
                                        QStringList& list) {
    if (node == nullptr)
        return;
    // Every stream under node is read in full even when key is empty and nothing can match; each
    // is left at position 0.
    WalkStorages(node, [&](TStgObject* n) {
        for (int i = 0; i < n->StreamCount(); ++i)
            if (StreamContains(n->Streams(i), key) > 0)
                list.append(n->Streams(i)->Path);
    });
}

// ---------------------------------------------------------------------------------------

void SplitPath(const QString& path, QChar separator, QStringList& list) {
    // QString is already UTF-16: the second byte of a double-byte character never
    // appears as a character of its own.
    QString piece;
    // "A\\B" yields "A", "", "B"; a trailing separator adds no empty piece, so "A\" yields only
    // "A".
    for (QChar c : path) {
        if (c == separator) {
            list.append(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty())
        list.append(piece);
}

QString LastPathElement(const QString& path) {
    QStringList pieces;
    SplitPath(path, u'\\', pieces);
    // "\" splits into a single empty piece, so it returns "".
    return pieces.isEmpty() ? QString() : pieces.constLast();
}

std::uint32_t GetStreamSize(TStrmObject* stream) {
    STATSTG stat;
    OleCheck(stream->Stream->Stat(stat, STATFLAG_NONAME));
    // Only the low 32 bits of the size are kept.
    return std::uint32_t(stat.cbSize);
}

int StreamContains(TStrmObject* stream, const QByteArray& key) {
    stream->Seek(0, 0);
    // The buffer is sized from GetStreamSize, then truncated to what Read actually returned.
    QByteArray content(qsizetype(GetStreamSize(stream)), '\0');
    const std::int32_t got = stream->Read(content.data(), std::int32_t(content.size()));
    content.truncate(got);
    stream->Seek(0, 0);
    if (key.isEmpty())
        return 0;
    // indexOf gives -1 when absent and 0 for a match at the start, so adding 1 turns these into 0
    // and 1.
    return int(content.indexOf(key) + 1);
}

int IndexOfStorage(const TStgObject* node, const QString& name) {
    // A null node answers -1, the same as a name that is not found.
    return node ? node->StorageList.IndexOf(name) : -1;
}

int IndexOfStream(const TStgObject* node, const QString& name) {
    return node ? node->StreamList.IndexOf(name) : -1;
}
