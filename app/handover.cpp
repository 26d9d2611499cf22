#include "handover.h"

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
