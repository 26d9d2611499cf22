#include "handover.h"

#include "platform/textcodec.h"

#include <QDir>
#include <algorithm>

QString JoinHandoverArguments(const QStringList& arguments) { return arguments.join(QLatin1Char(' ')); }

THandoverOpen SplitHandoverText(const QString& text, const TFileExists& fileExists) {
    THandoverOpen result;
    QStringList items = text.split(QLatin1Char(' '));
    // split() leaves the part after the last blank as its last entry; the rule takes
    // only the parts before a blank as items and adds the rest once it knows items remain.
    QString rest = items.takeLast();
    if (!items.isEmpty() && !fileExists(items.first()) && fileExists(text))
        items.clear();
    if (items.isEmpty()) {
        result.Name = text;
        return result;
    }
    items.append(rest);
    result.Several = true;
    result.Items = items;
    return result;
}

QByteArray HandoverData(const QStringList& arguments) {
    QString text = JoinHandoverArguments(arguments) + QChar(0);
    for (const QString& argument : arguments)
        text += argument + QChar(0);
    return EncodeText(text);
}

namespace {
// Names that arrive whole: a path given unquoted arrives as words, and, as in the joined
// form, it is one name when the first word is no file and the whole is one.
QStringList wholeNames(const QStringList& names, const TFileExists& fileExists) {
    const QString joined = JoinHandoverArguments(names);
    if (names.size() > 1 && !fileExists(names.front()) && fileExists(joined))
        return {joined};
    return names;
}
} // namespace

QStringList AbsoluteHandoverNames(const QStringList& arguments, const QString& workingFolder,
                                  const TFileExists& fileExists) {
    QStringList names = wholeNames(arguments, fileExists);
    const QDir folder(workingFolder);
    for (QString& name : names)
        if (!name.isEmpty() && QDir::isRelativePath(name))
            name = folder.absoluteFilePath(name);
    return names;
}

THandoverOpen ReadHandoverData(const QByteArray& data, std::uint32_t count, const TFileExists& fileExists) {
    QStringList parts = DecodeText(data).split(QChar(0));
    const QString joined = parts.takeFirst();
    // What follows the joined text: the names, each ended by its NUL (the last part
    // is what follows the last NUL).
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    if (count > 0 && static_cast<std::uint32_t>(parts.size()) == count && JoinHandoverArguments(parts) == joined) {
        parts = wholeNames(parts, fileExists);
        THandoverOpen whole;
        whole.Several = parts.size() > 1;
        if (whole.Several)
            whole.Items = parts;
        else
            whole.Name = parts.front();
        return whole;
    }
    return SplitHandoverText(joined, fileExists);
}

THandoverOpen CommandLineOpenList(const QStringList& arguments, const TFileExists& fileExists) {
    THandoverOpen result;
    if (arguments.isEmpty())
        return result;
    QStringList list(arguments.crbegin(), arguments.crend());
    if (!fileExists(list.first()))
        list = QStringList{JoinHandoverArguments(arguments)};
    if (list.size() == 1) {
        result.Name = list.first();
    } else {
        result.Several = true;
        result.Items = list;
    }
    return result;
}

QStringList NewStartArguments(const QList<THandoverOpen>& opens) {
    QStringList arguments;
    for (const THandoverOpen& open : opens) {
        const QStringList names = open.Several ? open.Items : QStringList{open.Name};
        for (auto name = names.crbegin(); name != names.crend(); ++name)
            if (!name->isEmpty())
                arguments.append(*name);
    }
    return arguments;
}

qsizetype THandoverQueue::costOf(const TPendingHandover& item) {
    // The bytes held, and a little for the entry itself, so that empty messages count too.
    return item.Message.Data.size() + item.SendFile.size() * qsizetype(sizeof(QChar)) + 64;
}

bool THandoverQueue::Push(TPendingHandover item) {
    const qsizetype cost = costOf(item);
    if (items_.size() >= MaxCount || cost > MaxBytes - bytes_)
        return false;
    bytes_ += cost;
    items_.append(std::move(item));
    return true;
}

TPendingHandover THandoverQueue::TakeAt(qsizetype i) {
    TPendingHandover item = items_.takeAt(i);
    bytes_ -= costOf(item);
    return item;
}
