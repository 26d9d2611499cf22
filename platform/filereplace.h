#pragma once
// Writing a file whole under its name. New contents always go to a file beside the name
// that is renamed over it only once complete: the old file stays whole until then, and
// no reader ever sees half a file.
//
// Two kinds of file, told apart by what a crash may cost:
// - a scratch file, which the program rebuilds or throws away at its next start (every
//   file of the work folder), is never synced: the page cache is all it needs;
// - a file of the user's (an edit-data file, a printed PDF) and a settings file are
//   synced once before the rename, so that after a crash its name holds the old file or
//   the whole new one.
//
// A user's file that is a symbolic link is replaced where the link points, beside that
// file, and the link stays. Only a regular file that the user may write is replaced (or a
// name that holds nothing yet): a FIFO, a device, a socket or a folder of that name, or a
// file made read-only (by its mode, even for root, whom the system lets write anything),
// stays as it is, and the replacement fails saying what holds the name or why it may not
// be written. The file written beside it is named "<name>.TovrenKW-
// XXXXXX.tmp" and locked while it is written: one that a killed process left is known
// by its name and its missing lock, and goes at the next replacement of the same file.

#include <QFile>
#include <QString>

#include <functional>
#include <vector>

// A scratch file under construction: written as "<name>.part" and renamed over the name
// by Commit. One writer per name at a time. Dropped without Commit, the part goes away.
class TScratchFile : public QFile {
public:
    explicit TScratchFile(const QString& fileName);
    ~TScratchFile() override;
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;

    // Opens the part for writing, empty.
    bool Open();
    // Closes the part and puts it in place; false (and the part removed, the old file
    // left) when anything written did not reach the file.
    bool Commit();
    // Commit in two steps, for files that take their names together: Finish closes the
    // part (false, and the part removed, when anything written did not reach it); Place
    // renames it over the name.
    bool Finish();
    bool Place();
    const QString& Target() const { return target_; }
    // Why the file failed (the system's error number of the first open, write, flush,
    // close or rename that did); 0 while nothing has.
    int Failure() const { return failure_; }

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    void NoteFailure();
    QString target_;
    bool committed_ = false;
    int failure_ = 0;
};

// The bytes as a scratch file; failure, when given, holds the system's error number
// when it could not be written.
bool WriteScratchFile(const QString& fileName, const QByteArray& bytes, int* failure = nullptr);

// A scratch file written now under a name of its own and given its name later, by the
// thread that knows it: written whole (as WriteScratchFile) when made; Place renames it
// to the name it was written for. Dropped without Place, the file goes away.
class TScratchCopy {
public:
    TScratchCopy() = default;
    TScratchCopy(const QString& provisionalName, const QByteArray& bytes);
    ~TScratchCopy();
    TScratchCopy(TScratchCopy&& other) noexcept;
    TScratchCopy& operator=(TScratchCopy&& other) noexcept;
    TScratchCopy(const TScratchCopy&) = delete;
    TScratchCopy& operator=(const TScratchCopy&) = delete;

    // Whether the bytes are in the file, waiting for their name.
    bool Written() const { return !file_.isEmpty(); }
    // Renames the file to fileName, replacing what is there; false (and the file gone)
    // when it was not written or cannot take the name.
    bool Place(const QString& fileName);

private:
    void Drop() noexcept;
    QString file_;
};

// Scratch files that take their names all together or not at all (pictures that belong
// together): write(i, part) writes the i-th one. Only when every part is complete do
// they take their names; when one cannot, every name has its old file back (or none,
// where it had none). False then, and nothing is left beside the names.
bool WriteScratchFilesTogether(const std::vector<QString>& fileNames,
                               const std::function<bool(std::size_t, QIODevice&)>& write);

// The file that replacing name replaces: name itself, or the file that a symbolic link
// of that name finally points to (a link pointing nowhere yet names the file to make).
QString ReplacementTarget(const QString& name);

// Why the replacements below would refuse target: what holds the name, or what a link
// of that name leads to, in Japanese, when that is not a regular file, or that the user
// may not write it; empty when it may be replaced.
QString ReplacementRefusal(const QString& target);

// Removes what a replacement of target that was killed left beside it: files of the
// name the replacements write beside target that no process holds.
void RemoveStaleFilesBeside(const QString& target);

// Replaces target with what write puts into the device it is given: a file beside the
// target, written through as it comes (nothing of it held in memory), then checked (every
// byte written, its size on disk, synced) and renamed over the target, which keeps its
// permissions. On failure (a write the system refused, or write returning false) the
// target is as it was, nothing is left beside it, error says why and errorCode, when
// given, holds the system's error number (EIO where write failed without the system). An
// exception from write leaves the same way and goes on to the caller.
bool ReplaceWithWritten(const QString& target, const std::function<bool(QIODevice&)>& write, QString& error,
                        int* errorCode = nullptr);

// Replaces target with bytes, as ReplaceWithWritten does.
bool ReplaceWithBytes(const QString& target, const QByteArray& bytes, QString& error, int* errorCode = nullptr);

// Replaces target with a copy of source that the kernel makes (copy_file_range, else
// sendfile, else reads and writes), in a file beside the target that is synced once and
// renamed over it; the target keeps its permissions. On failure the target is as it
// was, nothing is left beside it, and error says why.
// Removed: a scratch source goes. On the target's file system it is moved beside the
// target instead of copied; elsewhere it is unlinked as soon as the copy is made, before
// the sync: its pages then never go to the disk, and the sync of the copy does not wait
// behind them. Either way it is gone once the target is replaced.
enum class TCopiedSource { Kept, Removed };
bool ReplaceWithFileCopy(const QString& source, const QString& target, QString& error,
                         TCopiedSource after = TCopiedSource::Kept);

// Gives the new file open on fd, which is to replace target (a native name), the
// target's permissions, or a new file's when there is no target yet.
void TakeTargetMode(int fd, const QByteArray& target);

// Puts a file that was written beside target (by someone else, so only its name is
// known) in place the same way: synced once, then renamed over target. On failure the
// written file is removed, target is as it was, and error says why.
bool CommitFileBeside(const QString& written, const QString& target, QString& error);
