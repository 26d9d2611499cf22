#include "app/application.h"

#include "app/form1.h"
#include "platform/errors.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QString UnhandledExceptionMessage(std::exception_ptr exception) {
    const QString unexpected = QStringLiteral("処理中に予期しないエラーが発生しました。");
    try {
        std::rethrow_exception(exception);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return unexpected + QLatin1Char('\r') + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return unexpected;
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QString message = UnhandledExceptionMessage(std::current_exception());
        // A handler that fails each time it runs (a paint handler, say) would otherwise
        // stack box upon box of the same message while the first is shown.
        static QStringList showing;
        if (showing.contains(message)) {
            std::fprintf(stderr, "TovrenKW: %s\n", qPrintable(message));
            return false;
        }
        showing.append(message);
        try {
            ShowError(message);
        } catch (...) {
            // Not even the error box could be shown: the message goes where it can.
            std::fprintf(stderr, "TovrenKW: %s\n", qPrintable(message));
        }
        showing.removeOne(message);
    }
    return false;
}

bool InstallJapaneseTranslations(QCoreApplication& app) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // The descriptions of file types in the file dialogs follow the default locale.
    QLocale::setDefault(japanese);
    auto* translator = new QTranslator(&app);
    if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    if (!QCoreApplication::installTranslator(translator))
        return false;
    // Ours is asked first, being installed last; it holds only what Qt's lacks.
    auto* own = new QTranslator(&app);
    if (own->load(QStringLiteral(":/translations/tovrenkw_ja.qm")))
        QCoreApplication::installTranslator(own);
    else
        delete own;
    return true;
}
