#pragma once
// A named mutex as the single-instance check uses it: created, never waited on, held
// until the process ends. Here it is an advisory lock (flock) on a file named after the
// mutex in the user's private runtime folder (RuntimeFolderPath), where no other user
// can take it first. The kernel drops the lock when its holder ends in any
// way, so a crashed instance never leaves a mutex behind that stops the next start.
//
// Without a session runtime folder the folder under the temporary folder is used only
// while nobody else holds its name, so one start may lock there and the next (after the
// name was freed) in the settings folder, or the other way round. The lock in the
// settings folder, beside the work folder that the single instance guards, is therefore
// taken in that case as well: two starts of the same user always meet there.

#include <QString>
#include <vector>

class NamedMutex {
public:
    explicit NamedMutex(const QString& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // True when another process holds the mutex (Windows' ERROR_ALREADY_EXISTS).
    bool AlreadyExists() const { return alreadyExists_; }
    // True when this process holds it. Neither holds nor exists: no private folder could
    // be had for the lock, or its file could not be opened; a program that runs then is
    // guarded by nothing.
    bool Held() const { return !alreadyExists_ && !fds_.empty(); }
    const QString& FileName() const { return fileName_; }

private:
    // Locks fileName; false when another process holds it.
    bool lock(const QString& fileName);

    QString fileName_;
    std::vector<int> fds_;
    bool alreadyExists_ = false;
};

// The lock file's name for a mutex name (also where the tests look); empty when there
// is no private runtime folder.
QString NamedMutexFileName(const QString& name);
