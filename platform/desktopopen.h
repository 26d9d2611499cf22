#pragma once
// The shell's "open" for a file: the desktop's opener (xdg-open) is started for it
// without being waited for. The opener itself starts the program the desktop has for the
// file's type, and fails when there is none; that failure comes back later, through a
// call on the caller's thread, while the window goes on.

#include <QString>

#include <functional>

class QObject;

// Starts the opener found on the search path for fileName. False when there is none or
// it cannot be started. Otherwise `failed` runs once, later, if the opener ends with a
// failure; nothing runs once `context` is gone. The opener and what it starts outlive
// the program.
bool StartDesktopOpener(const QString& fileName, QObject* context, std::function<void()> failed);
