#include "platform/nkprinter.h"
#include "platform/pdfcheck.h"
#include "qtapplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPrintDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <QPaintDevice>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Qt's printing needs an application object; one for the whole program.
[[maybe_unused]] const auto* const qtApplication = AddQtApplication<QApplication>("test_nkprinter");

// The PDF printer of these tests: a fixed resolution and a file in a folder of its own.
class PdfPrinterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file;
    void SetUp() override {
        file = dir.filePath("page.pdf");
        qputenv(TNkPrinter::PdfDpiVariable, "100");
        qputenv(TNkPrinter::PdfFileVariable, file.toUtf8());
    }
    void TearDown() override {
        qunsetenv(TNkPrinter::PdfDpiVariable);
        qunsetenv(TNkPrinter::PdfFileVariable);
    }

    // An earlier print under the job's name, and the check that nothing but it is there.
    void writeEarlier() {
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    void expectEarlierAlone() {
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"page.pdf"});
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    }

    QString run(const QString& program, const QStringList& arguments) {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) {
            ADD_FAILURE() << program.toStdString() << " is missing (poppler-utils)";
            return QString();
        }
        QProcess process;
        process.start(path, arguments);
        process.waitForFinished(-1);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }
};

} // namespace

TEST(NkPrinter, WithoutAPrinterEveryQueryRaisesNoPrinter) {
    TNkPrinter printer(TNkPrinter::TPrinterSet::None);
    EXPECT_TRUE(printer.Printers().isEmpty());
    const std::vector<std::pair<const char*, std::function<void()>>> queries = {
        {"Handle", [&] { printer.Handle(); }},
        {"Canvas", [&] { printer.Canvas(); }},
        {"BeginDoc", [&] { printer.BeginDoc(); }},
        {"EndDoc", [&] { printer.EndDoc(); }},
        {"SetPaperSizeNumber", [&] { printer.SetPaperSizeNumber(9); }},
        {"ApplySettings", [&] { printer.ApplySettings(); }},
        {"XDpi", [&] { printer.XDpi(); }},
        {"YDpi", [&] { printer.YDpi(); }},
        {"PrintableSize", [&] { printer.PrintableSize(); }},
        {"PaperSize", [&] { printer.PaperSize(); }},
        {"PrintableOffset", [&] { printer.PrintableOffset(); }},
        {"Scale", [&] { printer.Scale(); }},
        {"ExecuteSetupDialog", [&] { printer.ExecuteSetupDialog(nullptr); }},
    };
    for (const auto& [name, query] : queries) {
        try {
            query();
            ADD_FAILURE() << name << " did not raise";
        } catch (const ENkPrinterNoPrinter& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("TNkPrinter.CheckNoPrinter: No Printer")) << name;
        }
    }
}

TEST_F(PdfPrinterTest, ThePdfPrinterIsAlwaysThereAndMeasuresItsPage) {
    TNkPrinter system;
    EXPECT_EQ(system.Printers().last(), TNkPrinter::PdfPrinterName);

    TNkPrinter printer(TNkPrinter::TPrinterSet::PdfOnly);
    EXPECT_EQ(printer.PrinterName(), TNkPrinter::PdfPrinterName);
    EXPECT_TRUE(printer.IsPdfPrinter());
    EXPECT_EQ(printer.PdfFileName(), file);
    EXPECT_EQ(printer.XDpi(), 100);
    EXPECT_EQ(printer.YDpi(), 100);
    EXPECT_EQ(printer.Handle().logicalDpiX(), 100);
    EXPECT_EQ(printer.Scale(), 100);
    EXPECT_EQ(printer.PrintableOffset(), QPoint(0, 0));
    EXPECT_EQ(printer.PrintableSize(), QSize(2100, 2970));
    // Qt's A4 is 595 x 842 points, 826 x 1169 pixels at 100 dpi; 826 * 254 / 100 = 2098.04
    // and 1169 * 254 / 100 = 2969.26, truncated.
    EXPECT_EQ(printer.PaperSize(), QSize(2098, 2969));

    // A5 (Windows paper 11) once applied; a number with no known paper is refused.
    printer.SetPaperSizeNumber(11);
    EXPECT_EQ(printer.PrintableSize(), QSize(2100, 2970)); // not applied yet
    printer.ApplySettings();
    EXPECT_EQ(printer.PrintableSize(), QSize(1480, 2100));
    try {
        printer.SetPaperSizeNumber(9999);
        ADD_FAILURE() << "no error";
    } catch (const ENkPrinterNotSupported& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TNkPrinter.SetPaperSizeNumber: PaperSize is not Supported"));
    }
    EXPECT_THROW(printer.Canvas(), ENkPrinter); // no job running
}

// Whether this process has loaded CUPS (Qt's CUPS print support brings it in).
bool CupsLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = maps.readAll();
    return text.contains("libcups") || text.contains("cupsprintersupport");
}

// Until a job or a dialog needs Qt's printer, the PDF printer measures its own page,
// loading nothing of CUPS, and comes out as Qt's printer would.
TEST_F(PdfPrinterTest, ThePdfPageIsMeasuredAsQtsPrinterWouldWithoutLoadingCups) {
    struct Case {
        const char* dpi;
        int paper; // Windows paper number
    };
    const Case cases[] = {{"100", 9}, {"600", 9}, {"300", 11}, {"72", 1}, {"600", 8}, {"2400", 5}};
    struct Measures {
        int xDpi, yDpi;
        QSize printable, paper;
        QPoint offset;
        bool operator==(const Measures&) const = default;
    };
    const auto measure = [](TNkPrinter& printer, int paper) {
        printer.SetPaperSizeNumber(paper);
        printer.ApplySettings();
        return Measures{printer.XDpi(), printer.YDpi(), printer.PrintableSize(), printer.PaperSize(), printer.PrintableOffset()};
    };
    std::vector<Measures> unmade;
    for (const Case& c : cases) {
        qputenv(TNkPrinter::PdfDpiVariable, c.dpi);
        TNkPrinter printer(TNkPrinter::TPrinterSet::PdfOnly);
        unmade.push_back(measure(printer, c.paper));
    }
    EXPECT_FALSE(CupsLoaded());

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        qputenv(TNkPrinter::PdfDpiVariable, cases[i].dpi);
        TNkPrinter printer(TNkPrinter::TPrinterSet::PdfOnly);
        printer.Handle(); // Qt's printer made first
        EXPECT_EQ(measure(printer, cases[i].paper), unmade[i]) << cases[i].dpi << " dpi, paper " << cases[i].paper;
    }

    // Qt's printer, made late, takes the paper applied so far, not one still pending.
    qputenv(TNkPrinter::PdfDpiVariable, "100");
    TNkPrinter printer(TNkPrinter::TPrinterSet::PdfOnly);
    printer.SetPaperSizeNumber(11);
    printer.ApplySettings();
    printer.SetPaperSizeNumber(9);
    EXPECT_EQ(printer.Handle().widthMM(), 148);
    EXPECT_EQ(printer.PrintableSize(), QSize(1480, 2100));
    printer.ApplySettings();
    EXPECT_EQ(printer.PrintableSize(), QSize(2100, 2970));
}

TEST_F(PdfPrinterTest, AJobPrintsTheRectangleWhereItWasDrawn) {
    TNkPrinter printer(TNkPrinter::TPrinterSet::PdfOnly);
    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    EXPECT_THROW(printer.BeginDoc(), ENkPrinter);
    printer.Canvas().fillRect(QRect(100, 200, 300, 150), Qt::black);
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"page.pdf"});
    // As any file the user writes, not kept to the user alone as the temporary was.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    EXPECT_TRUE(run("pdfinfo", {file}).contains(QStringLiteral("Tovren - 印刷")));
    run("pdftoppm", {"-r", "100", "-png", "-singlefile", file, dir.filePath("page")});
    const QImage page(dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), 827, 1);
    EXPECT_NEAR(page.height(), 1169, 1);
    auto grey = [&](int x, int y) { return qGray(page.pixel(x, y)); };
    EXPECT_LT(grey(250, 275), 20);  // inside
    EXPECT_LT(grey(102, 202), 20);  // near the top-left corner
    EXPECT_LT(grey(397, 347), 20);  // near the bottom-right corner
    for (const QPoint& outside : {QPoint(97, 275), QPoint(250, 197), QPoint(403, 275), QPoint(250, 353), QPoint(20, 20)})
        EXPECT_GT(grey(outside.x(), outside.y()), 235) << outside.x() << "," << outside.y();
}

TEST_F(PdfPrinterTest, AnAbortedJobLeavesTheEarlierFileAlone) {
    writeEarlier();
    TNkPrinter printer(TNkPrinter::TPrinterSet::PdfOnly);
    printer.BeginDoc();
    printer.Canvas().fillRect(QRect(0, 0, 50, 50), Qt::black);
    printer.Abort();
    EXPECT_FALSE(printer.Printing());
    expectEarlierAlone();

    // The printer is usable again afterwards.
    printer.BeginDoc();
    printer.EndDoc();
    QFile printed(file);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().startsWith("%PDF"));
}

// An earlier print made read-only is kept, whether it was so when the job began or
// became so while it ran (even for root, whom the system lets write anything).
TEST_F(PdfPrinterTest, AReadOnlyEarlierFileIsKept) {
    writeEarlier();
    const QString cause = file + QStringLiteral(" を作成できません。\rアクセス権がありません。");
    for (const bool fromTheStart : {true, false}) {
        SCOPED_TRACE(fromTheStart);
        QFile::setPermissions(file, fromTheStart ? QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther
                                                 : QFile::ReadOwner | QFile::WriteOwner);
        TNkPrinter printer(TNkPrinter::TPrinterSet::PdfOnly);
        try {
            printer.BeginDoc();
            EXPECT_FALSE(fromTheStart) << "begun over a read-only file";
            printer.Canvas().fillRect(QRect(0, 0, 50, 50), Qt::black);
            QFile::setPermissions(file, QFile::ReadOwner);
            printer.EndDoc();
            ADD_FAILURE() << "a read-only file replaced";
        } catch (const ENkPrinter& e) {
            EXPECT_EQ(e.Message(), cause);
        }
        EXPECT_FALSE(printer.Printing());
        expectEarlierAlone();
    }
}

namespace {

// Writes beyond limit bytes into any file fail (EFBIG) while it lives, as on a full disk.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limit) {
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lower = old_;
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

QImage Noise(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    std::uint32_t x = 2463534242u;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            image.setPixel(i, y, x);
        }
    return image;
}

} // namespace

// Qt's PDF writer says nothing when its writes fail: a file cut short must not replace
// the earlier one, and the job must say so.
TEST_F(PdfPrinterTest, AJobNotWrittenWholeLeavesTheEarlierFile) {
    writeEarlier();
    TNkPrinter printer(TNkPrinter::TPrinterSet::PdfOnly);
    printer.BeginDoc();
    {
        TFileSizeLimit limit(64 << 10);
        printer.Canvas().setRenderHint(QPainter::LosslessImageRendering, true);
        printer.Canvas().drawImage(QPoint(0, 0), Noise(400, 400));
        try {
            printer.EndDoc();
            ADD_FAILURE() << "EndDoc did not fail";
        } catch (const ENkPrinter& e) {
            EXPECT_TRUE(e.Message().contains(file)) << e.Message().toStdString();
        }
    }
    EXPECT_FALSE(printer.Printing());
    expectEarlierAlone();

    printer.BeginDoc();
    printer.Canvas().drawImage(QPoint(0, 0), Noise(400, 400));
    printer.EndDoc();
    EXPECT_TRUE(PdfFileWhole(file));
}

// A PDF as Qt writes it, and the same bytes with writes lost at the end or in the middle.
TEST(PdfCheck, OnlyAFileWithEveryWriteInPlaceIsWhole) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawImage(QPoint(0, 0), Noise(200, 200));
        writer.newPage();
        painter.drawText(QPoint(100, 100), QStringLiteral("two"));
    }
    const QByteArray pdf = buffer.data();
    ASSERT_TRUE(PdfBytesWhole(pdf));
    const qsizetype n = pdf.size();
    const struct {
        const char* what;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"without its last line break", pdf.chopped(1), true},
        {"cut in its %%EOF", pdf.chopped(3), false},
        {"cut in the cross-reference table", pdf.first(pdf.lastIndexOf("\nxref") + 30), false},
        {"cut at half", pdf.first(n / 2), false},
        {"a block lost in the middle", pdf.first(n / 3) + pdf.sliced(n / 3 + 4096), false},
        {"a block lost in the middle, its end intact", pdf.first(200) + pdf.sliced(216), false},
        {"empty", QByteArray(), false},
        {"no PDF", QByteArray("%%EOF\n"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PdfBytesWhole(c.bytes), c.whole) << c.what;
}

TEST_F(PdfPrinterTest, TheSetUpDialogKeepsThePdfPageWithoutMargins) {
    TNkPrinter printer(TNkPrinter::TPrinterSet::PdfOnly);
    printer.SetPaperSizeNumber(11); // A5
    printer.ApplySettings();
    // The dialog leaves the page as a system printer's (margins, canvas at the printable
    // area), as when the user went through another printer; then OK.
    QTimer::singleShot(0, [&printer] {
        if (auto* device = dynamic_cast<QPrinter*>(&printer.Handle())) {
            device->setFullPage(false);
            device->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        }
        if (QWidget* dialog = QApplication::activeModalWidget())
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    ASSERT_TRUE(printer.ExecuteSetupDialog(nullptr));
    EXPECT_TRUE(printer.IsPdfPrinter());
    EXPECT_EQ(printer.XDpi(), 100);
    EXPECT_EQ(printer.PrintableOffset(), QPoint(0, 0));
    EXPECT_EQ(printer.PrintableSize(), QSize(1480, 2100));
    EXPECT_EQ(printer.PdfFileName(), file);
}

namespace {

// Drives the print dialog and the page set-up it opens as a user does: each step gets the
// dialog that is up (the print dialog, or its properties over it) and acts on it; a click
// that opens a dialog of its own is queued, so that the next step gets it.
class PrintDialogSteps {
public:
    using TStep = std::function<void(QWidget*)>;
    explicit PrintDialogSteps(std::vector<TStep> steps) : steps_(std::move(steps)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal == last_ || next_ >= steps_.size())
                return;
            last_ = modal;
            steps_[next_++](modal);
        });
        timer_.start();
    }
    bool AllDone() const { return next_ == steps_.size(); }

    // The page set-up's paper box, and its width and height boxes.
    static QComboBox* Papers(QWidget* setup) { return setup->findChild<QComboBox*>("pageSizeCombo"); }
    static double Width(QWidget* setup) { return setup->findChild<QDoubleSpinBox*>("pageWidth")->value(); }
    static double Height(QWidget* setup) { return setup->findChild<QDoubleSpinBox*>("pageHeight")->value(); }
    static void OpenProperties(QWidget* dialog) {
        QMetaObject::invokeMethod(dialog->findChild<QAbstractButton*>("properties"), "click", Qt::QueuedConnection);
    }
    static void Accept(QWidget* dialog) { QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection); }
    static void Reject(QWidget* dialog) { QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection); }

private:
    std::vector<TStep> steps_;
    std::size_t next_ = 0;
    QWidget* last_ = nullptr;
    QTimer timer_;
};

} // namespace

// A custom paper chosen in the printer's set-up stays the printer's paper: OK again
// without touching it keeps it, and the set-up opened again shows it.
TEST_F(PdfPrinterTest, TheSetUpDialogKeepsACustomPaper) {
    TNkPrinter printer(TNkPrinter::TPrinterSet::PdfOnly);
    // The paper in whole millimetres (the printer's measures come through its pixels).
    const auto paper = [&printer] {
        const QRectF mm = dynamic_cast<QPrinter&>(printer.Handle()).pageLayout().fullRect(QPageLayout::Millimeter);
        return QSize(qRound(mm.width()), qRound(mm.height()));
    };
    using S = PrintDialogSteps;
    {
        S steps({S::OpenProperties,
                 [](QWidget* setup) {
                     QComboBox* papers = S::Papers(setup);
                     for (int i = 0; i < papers->count(); ++i)
                         if (!papers->itemData(i).isValid())  // the custom entry
                             papers->setCurrentIndex(i);
                     setup->findChild<QDoubleSpinBox*>("pageWidth")->setValue(250);
                     setup->findChild<QDoubleSpinBox*>("pageHeight")->setValue(150);
                     S::Accept(setup);
                 },
                 S::Accept});
        ASSERT_TRUE(printer.ExecuteSetupDialog(nullptr));
        ASSERT_TRUE(steps.AllDone());
    }
    EXPECT_EQ(paper(), QSize(250, 150));

    {
        S steps({S::Accept});
        ASSERT_TRUE(printer.ExecuteSetupDialog(nullptr));
    }
    EXPECT_EQ(paper(), QSize(250, 150)) << "OK without a change";

    QString shown;
    {
        S steps({S::OpenProperties,
                 [&shown](QWidget* setup) {
                     shown = QStringLiteral("%1 %2 x %3").arg(S::Papers(setup)->currentData().isValid() ? "listed" : "custom")
                                 .arg(S::Width(setup)).arg(S::Height(setup));
                     S::Reject(setup);
                 },
                 S::Accept});
        ASSERT_TRUE(printer.ExecuteSetupDialog(nullptr));
        ASSERT_TRUE(steps.AllDone());
    }
    EXPECT_EQ(shown, "custom 250 x 150");
    EXPECT_EQ(paper(), QSize(250, 150)) << "the set-up shown and cancelled";

    // A standard paper chosen there afterwards is taken as it always was.
    {
        S steps({S::OpenProperties,
                 [](QWidget* setup) {
                     QComboBox* papers = S::Papers(setup);
                     papers->setCurrentIndex(papers->findData(QVariant::fromValue(QPageSize(QPageSize::A5))));
                     S::Accept(setup);
                 },
                 S::Accept});
        ASSERT_TRUE(printer.ExecuteSetupDialog(nullptr));
        ASSERT_TRUE(steps.AllDone());
    }
    EXPECT_EQ(paper(), QSize(148, 210));
}

// The print dialog, in the Japanese the program speaks, lists the PDF printer under the
// name the program gives it.
TEST_F(PdfPrinterTest, ThePrintDialogListsThePdfPrinterByItsName) {
    QTranslator japanese;
    ASSERT_TRUE(japanese.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&japanese);
    TNkPrinter printer(TNkPrinter::TPrinterSet::PdfOnly);
    QStringList listed;
    PrintDialogSteps steps({[&listed](QWidget* dialog) {
        if (auto* printers = dialog->findChild<QComboBox*>("printers"))
            for (int i = 0; i < printers->count(); ++i)
                listed << printers->itemText(i);
        PrintDialogSteps::Reject(dialog);
    }});
    EXPECT_FALSE(printer.ExecuteSetupDialog(nullptr));
    EXPECT_TRUE(listed.contains(TNkPrinter::PdfPrinterName)) << listed.join('|').toStdString();
}

namespace {

// Without a setting the PDF goes to the documents folder, or to the home folder when
// that folder does not exist (the print dialog would call its file not writable).
TEST(NkPrinterPdfFile, FallsBackToTheHomeFolderWithoutADocumentsFolder) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv(TNkPrinter::PdfFileVariable);
    TNkPrinter printer(TNkPrinter::TPrinterSet::PdfOnly);
    EXPECT_EQ(printer.PdfFileName(), QDir(home.path()).filePath("Tovren.pdf"));
    ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
    EXPECT_EQ(printer.PdfFileName(), QDir(home.path()).filePath("Documents/Tovren.pdf"));
    qputenv("HOME", oldHome);
}

} // namespace
