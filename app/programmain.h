#pragma once
// The program entry: one instance per user session. A second start hands its
// arguments to the running instance and ends; the first creates the main window.

#include <QString>
#include <QStringList>

inline const QString KwRegistryKey = QStringLiteral("Software\\Brenholt\\TovrenKW");
inline const QString SingleInstanceMutexName = QStringLiteral("MyAppUniqueTovrenKW");

int ProgramMainBlock(int argc, char** argv);

// The second instance's work: bring the running window (KwNo) to the front and, when
// there are arguments, hand them over and wait until they have been handled. A stale or
// missing KwNo reaches nobody; the result is 0 either way.
int HandOverToRunningInstance(const QStringList& arguments);
