#pragma once
// How file names reach the program from a command line: a second start joins its
// arguments into one text for the running instance, which splits it again; a first
// start opens its own arguments. Blanks separate names, and a path that contains
// blanks arrives as several words, so both sides test which reading names real files.

#include "platform/messagechannel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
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

// The bytes a second start sends (lpData): the joined text and its NUL, as every
// receiver reads it, followed by each argument with a NUL of its own, so that names
// holding blanks arrive whole wherever they stand in the list. Through the text codec.
QByteArray HandoverData(const QStringList& arguments);

// What a second start hands over for its arguments: the names read as the running
// instance reads them (the words of an unquoted path are one name when the first word
// is no file and the whole is one), each relative name made whole against the second
// start's own working folder, which the running instance does not share.
QStringList AbsoluteHandoverNames(const QStringList& arguments, const QString& workingFolder,
                                  const TFileExists& fileExists);

// The receiver's reading of those bytes; count is the message's argument count
// (dwData). When the names that follow the joined text are exactly count names that
// join to that text, they are taken whole (one name: opened alone; several: a list;
// words of an unquoted path, the first no file and the whole one, the one name);
// otherwise only the joined text counts, read by SplitHandoverText, so a sender that
// sends the joined form alone is understood as before.
THandoverOpen ReadHandoverData(const QByteArray& data, std::uint32_t count, const TFileExists& fileExists);

// The receiver's rule. The text is split at every blank (two blanks in a row give an
// empty item); when the first item is no file but the whole text is one, the whole
// text is one name.
THandoverOpen SplitHandoverText(const QString& text, const TFileExists& fileExists);

// The first instance's own arguments (at least one): the list runs from the last
// argument to the first, so the last becomes the working element; when the last
// argument is no file, all arguments joined by blanks are one name.
THandoverOpen CommandLineOpenList(const QStringList& arguments, const TFileExists& fileExists);

// The command line of a new start that opens, in one go, what these openings (in their
// order) would have opened one after the other: the last one's first name as the
// working element, every other name a layer (CommandLineOpenList reads the arguments
// from the last). Empty names are left out.
QStringList NewStartArguments(const QList<THandoverOpen>& opens);

// A message taken from another instance and not yet handled; for WM_USER, the name
// SendFile held when it came (another program may write the next one before we open
// this one).
struct TPendingHandover {
    TChannelMessage Message;
    QString SendFile;
};

// The messages taken and not yet handled, in their order. The receiver answers a
// message once it is taken, long before it is handled (a message box or a print may be
// in the way), so what waits is bounded: beyond the bound a message is not taken.
class THandoverQueue {
public:
    // Room for three of the largest frames and for many small messages.
    static constexpr qsizetype MaxBytes = 4 * qsizetype(MaxChannelData);
    static constexpr qsizetype MaxCount = 1024;

    // False, and nothing kept, when the message would go beyond either bound.
    bool Push(TPendingHandover item);
    TPendingHandover TakeAt(qsizetype i);
    const TPendingHandover& At(qsizetype i) const { return items_[i]; }
    qsizetype Size() const { return items_.size(); }
    bool IsEmpty() const { return items_.isEmpty(); }
    qsizetype Bytes() const { return bytes_; }

private:
    static qsizetype costOf(const TPendingHandover& item);
    QList<TPendingHandover> items_;
    qsizetype bytes_ = 0;
};
