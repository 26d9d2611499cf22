// Printing the page through a real CUPS queue: the queue "TovrenTestPdf" of the tests' own
// cupsd (scripts/cups-queue, started by scripts/test), which writes each job as a PDF
// through printer-driver-cups-pdf into the "pdf" folder beside the server's socket. The
// test waits for its job to end on that server, so that it reads the PDF only once the
// backend has written it, and fails at once, with the server's reason, when the job stops
// or aborts. Without that server the test says why and is skipped.

#include "app/fontsubstitutes.h"
#include "app/form1.h"
#include "platform/bmpcodec.h"
#include "platform/nkprinter.h"
#include "settings/modeflags.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace {

const QString kQueue = QStringLiteral("TovrenTestPdf");

QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The ids of the queue's jobs in the given state ("all" or "completed": completed,
// cancelled or aborted), as the tests' server (CUPS_SERVER) lists them.
std::set<int> queueJobs(const QString& which) {
    std::set<int> ids;
    const QRegularExpression line(QStringLiteral("^%1-(\\d+)\\s").arg(kQueue), QRegularExpression::MultilineOption);
    for (auto m = line.globalMatch(run("lpstat", {"-W", which, "-o", kQueue})); m.hasNext();)
        ids.insert(m.next().captured(1).toInt());
    return ids;
}

// The job's failures in the server's log.
QString jobFailures(int id, const QString& log) {
    QStringList failures;
    const QRegularExpression failure(QStringLiteral("unable|denied|error|fail"), QRegularExpression::CaseInsensitiveOption);
    QFile file(log);
    if (file.open(QIODevice::ReadOnly))
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
            if (line.contains(QStringLiteral("[Job %1]").arg(id)) && failure.match(line).hasMatch())
                failures << line;
    return failures.join('\n');
}

// What the server says of a job it could not print: empty while the job goes well. A job
// in trouble carries an alert ("job-completed-with-errors", "job-stopped"...), or the queue
// was stopped under it; the reason is the job's status, the queue's message and the job's
// failures in the server's log.
QString jobTrouble(int id, const QString& log) {
    QString status, alerts;
    bool inJob = false;
    for (const QString& line : run("lpstat", {"-l", "-W", "all", "-o", kQueue}).split('\n')) {
        if (!line.startsWith(QLatin1Char(' ')) && !line.startsWith(QLatin1Char('\t')))
            inJob = line.startsWith(QStringLiteral("%1-%2 ").arg(kQueue).arg(id));
        else if (inJob && line.trimmed().startsWith(QStringLiteral("Status:")))
            status = line.trimmed();
        else if (inJob && line.trimmed().startsWith(QStringLiteral("Alerts:")))
            alerts = line.trimmed();
    }
    const QString queue = run("lpstat", {"-p", kQueue});
    const bool troubled = alerts.contains(QStringLiteral("error")) || alerts.contains(QStringLiteral("stopped")) ||
                          alerts.contains(QStringLiteral("abort")) || alerts.contains(QStringLiteral("cancel")) ||
                          queue.contains(QStringLiteral("disabled"));
    if (!troubled)
        return QString();
    return QStringList{status, alerts, queue.trimmed(), jobFailures(id, log)}.join('\n');
}

class PrintCupsTest : public WindowTest {
protected:
    // The application is made in SetUp, once CUPS_SERVER names the tests' server.
    static void SetUpTestSuite() {}

    // The test's own files lie in the build folder; the program reads them, not the server.
    QTemporaryDir pictures{QDir::currentPath() + QStringLiteral("/print_cups-XXXXXX")};
    QString server;

    void SetUp() override {
        server = qEnvironmentVariable("KW_TEST_CUPS_SERVER");
        if (server.isEmpty())
            GTEST_SKIP() << "No CUPS queue to print to: scripts/test starts a cupsd of its own with the queue "
                         << kQueue.toStdString() << " (printer-driver-cups-pdf) and names its socket in "
                         << "KW_TEST_CUPS_SERVER, which is not set here.";
        if (!QFileInfo(server).exists())
            GTEST_SKIP() << "cupsd is not running: no socket at " << server.toStdString();
        // Before anything asks CUPS: the tests' server, not the machine's.
        qputenv("CUPS_SERVER", QFile::encodeName(server));
        EnsureApplication<QApplication>();
        InstallJapaneseFontSubstitutes();
        if (!QPrinterInfo::availablePrinterNames().contains(kQueue))
            GTEST_SKIP() << "cupsd at " << server.toStdString() << " does not list the queue " << kQueue.toStdString();
        WindowTest::SetUp();
    }
};

TEST_F(PrintCupsTest, ThePageGoesThroughTheQueue) {
    QImage picture(200, 120, QImage::Format_BGR888);
    picture.fill(QColor(20, 120, 200));
    ASSERT_TRUE(WriteBmp24File(pictures.filePath("a.bmp"), picture));
    TForm1 form({pictures.filePath("a.bmp")});
    TLayer& text = form.Document().Layers[1];
    text.Existence = 1;
    text.LayerType = lkText;
    text.ImgPosition = 1;
    text.ImgX = 100;
    text.ImgY = 400;
    text.ImgW = 500;
    text.ImgH = 60;
    text.Text.TextLines = {QStringLiteral("Tovren CUPS")};
    text.Text.Font = {QStringLiteral("ＭＳ Ｐゴシック"), 0, -24, 0};
    ASSERT_TRUE(NkPrinter().SetPrinterName(kQueue));
    form.PrinterSetupOverride = [] { return true; };

    QStringList messages;
    QTimer answerer;
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages << box->text();
            box->accept();
        } else if (modal != nullptr && modal->inherits("TFormPt")) {
            modal->findChild<QAbstractButton*>("BitBtn1")->click();
        }
    });
    answerer.start();

    const std::set<int> before = queueJobs(QStringLiteral("all"));
    form.BitBtn1Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_FALSE(PrintRunning);

    // The job the program sent: the queue's one new job.
    std::optional<int> id;
    for (int n : queueJobs(QStringLiteral("all")))
        if (!before.contains(n))
            id = n;
    ASSERT_TRUE(id) << "the queue got no job";
    // The job is complete once the filters and cups-pdf have run and the PDF is written
    // whole; a busy machine only makes this take longer. The server logs each step of a
    // job as it records it ("[Job n] Job completed." last), so the job's state is asked
    // again whenever its log grows (or is made anew), until it has ended or the server
    // says it is in trouble.
    const QString serverFolder = QFileInfo(server).absolutePath();
    const QString logFolder = serverFolder + QStringLiteral("/log");
    const QString log = logFolder + QStringLiteral("/error_log");
    auto completed = [&] { return queueJobs(QStringLiteral("completed")).contains(*id); };
    QString trouble;
    QFileSystemWatcher watcher({logFolder});
    watcher.addPath(log);
    QEventLoop waiting;
    auto look = [&] {
        if (!watcher.files().contains(log))
            watcher.addPath(log);
        if (completed() || !(trouble = jobTrouble(*id, log)).isEmpty())
            waiting.quit();
    };
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, look);
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, look);
    look();
    if (!completed() && trouble.isEmpty())
        waiting.exec();
    ASSERT_TRUE(trouble.isEmpty() || completed()) << "job " << *id << " stopped:\n" << trouble.toStdString();
    const QString folder = serverFolder + QStringLiteral("/pdf");
    const QFileInfoList written = QDir(folder).entryInfoList({QStringLiteral("*-job_%1.pdf").arg(*id)}, QDir::Files);
    ASSERT_EQ(written.size(), 1) << "job " << *id << " ended without its PDF in " << folder.toStdString() << ":\n"
                                 << jobFailures(*id, log).toStdString();
    const QString job = written.front().absoluteFilePath();
    // The filters turn the face into a Type 3 font of their own, so the letters no longer
    // map back to "Tovren CUPS"; they are still two words of text, not a picture.
    const QString fonts = run("pdffonts", {job});
    EXPECT_FALSE(fonts.section('\n', 2).trimmed().isEmpty()) << "no font in " << job.toStdString();
    EXPECT_EQ(run("pdftotext", {job, "-"}).simplified().split(' ').size(), 2) << fonts.toStdString();
    EXPECT_TRUE(run("pdfimages", {"-list", job}).contains(" image "));
    QFile::remove(job);
}

} // namespace
