/*
 * QuietUi answers nearly every window request with nothing or an empty value, but keeps the few
 * states a command reads back. Photo builds a deterministic picture per seed and encodes it.
 * WritePhotos saves a numbered series of those pictures for a benchmark to open.
 */
#pragma once
// What the benchmarks of whole commands share: a window that does nothing (so a line
// measures the reading, the work files and the drawing, not painting) and large
// photo-like JPEG files.
#include "document/elementui.h"
#include "platform/jpegimage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <cmath>
#include <cstdio>

// Only a few members have an effect. Settings returns the public settings field, errors go to
// stderr, the Image1 rectangle follows moves and resizes, and PagePicture exposes page. Every
// other request is ignored or answered empty.
class QuietUi : public TElementUi {
public:
    TElementSettings settings;
    QRect image1;
    // A 24-bit picture filled white by the constructor. PagePicture hands out its address, so
    // drawing by the code under test lands here and lasts as long as the QuietUi.
    QImage page{794, 1123, QImage::Format_BGR888};
    QuietUi() { page.fill(Qt::white); }

    TElementSettings Settings() const override { return settings; }
    void ShowError(const QString& m) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(m));
    }
    void SetBusyCursor(bool) override {}
    void SetDocumentCaption(const QString&) override {}
    void SetCaptionText(const QString&) override {}
    void ShowAndProcessEvents() override {}
    // A move keeps the size and a resize keeps the top-left corner. After MoveImage1(10, 20) and
    // then ResizeImage1(300, 200), Image1Bounds gives (10, 20, 300, 200).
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
    // Reporting startup as finished lets code that waits for it go ahead at once.
    bool StartupDone() const override { return true; }
    void RecomposePage() override {}
    void DrawPreviewWindow() override {}
    void FocusPage() override {}
    // No pending edit data is ever offered, so nothing extra is loaded.
    bool LoadPendingEditData() override { return false; }
    QString WindowCaption() const override { return {}; }
    void SetWindowCaption(const QString&) override {}
    void RefreshWorkingElement() override {}
    void DeleteWorkingElement() override {}
};

// A 4000 x 3000 photo-like picture, different for each seed, as a JPEG at quality 90.
inline QByteArray Photo(int seed) {
    QImage source(4000, 3000, QImage::Format_BGR888);
    for (int y = 0; y < source.height(); ++y) {
        uchar* line = source.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            // The products are unsigned and wrap modulo 2^32, so any seed works. Bits 16 to 19
            // give a noise value of 0 to 15; at x = y = seed = 0 it is 0.
            const int noise = ((x * 1103515245u + y * 12345u + seed * 2654435761u) >> 16) & 15;
            line[x * 3 + 0] = static_cast<uchar>((x / 20 + noise + seed * 9) & 255);
            line[x * 3 + 1] = static_cast<uchar>((y / 14 + noise) & 255);
            // The third byte follows a diagonal sine wave between 28 and 228, with a period of
            // about 1885 pixels. Each seed shifts the wave by 50 pixels.
            line[x * 3 + 2] = static_cast<uchar>(128 + 100 * std::sin((x + y + seed * 50) / 300.0));
        }
    }
    return EncodeJpeg(source, 90);
}

// count photos (seeds 0 ..) written into folder as photo00.jpg, photo01.jpg, ...; their
// paths in that order, or none when one could not be written.
inline QStringList WritePhotos(const QString& folder, int count) {
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // The index is zero-padded to two digits: 7 becomes photo07.jpg, while 100 would give
        // photo100.jpg.
        QFile f(QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
        // On the first failure the list of names already gathered is dropped, but the files
        // already written stay in the folder.
        if (!f.open(QIODevice::WriteOnly) || f.write(Photo(i)) < 0)
            return {};
        names << f.fileName();
    }
    return names;
}
