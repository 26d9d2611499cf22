#pragma once
// A named mutex as the single-instance check uses it: created, never waited on, held
// until the process ends. Here it is an advisory lock (flock) on a file named after the
// mutex in the settings folder's private "Run" (SettingsRuntimeFolderPath). What the one
// instance guards are the work folders below that settings folder, so every start on
// the same settings folder meets at the same lock, whatever its session runtime folder
// or temporary folder, and starts on other settings folders do not meet at all. The
// kernel drops the lock when its holder ends in any way, so a crashed instance never
// leaves a mutex behind that stops the next start.
//
// Only when no settings folder can be made (and so no work folder either) does the lock
// lie in the runtime folder (RuntimeFolderPath) instead.

#include <QString>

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
    bool Held() const { return fd_ >= 0; }
    const QString& FileName() const { return fileName_; }
    // The system's error number when the lock file could not be opened; else 0.
    int OpenError() const { return openError_; }

private:
    QString fileName_;
    int fd_ = -1;
    bool alreadyExists_ = false;
    int openError_ = 0;
};

// The lock file's name for a mutex name (also where the tests look); empty when there
// is no private folder for it.
QString NamedMutexFileName(const QString& name);
