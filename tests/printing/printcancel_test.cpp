// Printing's cancel reaches a metafile while it is drawn, not only the job after it.
#include "document/workfiles.h"
#include "platform/nkprinter.h"
#include "printing/printrunner.h"
#include "settings/appfolders.h"
#include "hostilepictures.h"
#include "qtapplication.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const auto* const qtApplication = AddQtApplication<QApplication>("test_print_cancel");

// Asked whether to cancel: cancels from the `cancelAt`-th question on (never when 0).
class TCountingUi final : public TPrintPageUi {
public:
    explicit TCountingUi(int cancelAt) : cancelAt_(cancelAt) {}
    void ShowCaption(const QString&) override {}
    bool CheckPrintAbort() override {
        ++Asked;
        requested_ = requested_ || (cancelAt_ > 0 && Asked >= cancelAt_);
        return requested_;
    }
    bool PrintAbortRequested() const override { return requested_; }
    void ShowError(const QString& message) override { Errors << message; }
    void JobEnding() override {}
    int Asked = 0;
    QStringList Errors;

private:
    int cancelAt_;
    bool requested_ = false;
};

// A metafile of `rectangles` rectangles over its frame.
QByteArray Rectangles(int rectangles) {
    std::vector<QByteArray> records = hostile::EmfSolidBrush(1, 0x0000FF);
    for (int i = 0; i < rectangles; ++i)
        records.push_back(hostile::EmfWords(43, {0, 0, 320, 320}));
    return hostile::EmfFile(hostile::TenCentimetreFrame(), records);
}

struct TPrinted {
    TPrintResult Result;
    int Asked;
    QStringList Errors;
};

// Prints a page holding the metafile as layer 1 at 300 dpi, the UI cancelling from its
// `cancelAt`-th question on.
TPrinted PrintMetafileLayer(const QByteArray& metafile, int cancelAt) {
    QTemporaryDir dir;
    AppFolders().WorkFolder = dir.path() + QLatin1Char('/');
    qputenv(TNkPrinter::PdfDpiVariable, "300");
    qputenv(TNkPrinter::PdfFileVariable,
            QFile::encodeName(dir.filePath(QStringLiteral("page.pdf"))));
    QFile file(TWorkFiles::Img(1, QStringLiteral(".emf")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(metafile);
    file.close();
    TDocument doc;
    TLayer& l = doc.Layers[1];
    l.Existence = 1;
    l.LayerType = lkImage;
    l.CgType = fkBitmap;
    l.MetaData = 1;
    l.ImgPosition = 1;
    l.ImgX = 100;
    l.ImgY = 100;
    l.ImgW = 500;
    l.ImgH = 500;
    TNkPrinter printer(TNkPrinter::TPrinterSet::PdfOnly);
    TBigBitmap work;
    TPrintPageInput in;
    in.Mode = pmAllLayers;
    in.Image1 = QRect(300, 400, 0, 0); // no working picture
    in.Plan = PlanPrintPage(doc, in.Mode, in.Image1, QSize(794, 1123));
    TCountingUi ui(cancelAt);
    const TPrintResult result = RunPrintPage(doc, printer, work, in, ui);
    return {result, ui.Asked, ui.Errors};
}

} // namespace

// A metafile of many records asks the job's cancel while it is drawn: the job asks more
// often than for a metafile of one record, and a cancel given at the metafile's first
// question stops the job there, with its message.
TEST(PrintCancel, AMetafileBeingPrintedAsksTheCancel) {
    const QByteArray many = Rectangles(20000), one = Rectangles(1);
    const TPrinted quick = PrintMetafileLayer(one, 0);
    const TPrinted slow = PrintMetafileLayer(many, 0);
    EXPECT_EQ(quick.Result, TPrintResult::Printed);
    EXPECT_EQ(slow.Result, TPrintResult::Printed);
    EXPECT_GT(slow.Asked, quick.Asked);
    // The questions before the layer is drawn are those of the one-record metafile's
    // job up to its drawing: the first one after them is the metafile's.
    const TPrinted cancelled = PrintMetafileLayer(many, 2);
    EXPECT_EQ(cancelled.Result, TPrintResult::Cancelled);
    EXPECT_TRUE(cancelled.Errors.contains(QStringLiteral("印刷中止しました。")));
}
