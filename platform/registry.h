#pragma once
// The current user's registry as the system uses it: string values under key paths
// such as "Software\Brenholt\TovrenKW". The whole key path is the section name of one
// profile file, <settings folder>/registry.ini, shared by the program, the support
// library and any other instance; every access reads the file anew.

#include <QString>

class Registry {
public:
    // The file lies in the per-user settings folder unless a file is named (tests).
    Registry();
    explicit Registry(QString fileName) : fileName_(std::move(fileName)) {}

    // Keys exist as soon as they are opened; false only when the path is empty.
    bool OpenKey(const QString& keyPath, bool canCreate);
    void CloseKey() { key_.clear(); }

    bool ValueExists(const QString& name) const;
    // Empty when the value is missing, as the class library's ReadString answers.
    QString ReadString(const QString& name) const;
    // Creates the settings folder (one level) when needed; false when not written.
    bool WriteString(const QString& name, const QString& value);
    bool DeleteValue(const QString& name);

    const QString& FileName() const { return fileName_; }

private:
    QString fileName_;
    QString key_;
};
