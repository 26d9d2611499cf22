#pragma once
// The system's messages break their lines with "\r" (Windows message boxes accept it);
// Qt's boxes need "\n". Everything else of the text stays exactly as written, except
// that a message never grows beyond what a box can show at once: a box laid out around
// a megabyte of text stops the window for seconds, sixteen for minutes.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <deque>

// Longer names in messages keep their start and their end around an ellipsis.
inline constexpr qsizetype MessageNameLength = 120;
// A message's lines beyond this are shortened the same way; of more lines than
// MessageLineCount the first and the last halves are kept.
inline constexpr qsizetype MessageLineLength = 300;
inline constexpr qsizetype MessageLineCount = 40;

inline QString ShortenedForMessage(QStringView text, qsizetype length = MessageNameLength) {
    if (text.size() <= length)
        return text.toString();
    const qsizetype head = (length - 1) / 2;
    const qsizetype tail = length - 1 - head;
    return text.left(head).toString() + QChar(0x2026) + text.right(tail).toString();
}

inline QString MessageText(const QString& text) {
    // One pass over the text: a sixteen-megabyte message costs no more than reading it.
    QStringList head;
    std::deque<QString> tail;
    qsizetype lineCount = 0;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        QString line = ShortenedForMessage(QStringView(text).mid(start, i - start), MessageLineLength);
        if (++lineCount <= MessageLineCount / 2) {
            head.append(std::move(line));
        } else {
            tail.push_back(std::move(line));
            if (static_cast<qsizetype>(tail.size()) > MessageLineCount / 2)
                tail.pop_front();
        }
        if (i + 1 < n && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (lineCount > MessageLineCount)
        head.append(QString(QChar(0x2026)));
    for (QString& line : tail)
        head.append(std::move(line));
    return head.join(QLatin1Char('\n'));
}
