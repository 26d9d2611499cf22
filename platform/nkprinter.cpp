#include "platform/nkprinter.h"

#include "platform/filereplace.h"
#include "platform/pdfcheck.h"
#include "platform/systemerror.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QCoreApplication>
#include <QtGlobal>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Whether the file system that holds fileName is full, or as good as full: a writer that
// failed there most likely failed for want of space.
bool NoSpaceLeftBeside(const QString& fileName) {
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(fileName).constData(), &fs) != 0)
        return false;
    return std::uint64_t(fs.f_bavail) * fs.f_frsize < (std::uint64_t(64) << 10);
}

// Whether something listens on the given loopback address and port; a refusal comes back
// at once, a silent port is given a tenth of a second.
bool LoopbackListens(int family, const void* address, std::uint16_t port) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in v4 {};
    sockaddr_in6 v6 {};
    const sockaddr* target = nullptr;
    socklen_t length = 0;
    if (family == AF_INET) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        std::memcpy(&v4.sin_addr, address, sizeof v4.sin_addr);
        target = reinterpret_cast<const sockaddr*>(&v4);
        length = sizeof v4;
    } else {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        std::memcpy(&v6.sin6_addr, address, sizeof v6.sin6_addr);
        target = reinterpret_cast<const sockaddr*>(&v6);
        length = sizeof v6;
    }
    bool listens = ::connect(fd, target, length) == 0;
    if (!listens && errno == EINPROGRESS) {
        pollfd p {fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        listens = ::poll(&p, 1, 100) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
    return listens;
}

// Whether a CUPS scheduler may answer: one the environment or a client.conf names, the
// local scheduler's socket, or one on the local IPP port (where CUPS looks when told
// nothing). Without one there is no queue, and asking Qt's CUPS support would only load
// it to find none.
bool PrintServerReachable() {
    if (!qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        return true;
    const QString serverRoot = qEnvironmentVariable("CUPS_SERVERROOT", QStringLiteral("/etc/cups"));
    for (const QString& path : {QDir::homePath() + QStringLiteral("/.cups/client.conf"), serverRoot + QStringLiteral("/client.conf"),
                                QStringLiteral("/run/cups/cups.sock"), QStringLiteral("/var/run/cups/cups.sock")})
        if (QFileInfo::exists(path))
            return true;
    const in_addr v4 {htonl(INADDR_LOOPBACK)};
    return LoopbackListens(AF_INET, &v4, 631) || LoopbackListens(AF_INET6, &in6addr_loopback, 631);
}

// Qt's page set-up (the print dialog's properties) lists a custom paper under no size of
// its own: made for a printer whose paper is custom, it finds no entry for it and falls
// back to its first paper, which OK then applies (US Letter for the PDF printer). The
// keeper shows the printer's custom paper in the set-up when the user first opens it,
// and tells whether the user saw it at all.
class TCustomPaperKeeper : public QObject {
public:
    TCustomPaperKeeper(QDialog& dialog, const QPageLayout& page) : page_(page) {
        if (page_.pageSize().id() == QPageSize::Custom)
            dialog.installEventFilter(this);
    }
    // Whether the page set-up was shown: what OK applies is then the user's choice.
    bool SetupShown() const { return shown_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
                child->installEventFilter(this);
        } else if (event->type() == QEvent::Show && !shown_ && watched->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"))) {
            shown_ = true;
            showCustomPaper(*watched);
        }
        return false;
    }

private:
    void showCustomPaper(QObject& setup) const {
        auto* sizes = setup.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
        auto* units = setup.findChild<QComboBox*>(QStringLiteral("unitCombo"));
        auto* width = setup.findChild<QDoubleSpinBox*>(QStringLiteral("pageWidth"));
        auto* height = setup.findChild<QDoubleSpinBox*>(QStringLiteral("pageHeight"));
        if (!sizes || !units || !width || !height)
            return;
        // The custom entry is the one that carries no paper.
        int custom = -1;
        for (int i = 0; i < sizes->count(); ++i)
            if (!sizes->itemData(i).isValid())
                custom = i;
        if (custom < 0 || sizes->currentIndex() == custom)
            return;
        const QVariant unit = units->currentData();
        if (!unit.canConvert<QPageLayout::Unit>())
            return;
        const QRectF paper = page_.fullRect(unit.value<QPageLayout::Unit>());
        sizes->setCurrentIndex(custom);
        width->setValue(paper.width());
        height->setValue(paper.height());
    }

    QPageLayout page_;
    bool shown_ = false;
};

QStringList systemPrinters() {
    QStringList names = QPrinterInfo::availablePrinterNames();
    names.removeAll(TNkPrinter::PdfPrinterName);
    return names;
}

} // namespace

TNkPrinter::TNkPrinter(TPrinterSet set) : set_(set) {
    // With no print server to ask, the page is the PDF printer's and Qt's printer waits
    // until something needs it.
    if (set_ == TPrinterSet::SystemAndPdf && PrintServerReachable())
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Qt's printer starts on the system's default queue, else its first one: the
    // printer chosen here. The queues are listed no further until someone asks for
    // the list (the print dialogs); each listing is a round trip to the print server.
    if (printer_ && printer_->outputFormat() == QPrinter::NativeFormat) {
        if (printer_->printerName() != PdfPrinterName) {
            selectSystem(printer_->printerName());
            return;
        }
        // A queue that bears our PDF printer's name is never offered; another is.
        const QStringList system = systemPrinters();
        if (!system.isEmpty()) {
            selectSystem(system.first());
            return;
        }
    }
    if (set_ != TPrinterSet::None)
        selectPdf();
}

TNkPrinter::~TNkPrinter() {
    if (Printing())
        Abort();
}

QStringList TNkPrinter::Printers() const {
    QStringList names;
    if (set_ == TPrinterSet::SystemAndPdf)
        names = systemPrinters();
    if (set_ != TPrinterSet::None)
        names << PdfPrinterName;
    return names;
}

QString TNkPrinter::PrinterName() const {
    if (set_ == TPrinterSet::None)
        return QString();
    return IsPdfPrinter() ? PdfPrinterName : printer_->printerName();
}

bool TNkPrinter::IsPdfPrinter() const {
    if (!printer_)
        return pdfSelected_;
    return printer_->outputFormat() == QPrinter::PdfFormat;
}

QPrinter& TNkPrinter::printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (pdfSelected_) {
            const QPageSize::PageSizeId pending = paperId_;
            paperId_ = pdfPaper_;
            selectPdf();
            paperId_ = pending;
        }
    }
    return *printer_;
}

// The PDF printer's page: its paper, no margins, all of it the canvas.
QPageLayout TNkPrinter::pdfPage() const {
    QPageLayout page(QPageSize(pdfPaper_), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    page.setMode(QPageLayout::FullPageMode);
    return page;
}

bool TNkPrinter::SetPrinterName(const QString& name) {
    if (Printing() || !Printers().contains(name))
        return false;
    if (name == PdfPrinterName)
        selectPdf();
    else
        selectSystem(name);
    return true;
}

void TNkPrinter::selectPdf() {
    if (!printer_) {
        pdfSelected_ = true;
        pdfPaper_ = paperId_;
        return;
    }
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setResolution(pdfDpi());
    printer_->setPageSize(QPageSize(paperId_));
    printer_->setFullPage(true);
    printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void TNkPrinter::selectSystem(const QString& name) {
    printer();
    printer_->setOutputFormat(QPrinter::NativeFormat);
    printer_->setOutputFileName(QString());
    printer_->setPrinterName(name);
    // The canvas starts at the printable area, as a Windows printer's does.
    printer_->setFullPage(false);
}

int TNkPrinter::pdfDpi() const {
    bool ok = false;
    const int dpi = qEnvironmentVariableIntValue(PdfDpiVariable, &ok);
    return ok && dpi >= 36 && dpi <= 2400 ? dpi : DefaultPdfDpi;
}

QString TNkPrinter::PdfFileName() const { return pdfTarget(); }

void TNkPrinter::SetPdfFileName(const QString& fileName) { pdfFileName_ = fileName; }

QString TNkPrinter::pdfTarget() const {
    const QString fromEnvironment = qEnvironmentVariable(PdfFileVariable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (!pdfFileName_.isEmpty())
        return pdfFileName_;
    // A fresh account may have no Documents folder; the file then goes to the home folder
    // rather than to a folder the print dialog calls not writable.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Tovren.pdf"));
}

void TNkPrinter::checkNoPrinter() const {
    if (set_ == TPrinterSet::None)
        throw ENkPrinterNoPrinter();
}

QPaintDevice& TNkPrinter::Handle() {
    checkNoPrinter();
    return printer();
}

QPainter& TNkPrinter::Canvas() {
    checkNoPrinter();
    if (!painter_)
        throw ENkPrinter(QStringLiteral("印刷中ではありません。"));
    return *painter_;
}

void TNkPrinter::BeginDoc(const QString& title) {
    checkNoPrinter();
    if (Printing())
        throw ENkPrinter(QStringLiteral("すでに印刷中です。"));
    printer();
    printer_->setDocName(title);
    printer_->setCreator(QStringLiteral("Tovren Layzel"));
    if (IsPdfPrinter()) {
        // Written under a name of its own beside the target; renamed when the job ends.
        jobTarget_ = pdfTarget();
        // A name that holds no regular file is refused before the page is drawn; the
        // file is checked again when it takes the name.
        if (const QString refusal = ReplacementRefusal(jobTarget_); !refusal.isEmpty())
            throw ENkPrinter(QStringLiteral("%1 を作成できません。\r%2").arg(jobTarget_, refusal));
        QTemporaryFile temp(jobTarget_ + QStringLiteral(".XXXXXX"));
        temp.setAutoRemove(false);
        if (!temp.open()) {
            const int error = errno;
            throw ENkPrinter(QStringLiteral("%1 を作成できません。\r%2").arg(jobTarget_, SystemErrorText(error)));
        }
        tempFile_ = temp.fileName();
        temp.close();
        printer_->setOutputFileName(tempFile_);
    }
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(printer_.get())) {
        finishJob(false);
        throw ENkPrinter(QStringLiteral("印刷を開始できません。"));
    }
    painter_ = std::move(painter);
}

void TNkPrinter::EndDoc() {
    checkNoPrinter();
    if (!painter_)
        throw ENkPrinter(QStringLiteral("印刷中ではありません。"));
    const bool ended = painter_->end();
    painter_.reset();
    const bool error = !ended || printer_->printerState() == QPrinter::Error;
    finishJob(!error);
    if (error)
        throw ENkPrinter(QStringLiteral("印刷ジョブが失敗しました。"));
}

void TNkPrinter::Abort() {
    if (!painter_)
        return;
    printer_->abort();
    painter_->end();
    painter_.reset();
    finishJob(false);
}

void TNkPrinter::finishJob(bool keep) {
    if (tempFile_.isEmpty())
        return;
    const QString temp = tempFile_;
    tempFile_.clear();
    // The printer goes back to its own name, so the next job picks its target afresh.
    printer_->setOutputFileName(jobTarget_);
    if (!keep) {
        QFile::remove(temp);
        return;
    }
    // Qt's PDF writer says nothing of writes that failed: the file itself tells.
    if (!PdfFileWhole(temp)) {
        const QString cause = NoSpaceLeftBeside(temp) ? SystemErrorText(ENOSPC) : QStringLiteral("ファイルが最後まで書かれていません。");
        QFile::remove(temp);
        renewPdfPrinter();
        throw ENkPrinter(QStringLiteral("%1 に書き込めません。\r%2").arg(jobTarget_, cause));
    }
    // The temporary file was the user's alone; the document takes the permissions of the
    // file it replaces, or those of any new file the user writes.
    QString cause;
    if (!CommitFileBeside(temp, jobTarget_, cause))
        throw ENkPrinter(QStringLiteral("%1 を作成できません。\r%2").arg(jobTarget_, cause));
}

// Once one of its writes failed, Qt's PDF writer writes nothing more for that QPrinter,
// in any later job: the job after a full disk gets a printer of its own, set up the same.
void TNkPrinter::renewPdfPrinter() {
    auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
    fresh->setOutputFormat(QPrinter::PdfFormat);
    fresh->setResolution(printer_->resolution());
    fresh->setFullPage(printer_->fullPage());
    fresh->setPageLayout(printer_->pageLayout());
    fresh->setOutputFileName(printer_->outputFileName());
    fresh->setColorMode(printer_->colorMode());
    fresh->setCopyCount(printer_->copyCount());
    printer_ = std::move(fresh);
}

void TNkPrinter::SetPaperSizeNumber(int number) {
    checkNoPrinter();
    const QPageSize::PageSizeId id = QPageSize::id(number);
    if (number <= 0 || id == QPageSize::Custom)
        throw ENkPrinterNotSupported();
    const QPageSize::PageSizeId current = printer_ ? printer_->pageLayout().pageSize().id() : pdfPaper_;
    if (id != paperId_ || current != id) {
        paperId_ = id;
        pendingPaper_ = true;
    }
}

void TNkPrinter::ApplySettings() {
    checkNoPrinter();
    if (!pendingPaper_ || Printing())
        return;
    pendingPaper_ = false;
    if (!printer_) {
        pdfPaper_ = paperId_;
        return;
    }
    printer_->setPageSize(QPageSize(paperId_));
    if (IsPdfPrinter())
        printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

int TNkPrinter::XDpi() {
    checkNoPrinter();
    return printer_ ? printer_->logicalDpiX() : pdfDpi();
}

int TNkPrinter::YDpi() {
    checkNoPrinter();
    return printer_ ? printer_->logicalDpiY() : pdfDpi();
}

QSize TNkPrinter::PrintableSize() {
    checkNoPrinter();
    if (!printer_) {
        const QRectF canvas = pdfPage().paintRect(QPageLayout::Millimeter);
        return QSize(qRound(canvas.width()) * 10, qRound(canvas.height()) * 10);
    }
    return QSize(printer_->widthMM() * 10, printer_->heightMM() * 10);
}

QSize TNkPrinter::PaperSize() {
    checkNoPrinter();
    const QRect paper = printer_ ? printer_->paperRect(QPrinter::DevicePixel).toRect() : pdfPage().fullRectPixels(pdfDpi());
    const std::int64_t scale = Scale();
    const std::int64_t xDpi = std::max(1, XDpi());
    const std::int64_t yDpi = std::max(1, YDpi());
    return QSize(int(scale * paper.width() * 254 / xDpi / 100), int(scale * paper.height() * 254 / yDpi / 100));
}

QPoint TNkPrinter::PrintableOffset() {
    checkNoPrinter();
    if (!printer_)
        return QPoint(0, 0); // the PDF page has no margins
    const QRectF page = printer_->pageRect(QPrinter::DevicePixel);
    const QRectF paper = printer_->paperRect(QPrinter::DevicePixel);
    return QPoint(qRound(page.left() - paper.left()), qRound(page.top() - paper.top()));
}

int TNkPrinter::Scale() {
    checkNoPrinter();
    return 100;
}

bool TNkPrinter::ExecuteSetupDialog(QWidget* parent) {
    checkNoPrinter();
    if (Printing())
        return false;
    printer();
    if (IsPdfPrinter())
        printer_->setOutputFileName(pdfTarget());
    const QPageLayout before = printer_->pageLayout();
    const QString printerBefore = PrinterName();
    QPrintDialog dialog(printer_.get(), parent);
    TCustomPaperKeeper keeper(dialog, before);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The printer keeps its custom paper unless the user went to its set-up.
    if (before.pageSize().id() == QPageSize::Custom && !keeper.SetupShown() && PrinterName() == printerBefore)
        printer_->setPageSize(before.pageSize());
    paperId_ = printer_->pageLayout().pageSize().id();
    // The dialog may have switched between a system printer and the file printer; each
    // keeps its own page: the PDF page has no margins, a system printer's canvas starts
    // at its printable area.
    if (IsPdfPrinter()) {
        // The dialog's own "print to file" is our PDF printer with the file chosen there.
        if (!printer_->outputFileName().isEmpty())
            pdfFileName_ = printer_->outputFileName();
        printer_->setResolution(pdfDpi());
        printer_->setFullPage(true);
        printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    } else {
        printer_->setFullPage(false);
    }
    return true;
}

namespace {
TNkPrinter* programPrinter = nullptr;
}

TNkPrinter& NkPrinter() {
    // Released with the application object, while Qt's printing support still exists.
    if (!programPrinter) {
        programPrinter = new TNkPrinter;
        qAddPostRoutine([] {
            delete programPrinter;
            programPrinter = nullptr;
        });
    }
    return *programPrinter;
}
