#pragma once
// Why a call of the system failed, in the words the program's messages use: the causes a
// user meets (a full disk, a read-only file system, no permission, a quota, a failing
// disk, a name too long, a folder where a file is meant, too little memory) in
// Japanese; any other with the system's own text and number.

#include <QString>

#include <cstdint>

QString SystemErrorText(int error);

// The program's message for a file that could not be saved: its name, then the cause.
QString NotSavedText(const QString& fileName, const QString& cause);

// The program's message for a picture of width x height pixels for which no memory could
// be had.
QString PictureMemoryText(std::int64_t width, std::int64_t height);
// The same where only the bytes asked for are known.
QString PixelMemoryText(std::uint64_t bytes);
// The program's message for a picture that cannot be made or drawn at width x height.
QString PictureSizeText(std::int64_t width, std::int64_t height);
