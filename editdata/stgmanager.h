#pragma once
// The structured-storage manager: a compound file opened at once into a tree of storage
// nodes and stream objects, with streams reached by paths of names separated by "\"
// (inside the compound file the separator stays "\", whatever the host's file paths use).
// A stream that is not there is created on demand by OpenStream, together with any
// storage on the way; OpenExistingStream and OpenRootReadOnly are the forms that never
// change the file, for readers.
//
// Names are matched without regard to letter case everywhere except in FindStorages and
// FindStreams, which compare the last path element exactly.
// Used on the user-interface thread only.

#include "platform/storage.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TStgObject;
class TStrmObject;

// A list of names, each with the object it owns attached (the class library's string list
// with objects). Looked up without regard to letter case, by the compound file's own rule:
// a looser or stricter one would let two objects stand for one member, or create over it.
template <class T> class TNamedObjectList {
public:
    int Count() const { return int(items_.size()); }
    const QString& Name(int index) const { return items_.at(std::size_t(index)).name; }
    T* Object(int index) const { return items_.at(std::size_t(index)).object.get(); }
    int IndexOf(const QString& name) const {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (SameElementName(items_[i].name, name))
                return int(i);
        return -1;
    }
    T* Add(const QString& name, std::unique_ptr<T> object) {
        items_.push_back({name, std::move(object)});
        return items_.back().object.get();
    }
    // Frees the objects last index first.
    void Clear() {
        while (!items_.empty())
            items_.pop_back();
    }

private:
    struct Item {
        QString name;
        std::unique_ptr<T> object;
    };
    std::vector<Item> items_;
};

// One storage of the tree; owns its child storages and its streams.
class TStgObject {
public:
    // parent: nullptr for the root. Loads the storage's whole subtree.
    TStgObject(TStgObject* parent, std::shared_ptr<IStorage> storage);
    virtual ~TStgObject();
    TStgObject(const TStgObject&) = delete;
    TStgObject& operator=(const TStgObject&) = delete;

    TStgObject* Root = nullptr; // the root points to itself
    TStgObject* Parent = nullptr;
    QString Name; // "\" for the root
    QString Path; // "\" for the root, "\Name" below it, else Parent's Path + "\" + Name
    std::shared_ptr<IStorage> Storage;
    TNamedObjectList<TStgObject> StorageList;
    TNamedObjectList<TStrmObject> StreamList;

    void LoadElements();
    int StorageCount() const { return StorageList.Count(); }
    int StreamCount() const { return StreamList.Count(); }
    TStgObject* Storages(int index) const { return StorageList.Object(index); }
    TStrmObject* Streams(int index) const { return StreamList.Object(index); }
    // Create the element only when the node holds no storage and no stream of that name;
    // nullptr otherwise. Platform failures raise EOleSysError.
    TStrmObject* CreateStream(const QString& name);
    TStgObject* CreateStorage(const QString& name);

    // Read-only nodes (opened by OpenRootReadOnly) open their elements for reading.
    bool Writable() const { return writable_; }

private:
    bool writable_ = true;
};

// One stream of the tree, read and written like any stream.
class TStrmObject {
public:
    // parent: the node that holds the stream; may be nullptr.
    TStrmObject(TStgObject* parent, std::shared_ptr<IStream> stream);
    virtual ~TStrmObject();
    TStrmObject(const TStrmObject&) = delete;
    TStrmObject& operator=(const TStrmObject&) = delete;

    TStgObject* Root = nullptr;
    TStgObject* Parent = nullptr;
    QString Name;
    QString Path;
    std::shared_ptr<IStream> Stream;

    // Each returns the number of bytes moved; a negative count moves nothing.
    virtual std::int32_t Read(void* buffer, std::int32_t count);
    virtual std::int32_t Write(const void* buffer, std::int32_t count);
    // The whole of bytes, shared rather than copied where the stream allows it.
    std::int32_t WriteBytes(const QByteArray& bytes);
    // origin: 0 beginning, 1 current, 2 end; returns the low 32 bits of the new position.
    virtual std::int32_t Seek(std::int32_t offset, std::uint16_t origin);
    virtual void SetSize(std::int32_t newSize);

    // The stream's Position and Size properties.
    std::int64_t Position();
    void SetPosition(std::int64_t position);
    std::int64_t Size();
};

using TStgOpenEvent = std::function<void(QObject* sender, const QString& name)>;
using TStgRenameEvent =
    std::function<void(QObject* sender, const QString& oldName, const QString& newName)>;

class TStgManager : public QObject {
    Q_OBJECT
public:
    explicit TStgManager(QObject* owner = nullptr);
    ~TStgManager() override;

    bool EventsEnabled = true;
    QString FileName;
    TStgObject* Root = nullptr; // owned
    TStgObject* CurrentStorage = nullptr;
    TStrmObject* CurrentStream = nullptr;

    // Only OnOpenRoot, OnCloseRoot and OnOpenStream fire; the others belong to renaming,
    // deleting, copying and moving elements, which the manager does not do.
    TStgOpenEvent OnOpenRoot, OnCloseRoot, OnOpenStorage, OnCloseStorage, OnOpenStream,
        OnCloseStream;
    TStgRenameEvent OnRenameElement;
    TStgOpenEvent OnDeleteElement;
    TStgRenameEvent OnCopyElement, OnMoveElement;

    // Opens the compound file, creating it when it does not exist, and loads its tree.
    bool OpenRoot(const QString& fileName);
    // Opens an existing compound file for reading only (others may read it meanwhile):
    // never creates, and nothing in the tree can be created or written.
    bool OpenRootReadOnly(const QString& fileName);
    // Writes the tree back, as IStorage::Commit with commitFlags does, and closes the file.
    // False when the changes could not be written (the file then keeps its earlier
    // contents, and result, when given, the failure code); the manager is closed either way.
    bool CloseRoot(std::uint32_t commitFlags = STGC_DEFAULT, HRESULT* result = nullptr);

    bool OpenStream(const QString& path);
    // As OpenStream, but a missing stream or storage on the way makes it fail instead of
    // being created.
    bool OpenExistingStream(const QString& path);
    virtual void CloseStream();
    QString StreamPath() const;

    // Moves node one step: "" to the root, ".." to the parent, any other name to that child
    // storage, created when absent. Raises Exception "Root has no parent storage." for ".."
    // at the root and "Same stream name exists." when a stream holds the name.
    virtual void ChangeStorage(const QString& name, TStgObject*& node);
    virtual bool ElementExists(const QString& name, TStgObject* node) const;
    // True when B lies in A's subtree (or is A) within the open tree.
    virtual bool IsInside(TStgObject* a, TStgObject* b) const;
    virtual void FindStorages(TStgObject* node, const QString& name, QStringList& list);
    virtual void FindStreams(TStgObject* node, const QString& name, QStringList& list);
    virtual void FindStreamsContaining(TStgObject* node, const QByteArray& key, QStringList& list);

private:
    bool Open(const QString& fileName, bool readOnly);
    void FreeTree();
    bool OpenStreamAt(const QString& path, bool create);
    void Fire(const TStgOpenEvent& event, const QString& name);
};

// Splits at the separator, counting in UTF-16 characters: every piece before a separator
// is added (an empty one too), the rest only when it is not empty.
void SplitPath(const QString& path, QChar separator, QStringList& list);
QString LastPathElement(const QString& path);
// The size from the stream's statistics, low 32 bits.
std::uint32_t GetStreamSize(TStrmObject* stream);
// 1-based position of key in the stream's whole content; 0 when absent or key is empty.
int StreamContains(TStrmObject* stream, const QByteArray& key);
int IndexOfStorage(const TStgObject* node, const QString& name);
int IndexOfStream(const TStgObject* node, const QString& name);
