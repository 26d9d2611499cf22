// Opens 20 large photo-like JPEG files at once, as a drop of 20 files does: 19 become
// layers (work copy, thumbnail, placed picture, page), the first the working element.
// The window's part is left out (a window that does nothing), so the line measures the
// reading, the work files and the drawing. Prints "open-20-jpegs <milliseconds>", the
// better of two runs.
#include "document/elementui.h"
#include "document/opening.h"
#include "platform/jpegimage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

namespace {

class QuietUi : public TElementUi {
public:
    TElementSettings settings;
    QRect image1;
    QImage page{794, 1123, QImage::Format_BGR888};
    QuietUi() { page.fill(Qt::white); }

    TElementSettings Settings() const override { return settings; }
    void ShowError(const QString& m) override { std::fprintf(stderr, "error: %s\n", qPrintable(m)); }
    void SetBusyCursor(bool) override {}
    void SetDocumentCaption(const QString&) override {}
    void SetCaptionText(const QString&) override {}
    void ShowAndProcessEvents() override {}
    void MoveImage1(int left, int top) override { image1.moveTo(left, top); }
    void ResizeImage1(int width, int height) override { image1.setSize(QSize(width, height)); }
    void SetImage1Visible(bool) override {}
    QRect Image1Bounds() const override { return image1; }
    void RaiseImage1() override {}
    void HideFigureFrame() override {}
    void SetRichEditOptions(std::uint32_t) override {}
    void ParkRichEdit() override {}
    void RefreshTextBoxAfterRecompose() override {}
    void HideRichEdit() override {}
    QStringList RichEditLines() const override { return {}; }
    std::uint8_t RichEditAlignment() const override { return 0; }
    TFontAttrs RichEditFont() const override { return {}; }
    void SetRichEditFontHeight(std::int32_t) override {}
    QRect RichEditBounds() const override { return {}; }
    void LoadRichEdit(const TTextAttrs&, std::int32_t, const QRect&) override {}
    QImage RenderTextElement(int, int, int) override { return {}; }
    QImage RenderFigureElement(int, int, int) override { return {}; }
    QImage* PagePicture() override { return &page; }
    void PaintPage() override {}
    void SetRecomposeThreshold(std::int32_t) override {}
    void RefillSizeCombo(std::int32_t, const QString&) override {}
    void SelectSizeText(const QString&) override {}
    void SelectFirstPosition() override {}
    void UpdateSizeCombo() override {}
    void InsertSizeText(const QString&) override {}
    void SelectFirstSize() override {}
    void ApplyPositionChoice() override {}
    void RenderWorkingElement() override {}
    void RenderNewWorkingElement() override {}
    void UpdateStatusBar() override {}
    void ClearStatusPanels() override {}
    void HideUndoMenuItems() override {}
    void SetUndoMenusEnabled(bool) override {}
    void ShowUndoMenuItem(int, const QString&, bool) override {}
    void CheckOriginalUndoItems(bool) override {}
    void UpdateHiddenLayerMenus() override {}
    void SetEditModeMenus(int) override {}
    void DisableMenuItems(const QStringList&) override {}
    void ShowLayerToolbar(bool) override {}
    void ShowProgramTitle() override {}
    bool StartupDone() const override { return true; }
    void RecomposePage() override {}
    void DrawPreviewWindow() override {}
    void FocusPage() override {}
    void LoadPendingEditData() override {}
    QString WindowCaption() const override { return {}; }
    void SetWindowCaption(const QString&) override {}
    void RefreshWorkingElement() override {}
};

QByteArray Photo(int seed) {
    QImage source(4000, 3000, QImage::Format_BGR888);
    for (int y = 0; y < source.height(); ++y) {
        uchar* line = source.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            const int noise = ((x * 1103515245u + y * 12345u + seed * 2654435761u) >> 16) & 15;
            line[x * 3 + 0] = static_cast<uchar>((x / 20 + noise + seed * 9) & 255);
            line[x * 3 + 1] = static_cast<uchar>((y / 14 + noise) & 255);
            line[x * 3 + 2] = static_cast<uchar>(128 + 100 * std::sin((x + y + seed * 50) / 300.0));
        }
    }
    return EncodeJpeg(source, 90);
}

} // namespace

int main() {
    QTemporaryDir files;
    QStringList names;
    for (int i = 0; i < 20; ++i) {
        QFile f(files.filePath(QStringLiteral("photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(Photo(i));
        names << f.fileName();
    }
    qint64 best = -1;
    for (int run = 0; run < 2; ++run) {
        QTemporaryDir work;
        QDir(work.path()).mkdir(QStringLiteral("Undo"));
        TDocument doc;
        QuietUi ui;
        ui.settings.WorkFolder = work.path() + QStringLiteral("/");
        ui.settings.UndoFolder = work.path() + QStringLiteral("/Undo/");
        ui.settings.PrintableArea = QRect(13, 11, 767, 1081);
        QElapsedTimer timer;
        timer.start();
        if (!OpenImageFiles(doc, ui, names))
            return 1;
        const qint64 ms = timer.elapsed();
        if (best < 0 || ms < best)
            best = ms;
    }
    std::printf("open-20-jpegs %lld\n", static_cast<long long>(best));
    return 0;
}
