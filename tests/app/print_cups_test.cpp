// Printing the page through a real CUPS queue: the queue "TovrenTestPdf" of the tests' own
// cupsd (scripts/cups-queue, started by scripts/test), which writes each job as a PDF
// through printer-driver-cups-pdf. Without that server the test says why and is skipped.

#include "app/fontsubstitutes.h"
#include "app/form1.h"
#include "platform/bmpcodec.h"
#include "platform/nkprinter.h"
#include "settings/modeflags.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString kQueue = QStringLiteral("TovrenTestPdf");

QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Where cups-pdf writes the jobs of this user: the "Out" folder of its configuration
// (${HOME} being the user's home as the system knows it), and the folder of anonymous jobs.
QStringList cupsPdfFolders() {
    QString out = QStringLiteral("${HOME}/PDF"), anonymous = QStringLiteral("/var/spool/cups-pdf/ANONYMOUS");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly))
        for (const QByteArray& raw : conf.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QStringLiteral("Out ")))
                out = line.mid(4).trimmed();
            else if (line.startsWith(QStringLiteral("AnonDirName ")))
                anonymous = line.mid(12).trimmed();
        }
    const passwd* user = getpwuid(getuid());
    out.replace(QStringLiteral("${HOME}"), user ? QString::fromLocal8Bit(user->pw_dir) : QDir::homePath());
    return {out, anonymous};
}

QStringList pdfsIn(const QStringList& folders) {
    QStringList files;
    for (const QString& folder : folders)
        for (const QFileInfo& f : QDir(folder).entryInfoList({"*.pdf"}, QDir::Files))
            files << f.absoluteFilePath();
    return files;
}

class PrintCupsTest : public WindowTest {
protected:
    // The application is made in SetUp, once CUPS_SERVER names the tests' server.
    static void SetUpTestSuite() {}

    QTemporaryDir pictures;

    void SetUp() override {
        const QString server = qEnvironmentVariable("KW_TEST_CUPS_SERVER");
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

    const QStringList folders = cupsPdfFolders();
    const QStringList before = pdfsIn(folders);
    form.BitBtn1Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_FALSE(PrintRunning);

    // cups-pdf writes the job once the filters have run.
    QString job;
    QElapsedTimer waited;
    waited.start();
    while (job.isEmpty() && waited.elapsed() < 90000) {
        for (const QString& f : pdfsIn(folders))
            if (!before.contains(f) && QFileInfo(f).size() > 0)
                job = f;
        if (job.isEmpty())
            QThread::msleep(200);
    }
    ASSERT_FALSE(job.isEmpty()) << "no PDF from the queue in " << folders.join(", ").toStdString();
    QThread::msleep(500);  // the backend may still be writing it
    // The filters turn the face into a Type 3 font of their own, so the letters no longer
    // map back to "Tovren CUPS"; they are still two words of text, not a picture.
    const QString fonts = run("pdffonts", {job});
    EXPECT_FALSE(fonts.section('\n', 2).trimmed().isEmpty()) << "no font in " << job.toStdString();
    EXPECT_EQ(run("pdftotext", {job, "-"}).simplified().split(' ').size(), 2) << fonts.toStdString();
    EXPECT_TRUE(run("pdfimages", {"-list", job}).contains(" image "));
    QFile::remove(job);
}

} // namespace
