#pragma once
// TNkPrinter: the printer the page is printed on, over Qt's printing. The printers are
// those Qt lists (CUPS) and one PDF-file printer that is always present, as a
// print-to-PDF printer is on Windows; it is the default when no other exists.
//
// The PDF printer prints at 600 dpi onto "Tovren.pdf" in the documents folder unless
// told otherwise: KW_PDF_PRINTER_DPI gives its resolution and KW_PDF_PRINTER_FILE its
// output file (tests set both). Its page has no margins. The file is written under a
// temporary name beside its own and takes that name only when the job ends and the file
// proves whole (synced, then renamed), so an aborted or failed job, a full disk
// included, leaves any earlier file as it was.
//
// Coordinates on the canvas are printer pixels from the top-left of the printable
// area, as on a Windows printer device context.
//
// Qt's printer (and with it Qt's CUPS support) is made when first needed: a printer object
// that starts on the PDF printer, as one does when no print server can be reached,
// answers the page's measurements from the page itself and asks nothing of CUPS until a
// job, a dialog or the list of printers needs it.

#include "platform/errors.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class QPaintDevice;
class QPrinter;
class QWidget;

class ENkPrinter : public Exception {
public:
    using Exception::Exception;
};

// Raised by every query when no printer is installed.
class ENkPrinterNoPrinter : public ENkPrinter {
public:
    ENkPrinterNoPrinter() : ENkPrinter(QStringLiteral("TNkPrinter.CheckNoPrinter: No Printer")) {}
};

// Raised when the paper number cannot be set on the printer.
class ENkPrinterNotSupported : public ENkPrinter {
public:
    ENkPrinterNotSupported() : ENkPrinter(QStringLiteral("TNkPrinter.SetPaperSizeNumber: PaperSize is not Supported")) {}
};

// The title every print job of the program carries.
inline const QString PrintJobTitle = QStringLiteral("Tovren - 印刷");

class TNkPrinter {
public:
    // Which printers the object offers: the normal set, or (for tests) only the PDF
    // printer, or none at all.
    enum class TPrinterSet { SystemAndPdf, PdfOnly, None };

    // The name the print dialog gives its PDF printer in the Japanese it speaks.
    static inline const QString PdfPrinterName = QStringLiteral("PDF ファイルに出力");
    static constexpr const char* PdfDpiVariable = "KW_PDF_PRINTER_DPI";
    static constexpr const char* PdfFileVariable = "KW_PDF_PRINTER_FILE";
    static constexpr int DefaultPdfDpi = 600;

    explicit TNkPrinter(TPrinterSet set = TPrinterSet::SystemAndPdf);
    ~TNkPrinter();
    TNkPrinter(const TNkPrinter&) = delete;
    TNkPrinter& operator=(const TNkPrinter&) = delete;

    // The printers offered: the system's, then the PDF printer.
    QStringList Printers() const;
    QString PrinterName() const;
    // Selects a printer of the list; false (and nothing changed) for another name or
    // while a job runs.
    bool SetPrinterName(const QString& name);
    bool IsPdfPrinter() const;
    // The PDF printer's output file (KW_PDF_PRINTER_FILE wins over this).
    QString PdfFileName() const;
    void SetPdfFileName(const QString& fileName);

    // The device the metrics come from (the device-context stand-in).
    QPaintDevice& Handle();
    // The job's painter; only between BeginDoc and EndDoc or Abort (ENkPrinter otherwise).
    QPainter& Canvas();
    bool Printing() const { return painter_ != nullptr; }

    // Sets the title, then starts the job. Throws ENkPrinter when it cannot start.
    void BeginDoc(const QString& title = PrintJobTitle);
    // Ends the job: the page is printed (for the PDF printer, the file takes its name).
    // Throws ENkPrinter when the output could not be completed.
    void EndDoc();
    // Abandons the job. The PDF printer's file is discarded; a system printer whose
    // driver cannot cancel a started job prints what was drawn.
    void Abort();

    // A Windows paper number (DMPAPER_*, 9 = A4) for the next ApplySettings.
    // ENkPrinterNotSupported for numbers with no paper size known here.
    void SetPaperSizeNumber(int number);
    // Applies the settings changed since the last call to the selected printer.
    void ApplySettings();

    // LOGPIXELSX, LOGPIXELSY.
    int XDpi();
    int YDpi();
    // HORZSIZE x 10 and VERTSIZE x 10: the printable area in 0.1 mm.
    QSize PrintableSize();
    // Scale x PHYSICALWIDTH x 254 / LOGPIXELSX / 100 (likewise the height): the paper
    // in 0.1 mm, integer arithmetic.
    QSize PaperSize();
    // PHYSICALOFFSETX, PHYSICALOFFSETY: the printable area's corner on the paper, pixels.
    QPoint PrintableOffset();
    // The driver's scale in percent; Qt's printers have none, so 100.
    int Scale();

    // The printer set-up dialog (QPrintDialog); true on OK, after which the queries
    // answer for the printer chosen there.
    bool ExecuteSetupDialog(QWidget* parent);

private:
    void checkNoPrinter() const;
    void selectPdf();
    void selectSystem(const QString& name);
    QString pdfTarget() const;
    int pdfDpi() const;
    void finishJob(bool keep);
    void renewPdfPrinter();
    // Qt's printer, made (on the selection so far) when first needed.
    QPrinter& printer();
    QPageLayout pdfPage() const;

    TPrinterSet set_;
    std::unique_ptr<QPrinter> printer_;
    // While printer_ is not made yet: the PDF printer is selected, on this paper.
    bool pdfSelected_ = false;
    QPageSize::PageSizeId pdfPaper_ = QPageSize::A4;
    std::unique_ptr<QPainter> painter_;
    QString pdfFileName_;
    QString tempFile_;   // the PDF job's file while it runs
    QString jobTarget_;  // the name it takes at the end
    bool pendingPaper_ = false;
    QPageSize::PageSizeId paperId_ = QPageSize::A4;
};

// The program's one printer object, made on first use once the application object
// exists and freed with it.
TNkPrinter& NkPrinter();
