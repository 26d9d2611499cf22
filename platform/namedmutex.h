#pragma once
// A named mutex as the single-instance check uses it: created, never waited on, held
// until the process ends. Here it is an advisory lock (flock) on a file named after the
// mutex in the user's private runtime folder (RuntimeFolderPath), where no other user
// can take it first. The kernel drops the lock when its holder ends in any
// way, so a crashed instance never leaves a mutex behind that stops the next start.

#include <QString>

class NamedMutex {
public:
    explicit NamedMutex(const QString& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // True when another process holds the mutex (Windows' ERROR_ALREADY_EXISTS).
    // When the lock file cannot be opened at all (or there is no private folder for
    // it) the mutex counts as new, so the program still starts rather than never
    // starting.
    bool AlreadyExists() const { return alreadyExists_; }
    const QString& FileName() const { return fileName_; }

private:
    QString fileName_;
    int fd_ = -1;
    bool alreadyExists_ = false;
};

// The lock file's name for a mutex name (also where the tests look); empty when there
// is no private runtime folder.
QString NamedMutexFileName(const QString& name);
