/*
 * Makes Qt's first reading of the system locale Japanese: it notes which locale variables are set,
 * sets LC_ALL and LANGUAGE, asks QLocale for the system locale once, then puts each variable back
 * or unsets it.
 */
#include "platform/systemlocale.h"

#include <QByteArray>
#include <QLocale>
#include <QtGlobal>

#include <array>
#include <optional>

void UseJapaneseSystemLocale() {
    // The variables Qt's reading looks at, the first set one winning for each category.
    static constexpr std::array<const char*, 9> names{"LC_ALL",      "LC_NUMERIC", "LC_TIME",
                                                     "LC_MONETARY", "LC_MESSAGES", "LC_MEASUREMENT",
                                                     "LC_COLLATE",  "LANG",        "LANGUAGE"};
    // An empty entry means the variable was unset, so the restore unsets it instead of setting it
    // empty.
    std::array<std::optional<QByteArray>, names.size()> kept;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (qEnvironmentVariableIsSet(names[i]))
            kept[i] = qgetenv(names[i]);
    qputenv("LC_ALL", "ja_JP.UTF-8");
    qputenv("LANGUAGE", "ja_JP");
    (void)QLocale::system().name();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (kept[i])
            qputenv(names[i], *kept[i]);
        else
            qunsetenv(names[i]);
    }
}
