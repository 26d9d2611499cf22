#pragma once
// The application object. Like the class library's, it is the last line of defence of
// every event handler: an exception that leaves a handler is shown in the error box and
// the program goes on, so that no exception ends the program (and the user's page)
// through std::terminate.

#include <QApplication>
#include <QString>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// What the error box says for an exception that escaped a handler: our own exceptions'
// messages as they are, anything else after a line of its own.
QString UnhandledExceptionMessage(std::exception_ptr exception);

// Loads Qt's own Japanese translations (the standard dialogs, message-box buttons, the
// print dialog), so that they speak the program's language whatever the system's is,
// and after them the program's own catalogue of the texts Qt's lacks. False when Qt's
// are not installed; the program then goes on with Qt's English.
bool InstallJapaneseTranslations(QCoreApplication& app);
