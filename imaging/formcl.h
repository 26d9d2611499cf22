#pragma once
// TFormCL, the colour-correction dialog: the controls of one of the five adjustable
// corrections (brightness and contrast, colour balance, hue and saturation, gamma,
// raster operation) with a live preview. It runs in one of two variants:
//   - the tool window, a small modal window owned by the main window; it previews the
//     working element as the page shows it, and the caller puts each preview on the
//     page;
//   - the colour window, a resizable modal window of its own that shows a sample of the
//     whole picture above its controls, at a magnification chosen beside them.
// The dialog only writes the parameters (TColourParams) and previews; the caller runs
// the correction on the working image after OK.

#include "imaging/colourops.h"
#include "imaging/colourpreview.h"

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>

class QLineEdit;

namespace Ui {
class TFormCL;
}

// The five corrections: mode (the operation code) and kind (1..5, the colour-window
// kind and the undo kind of the correction).
TImageOperation CorrectionMode(int kind);  // 0 for a kind outside 1..5
int CorrectionKind(TImageOperation mode); // 0 for another operation
// The dialog's caption for a mode ("明るさ・コントラスト"...).
QString CorrectionCaption(TImageOperation mode);

// The RopCode of an item of the raster-operation list ("SrcPaint"...); 0 for another text.
std::uint32_t RopCodeOfItem(const QString& item);

class TFormCL : public QDialog {
    Q_OBJECT
public:
    // params: the program's one set of parameters, which the controls write.
    explicit TFormCL(TColourParams& params, QWidget* owner = nullptr);
    ~TFormCL() override;

    // The tool window for mode 3, 4, 5, 7 or 8, previewing workBitmap in place; `shown`
    // is called after each preview so that the caller puts it on the page. The kept
    // values are taken here and released with the form.
    void SetUpToolWindow(TImageOperation mode, QImage* workBitmap, std::function<void()> shown);
    // The colour window of kind 1..5 over `reduced`, the working image reduced to fit the
    // screen. False (and nothing set up) for another kind.
    bool SetUpColourWindow(int kind, const QImage& reduced);

    TImageOperation ColourMode() const { return colourMode_; }
    bool ColourWindowMode() const { return colourWindow_; }
    const Ui::TFormCL& Controls() const { return *ui; }
    // The colour window's sample as last previewed, and where it is drawn.
    const QImage& ColourSample() const { return colourSample_; }
    QPoint SamplePosition() const;
    // ComboBox1's Tag: the RopCode of the operation chosen.
    std::uint32_t ComboBox1Tag() const { return comboBox1Tag_; }

    // The handlers of the controls.
    void ScrollBar1Change();
    void Edit1Change(QLineEdit* edit);
    // Whether a typed character may go into an edit: digits, "-" and backspace; any other
    // is refused with a beep.
    bool Edit1KeyPress(QChar key);
    void ComboBox1Change();
    void RadioGroup1Click();
    void FormResize();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpControls(TImageOperation mode);
    void ArrangeControls(int panelWidth, bool buttonsInColumn);
    // Parameters from the controls, by mode.
    void WriteParams();
    int SelectedPercent() const;
    void FormPaint(QPainter& painter);

    std::unique_ptr<Ui::TFormCL> ui;
    TColourParams& params_;
    TImageOperation colourMode_ = ioBrightnessContrast;
    bool colourWindow_ = false;
    // The colour window's size limit applies once it is about to be shown.
    bool colourWindowReady_ = false;
    std::uint32_t comboBox1Tag_ = 0;
    // The picture previewed: the tool window's work bitmap, or the colour window's sample.
    QImage* previewed_ = nullptr;
    std::function<void()> shown_;
    QImage reduced_;
    QImage colourSample_;
    // What is kept of a freshly built sample: 0 its bytes, 1 its HSV values, 2 a copy.
    int colourSampleKind_ = 0;
    TKeptValues kept_;
};
