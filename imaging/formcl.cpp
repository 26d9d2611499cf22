/*
 * Builds the colour-correction dialog from one table that ties each correction mode to its kind,
 * caption, sample-keeping kind and tool-window size. SetUpToolWindow or SetUpColourWindow must run
 * first: each one sets the mode, the picture to preview and the kept values, then shows and places
 * that mode's rows. Every bar move, accepted edit, list choice or magnification click ends in
 * ScrollBar1Change, which writes params_ from the bars and previews. In the colour window, showing
 * and resizing rebuild the sample through FormResize and RadioGroup1Click.
 */
#include "imaging/formcl.h"

#include "platform/canvasrules.h"
#include "platform/formborder.h"
#include "platform/numeric.h"
#include "ui_formcl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>

#include <array>

namespace {

// SampleKind picks the backup that RadioGroup1Click makes of a new colour sample: 1 keeps HSV
// values, 2 keeps the raster-operation base, and anything else keeps RGB values.
struct TCorrection {
    TImageOperation Mode;
    int Kind;
    const char* Caption;
    int SampleKind;   // what the colour window keeps of its sample
    QSize ToolClient; // the tool window's client size
};

constexpr std::array<TCorrection, 5> kCorrections{{
    {ioBrightnessContrast, 1, "明るさ・コントラスト", 0, {308, 104}},
    {ioColourBalance, 2, "カラーバランス", 0, {382, 109}},
    {ioHueSaturation, 3, "色相・彩度", 1, {380, 97}},
    {ioGamma, 4, "ガンマ補正", 0, {306, 72}},
    {ioRasterOperation, 5, "ラスタオペレーション", 2, {375, 107}},
}};

// Linear search of the table; it returns null for any mode not in it, and both setup methods then
// give up.
const TCorrection* CorrectionOf(TImageOperation mode) {
    for (const TCorrection& c : kCorrections)
        if (c.Mode == mode)
            return &c;
    return nullptr;
}

struct TRopItem {
    const char* Item;
    std::uint32_t Code;
};
// RopCodeOfItem compares these texts with the list's current text, so they must match its items
// exactly.
constexpr std::array<TRopItem, 9> kRopItems{{
    {"SrcPaint", rop::SRCPAINT},
    {"SrcAnd", rop::SRCAND},
    {"SrcInvert", rop::SRCINVERT},
    {"SrcErase", rop::SRCERASE},
    {"MergeCopy", rop::MERGECOPY},
    {"MergePaint", rop::MERGEPAINT},
    {"DstInvert", rop::DSTINVERT},
    {"Blackness", rop::BLACKNESS},
    {"Whiteness", rop::WHITENESS},
}};

// Geometry of the rows inside the panel.
constexpr int kRowTop = 8;
constexpr int kRowStep = 24;
constexpr int kLabelLeft = 8;
constexpr int kBarHeight = 17;
constexpr int kEditWidth = 40;
constexpr int kButtonColumn = 94; // from the panel's right edge

} // namespace

// The first row with this kind wins. An unknown kind gives TImageOperation(0), and
// SetUpColourWindow gives up if no row has that mode.
TImageOperation CorrectionMode(int kind) {
    for (const TCorrection& c : kCorrections)
        if (c.Kind == kind)
            return c.Mode;
    return TImageOperation(0);
}

int CorrectionKind(TImageOperation mode) {
    const TCorrection* c = CorrectionOf(mode);
    return c ? c->Kind : 0;
}

QString CorrectionCaption(TImageOperation mode) {
    const TCorrection* c = CorrectionOf(mode);
    return c ? QString::fromUtf8(c->Caption) : QString();
}

// The comparison is exact and case-sensitive. An unlisted text yields 0, which ComboBox1Change
// stores as the tag and WriteParams then passes on as RopCode.
std::uint32_t RopCodeOfItem(const QString& item) {
    for (const TRopItem& r : kRopItems)
        if (item == QLatin1String(r.Item))
            return r.Code;
    return 0;
}

TFormCL::TFormCL(TColourParams& params, QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TFormCL>()), params_(params) {
    ui->setupUi(this);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    // Every pixel of the client is painted here: no erasing first, so nothing flickers.
    setAttribute(Qt::WA_OpaquePaintEvent);

    for (QScrollBar* bar : {ui->ScrollBar1, ui->ScrollBar2, ui->ScrollBar3})
        connect(bar, &QScrollBar::valueChanged, this, &TFormCL::ScrollBar1Change);
    for (QLineEdit* edit : {ui->Edit1, ui->Edit2, ui->Edit3}) {
        // textEdited is emitted only for user edits, not for setText, so ScrollBar1Change
        // rewriting the edits does not loop back here.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { Edit1Change(edit); });
        edit->installEventFilter(this);
    }
    // activated fires only on a user choice, so SetUpControls resetting the index does not rerun
    // the preview.
    connect(ui->ComboBox1, &QComboBox::activated, this, &TFormCL::ComboBox1Change);
    for (QRadioButton* button : ui->RadioGroup1->findChildren<QRadioButton*>())
        connect(button, &QRadioButton::clicked, this, &TFormCL::RadioGroup1Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormCL::~TFormCL() = default;

void TFormCL::SetUpControls(TImageOperation mode) {
    colourMode_ = mode;
    setWindowTitle(CorrectionCaption(mode));
    for (QLineEdit* edit : {ui->Edit1, ui->Edit2, ui->Edit3})
        edit->setText(QStringLiteral("0"));
    // Gamma bars span -255..255, raster-operation bars 0..100 and the others -100..100; the first
    // hue bar is widened to -180..180 below.
    const int range = mode == ioGamma ? 255 : 100;
    for (QScrollBar* bar : {ui->ScrollBar1, ui->ScrollBar2, ui->ScrollBar3}) {
        // Signals are blocked so that resetting ranges and values previews nothing; the callers
        // run WriteParams afterwards to pick up the zeroed bars.
        const QSignalBlocker blocker(bar);
        bar->setRange(mode == ioRasterOperation ? 0 : -range, range);
        bar->setValue(0);
    }
    if (mode == ioHueSaturation) {
        const QSignalBlocker blocker(ui->ScrollBar1);
        ui->ScrollBar1->setRange(-180, 180);
    }
    if (mode == ioRasterOperation) {
        const QSignalBlocker blocker(ui->ComboBox1);
        ui->ComboBox1->setCurrentIndex(0);
        comboBox1Tag_ = rop::SRCPAINT;
    }

    // Which rows the correction shows and their labels; every other control is hidden.
    QLabel* labels[] = {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6, ui->Label7};
    // Everything is hidden first and each case shows only its own controls, so rows from a mode
    // set up earlier never stay visible.
    for (QLabel* label : labels)
        label->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{ui->Edit1, ui->Edit2, ui->Edit3, ui->ScrollBar1,
                                                      ui->ScrollBar2, ui->ScrollBar3, ui->ComboBox1})
        w->hide();
    const auto show = [](std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets)
            w->show();
    };
    switch (mode) {
    case ioBrightnessContrast:
        ui->Label2->setText(QStringLiteral("明るさ"));
        ui->Label3->setText(QStringLiteral("コントラスト"));
        show({ui->Label2, ui->ScrollBar1, ui->Edit1, ui->Label3, ui->ScrollBar2, ui->Edit2});
        break;
    case ioColourBalance:
        ui->Label1->setText(QStringLiteral("カラーレベル："));
        ui->Label2->setText(QStringLiteral("シアン"));
        ui->Label3->setText(QStringLiteral("マゼンダ"));
        ui->Label4->setText(QStringLiteral("イエロー"));
        show({ui->Label1, ui->Edit1, ui->Edit2, ui->Edit3, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6,
              ui->Label7, ui->ScrollBar1, ui->ScrollBar2, ui->ScrollBar3});
        break;
    case ioHueSaturation:
        ui->Label2->setText(QStringLiteral("色相"));
        ui->Label3->setText(QStringLiteral("彩度"));
        ui->Label4->setText(QStringLiteral("明度"));
        show({ui->Label2, ui->ScrollBar1, ui->Edit1, ui->Label3, ui->ScrollBar2, ui->Edit2, ui->Label4,
              ui->ScrollBar3, ui->Edit3});
        break;
    case ioGamma:
        ui->Label2->setText(QStringLiteral("強度"));
        show({ui->Label2, ui->ScrollBar1, ui->Edit1});
        break;
    case ioRasterOperation:
        ui->Label1->setText(QStringLiteral("オペレーション："));
        ui->Label2->setText(QStringLiteral("赤"));
        ui->Label3->setText(QStringLiteral("緑"));
        ui->Label4->setText(QStringLiteral("青"));
        show({ui->Label1, ui->ComboBox1, ui->Label2, ui->ScrollBar1, ui->Edit1, ui->Label3, ui->ScrollBar2, ui->Edit2,
              ui->Label4, ui->ScrollBar3, ui->Edit3});
        break;
    default:
        break;
    }
}

void TFormCL::ArrangeControls(int panelWidth, bool withPreviewBox) {
    // Example: the 382-wide colour-balance tool window gives column 288, right labels at 256, and
    // bars that start at 64 and are 188 wide.
    const int column = panelWidth - kButtonColumn;
    ui->BitBtn1->setGeometry(column, 4, 80, 22);
    ui->BitBtn2->setGeometry(column, 28, 80, 22);
    ui->CheckBox1->setGeometry(column, 52, 92, 18);
    ui->CheckBox1->setVisible(withPreviewBox);

    QLabel* rowLabels[] = {ui->Label2, ui->Label3, ui->Label4};
    QScrollBar* bars[] = {ui->ScrollBar1, ui->ScrollBar2, ui->ScrollBar3};
    QLineEdit* edits[] = {ui->Edit1, ui->Edit2, ui->Edit3};
    if (colourMode_ == ioColourBalance) {
        // The three levels in the top row; each bar between its two colours.
        ui->Label1->setGeometry(kLabelLeft, kRowTop, 84, 16);
        for (int i = 0; i < 3; ++i)
            edits[i]->setGeometry(92 + 44 * i, kRowTop - 3, kEditWidth, 20);
        QLabel* rightLabels[] = {ui->Label5, ui->Label6, ui->Label7};
        const int right = column - 8 - 24;
        for (int i = 0; i < 3; ++i) {
            const int y = kRowTop + kRowStep * (i + 1);
            rowLabels[i]->setGeometry(kLabelLeft, y + 1, 56, 16);
            bars[i]->setGeometry(64, y, right - 4 - 64, kBarHeight);
            rightLabels[i]->setGeometry(right, y + 1, 24, 16);
        }
        return;
    }
    // Raster operation puts its list in the first row and pushes the three bar rows down 24
    // pixels. Example: the 308-wide brightness window gives edits at x 166 and bars 84 wide.
    const int firstRow = colourMode_ == ioRasterOperation ? 1 : 0;
    const int editLeft = column - 8 - kEditWidth;
    if (firstRow == 1) {
        ui->Label1->setGeometry(kLabelLeft, kRowTop + 2, 92, 16);
        ui->ComboBox1->setGeometry(100, kRowTop - 2, editLeft + kEditWidth - 100, 22);
    }
    for (int i = 0; i < 3; ++i) {
        const int y = kRowTop + kRowStep * (i + firstRow);
        rowLabels[i]->setGeometry(kLabelLeft, y + 1, 64, 16);
        bars[i]->setGeometry(76, y, editLeft - 6 - 76, kBarHeight);
        edits[i]->setGeometry(editLeft, y - 2, kEditWidth, 20);
    }
}

void TFormCL::SetUpToolWindow(TImageOperation mode, QImage* workBitmap, std::function<void()> shown) {
    const TCorrection* correction = CorrectionOf(mode);
    if (!correction)
        return;
    colourWindow_ = false;
    previewed_ = workBitmap;
    shown_ = std::move(shown);
    if (workBitmap) {
        // The caller's image is converted in place to 24-bit BGR before the kept values are taken
        // from it, so its format changes.
        if (workBitmap->format() != QImage::Format_BGR888)
            *workBitmap = workBitmap->convertToFormat(QImage::Format_BGR888);
        // The backup follows the same choice as the table's SampleKind: HSV for hue and
        // saturation, the base for raster operation, RGB otherwise.
        if (mode == ioHueSaturation)
            BackupHsvValues(kept_, *workBitmap);
        else if (mode == ioRasterOperation)
            BackupRopBase(kept_, *workBitmap);
        else
            BackupRgbValues(kept_, *workBitmap);
    }
    SetFormBorder(*this, TFormBorder::bsToolWindow);
    ui->Panel1->setFrameShape(QFrame::NoFrame);
    ui->RadioGroup1->hide();
    ui->CheckBox1->setChecked(true);
    // The controls are set up before the layout, because ArrangeControls reads the colourMode_
    // that SetUpControls sets.
    SetUpControls(mode);
    SetClientSize(*this, correction->ToolClient);
    ui->Panel1->setGeometry(QRect(QPoint(0, 0), correction->ToolClient));
    ArrangeControls(correction->ToolClient.width(), true);
    // OK without a change applies the values shown.
    WriteParams();
}

bool TFormCL::SetUpColourWindow(int kind, const QImage& reduced) {
    const TImageOperation mode = CorrectionMode(kind);
    const TCorrection* correction = CorrectionOf(mode);
    if (!correction)
        return false;
    colourWindow_ = true;
    colourWindowReady_ = false;
    // Kept as a 24-bit BGR copy; every later sample is built from it at the chosen magnification.
    reduced_ = reduced.format() == QImage::Format_BGR888 ? reduced : reduced.convertToFormat(QImage::Format_BGR888);
    colourSampleKind_ = correction->SampleKind;
    // Previews go to the dialog's own sample, which stays null until RadioGroup1Click builds it,
    // so earlier bar changes preview nothing.
    previewed_ = &colourSample_;
    SetUpControls(mode);
    // False hides the preview box; the colour window previews regardless of it.
    ArrangeControls(ui->Panel1->width(), false);
    WriteParams();
    SetFormBorder(*this, TFormBorder::bsSizeable);
    SetClientSize(*this, QSize(498, 345));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    colourWindowReady_ = true;
    // Never narrower than the magnification group's right edge, never lower than the
    // group and 40 pixels for the sample.
    setMinimumSize(ui->RadioGroup1->x() + ui->RadioGroup1->width(), ui->RadioGroup1->height() + 40);
    return true;
}

void TFormCL::WriteParams() {
    // Example: brightness bar 50 and contrast bar -20 give Amount1 0.5 and Amount2 -0.2. Hue keeps
    // degrees in Amount1, while saturation and value become fractions.
    const int b1 = ui->ScrollBar1->value(), b2 = ui->ScrollBar2->value(), b3 = ui->ScrollBar3->value();
    switch (colourMode_) {
    case ioBrightnessContrast:
        params_.Amount1 = b1 / 100.0;
        params_.Amount2 = b2 / 100.0;
        break;
    case ioGamma:
        params_.Amount1 = b1 / 100.0;
        break;
    case ioColourBalance:
        params_.Level1 = b1, params_.Level2 = b2, params_.Level3 = b3;
        break;
    case ioHueSaturation:
        params_.Amount1 = b1;
        params_.Amount2 = b2 / 100.0;
        params_.Amount3 = b3 / 100.0;
        params_.Level1 = 0;
        params_.Level2 = 360;
        break;
    case ioRasterOperation:
        params_.Level1 = b1, params_.Level2 = b2, params_.Level3 = b3;
        params_.RopCode = comboBox1Tag_;
        break;
    default:
        break;
    }
}

void TFormCL::ScrollBar1Change() {
    // The params are written first so that the preview below uses the current bars; the edits then
    // echo all three bars.
    WriteParams();
    ui->Edit1->setText(QString::number(ui->ScrollBar1->value()));
    ui->Edit2->setText(QString::number(ui->ScrollBar2->value()));
    ui->Edit3->setText(QString::number(ui->ScrollBar3->value()));
    // Nothing is previewed without a picture, with an empty sample, or in the tool window with the
    // preview box cleared.
    if (!previewed_ || previewed_->isNull() || (!colourWindow_ && !ui->CheckBox1->isChecked()))
        return;
    QImage& bitmap = *previewed_;
    if (colourMode_ == ioRasterOperation)
        PreviewRasterOperation(bitmap, 0, 0, bitmap.width(), bitmap.height(), comboBox1Tag_, params_, kept_);
    else
        PreviewColourOperation(bitmap, 0, 0, bitmap.width(), bitmap.height(), colourMode_, params_, kept_);
    // The colour window repaints its own sample; the tool window leaves showing the picture to the
    // caller's callback.
    if (colourWindow_)
        update();
    else if (shown_)
        shown_();
}

void TFormCL::Edit1Change(QLineEdit* edit) {
    // Text that StrToIntDef cannot read gives 999, so such text, and 999 itself, leave the bar
    // alone. A value outside the bar's range is also ignored, e.g. 150 on a -100..100 bar.
    // Otherwise setValue emits valueChanged, which previews through ScrollBar1Change.
    const int value = StrToIntDef(edit->text(), 999);
    if (value == 999)
        return;
    QScrollBar* bar = edit == ui->Edit1 ? ui->ScrollBar1 : edit == ui->Edit2 ? ui->ScrollBar2 : ui->ScrollBar3;
    if (value >= bar->minimum() && value <= bar->maximum())
        bar->setValue(value);
}

bool TFormCL::Edit1KeyPress(QChar key) {
    if (key.isDigit() || key == QLatin1Char('-') || key == QLatin1Char('\b'))
        return true;
    QApplication::beep();
    return false;
}

void TFormCL::ComboBox1Change() {
    // The tag follows the chosen item's text, then the preview reruns with it.
    comboBox1Tag_ = RopCodeOfItem(ui->ComboBox1->currentText());
    ScrollBar1Change();
}

int TFormCL::SelectedPercent() const {
    for (const QRadioButton* button : ui->RadioGroup1->findChildren<QRadioButton*>())
        if (button->isChecked())
            return button->text().chopped(1).toInt();
    return 100;
}

void TFormCL::RadioGroup1Click() {
    if (!colourWindow_)
        return;
    // The sample is rebuilt from reduced_ for the client width and the height above the panel, at
    // the chosen percent. Its values are backed up before ScrollBar1Change previews it, so the
    // backup holds the sample before any preview.
    colourSample_ = BuildColourSample(reduced_, width(), ui->Panel1->y() - 1, SelectedPercent());
    switch (colourSampleKind_) {
    case 1: BackupHsvValues(kept_, colourSample_); break;
    case 2: BackupRopBase(kept_, colourSample_); break;
    default: BackupRgbValues(kept_, colourSample_); break;
    }
    ScrollBar1Change();
    update();
}

void TFormCL::FormResize() {
    if (!colourWindow_)
        return;
    // The panel is pinned to the bottom edge and the magnification group to the panel's top, then
    // the sample is rebuilt for the new area.
    ui->Panel1->move(ui->Panel1->x(), height() - ui->Panel1->height());
    ui->RadioGroup1->move(ui->RadioGroup1->x(), ui->Panel1->y());
    RadioGroup1Click();
}

QPoint TFormCL::SamplePosition() const {
    // The sample is centred in the area above the panel. Example: a 200×100 sample in a 498-wide
    // window with the panel at y 241 is drawn at (149, 70).
    return {width() / 2 - colourSample_.width() / 2, (ui->Panel1->y() - 1) / 2 - colourSample_.height() / 2};
}

void TFormCL::FormPaint(QPainter& painter) {
    // The whole client is filled first, because WA_OpaquePaintEvent means Qt does not erase it.
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (!colourWindow_ || colourSample_.isNull())
        return;
    // The clip keeps a sample taller than the free area from drawing over the panel.
    painter.setClipRect(QRect(0, 0, width(), ui->Panel1->y() - 1));
    painter.drawImage(SamplePosition(), colourSample_);
}

void TFormCL::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    FormPaint(painter);
}

void TFormCL::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TFormCL::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the window lays out the colour window as a resize would, so the sample is built when
    // the window appears.
    FormResize();
}

bool TFormCL::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter and Escape belong to the dialog's buttons, keys without a character to
        // the edit itself.
        const QString text = key->text();
        if (text.isEmpty() || text == QLatin1String("\r") || text == QLatin1String("\x1b"))
            return false;
        // Returning true swallows the key, so a refused character never reaches the edit.
        return !Edit1KeyPress(text.front());
    }
    return QDialog::eventFilter(watched, event);
}
