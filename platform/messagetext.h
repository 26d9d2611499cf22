#pragma once
// The system's messages break their lines with "\r" (Windows message boxes accept it);
// Qt's boxes need "\n". Everything else of the text stays exactly as written.

#include <QString>

inline QString MessageText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
