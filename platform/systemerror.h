#pragma once
// Why a call of the system failed, in the words the program's messages use: the causes a
// user meets (a full disk, a read-only file system, no permission, a quota, a failing
// disk, a name too long) in Japanese; any other with the system's own text and number.

#include <QString>

QString SystemErrorText(int error);
