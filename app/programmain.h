#pragma once
// The program entry: one instance per user session. A second start hands its
// arguments to the running instance and ends; the first creates the main window.

#include <QString>
#include <QStringList>

inline const QString KwRegistryKey = QStringLiteral("Software\\Brenholt\\TovrenKW");
inline const QString SingleInstanceMutexName = QStringLiteral("MyAppUniqueTovrenKW");

class NamedMutex;

int ProgramMainBlock(int argc, char** argv);

// A first start that could take the single-instance lock nowhere (neither held nor held
// by another): why, in the words of the program's messages. The settings folder's
// "Run" is the usual place; a file or another user's folder there, or a folder whose
// mode cannot be closed, keeps the program from starting.
QString UnguardedStartMessage(const NamedMutex& mutex);
// Says so in the error box before the program ends; the exit code, 1.
int RefuseUnguardedStart(const NamedMutex& mutex);

// How long a second start waits for the running instance to listen (it may still be
// starting, or KwNo may still name the instance before it).
inline constexpr int HandOverStartupWaitMs = 20000;

// The second instance's work: bring the running window (KwNo) to the front and, when
// there are arguments, hand them over; the running instance answers as soon as it has
// taken them. Waits at most startupWaitMs for an instance to listen and a bounded time
// for each answer. 0 when done (or when, without arguments, nobody was reached); 1,
// with a line on stderr, when names were given that no instance took.
int HandOverToRunningInstance(const QStringList& arguments, int startupWaitMs = HandOverStartupWaitMs);
