#pragma once
// How file names reach the program from a command line: a second start joins its
// arguments into one text for the running instance, which splits it again; a first
// start opens its own arguments. Blanks separate names, and a path that contains
// blanks arrives as several words, so both sides test which reading names real files.

#include <QString>
#include <QStringList>
#include <functional>

using TFileExists = std::function<bool(const QString&)>;

// What to open: one name (OpenImageFile, which also becomes CurrentFileName) or a list
// whose first item becomes the working element and the others layers (OpenImageFiles).
struct THandoverOpen {
    bool Several = false;
    QString Name;      // when !Several
    QStringList Items; // when Several
};

// The hand-over text: the arguments in their order joined by single blanks, not quoted
// again. The sender appends the terminating NUL.
QString JoinHandoverArguments(const QStringList& arguments);

// The receiver's rule. The text is split at every blank (two blanks in a row give an
// empty item); when the first item is no file but the whole text is one, the whole
// text is one name.
THandoverOpen SplitHandoverText(const QString& text, const TFileExists& fileExists);

// The first instance's own arguments (at least one): the list runs from the last
// argument to the first, so the last becomes the working element; when the last
// argument is no file, all arguments joined by blanks are one name.
THandoverOpen CommandLineOpenList(const QStringList& arguments, const TFileExists& fileExists);
