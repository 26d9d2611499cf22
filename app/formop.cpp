#include "app/formop.h"

#include "app/form1.h"
#include "settings/layerlimits.h"
#include "document/textrender.h"
#include "platform/canvasrules.h"
#include "platform/formborder.h"
#include "platform/fontdialog.h"
#include "settings/sizecombo.h"
#include "support/form3.h"
#include "ui_form3.h"
#include "ui_formop.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>

namespace {

void centreOnScreen(QWidget& w) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        w.move(screen->availableGeometry().center() - w.rect().center());
}

int screenDotsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? int(screen->logicalDotsPerInchY()) : 96;
}

} // namespace

TFormOp::TFormOp(const TOptionValues& values, const QStringList& sizeList,
                 const QString& shownPaper, TSizeUnits units, QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TFormOp>()), filled_(values),
      papers_(values.Papers, shownPaper), units_(units), defaultSize_(values.CgDefaultSize),
      font_(values.DefaultFont) {
    ui->setupUi(this);
    resize(560, 422);
    SetFormBorder(*this, TFormBorder::bsDialog);
    centreOnScreen(*this);
    ui->ComboBox2->addItems(sizeList);
    ui->ComboBox1->addItems(UndoMaxItems());
    FormCreate();

    // The user's own changes only; filling from code goes under blockers besides.
    connect(ui->CheckBox7, &QCheckBox::clicked, this, &TFormOp::CheckBox7Click);
    connect(ui->TrackBar1, &QSlider::valueChanged, this, &TFormOp::TrackBar1Change);
    connect(ui->ComboBox2, &QComboBox::activated, this, &TFormOp::ComboBox2Change);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormOp::Button1Click);
    connect(ui->ListBox1, &QListWidget::currentRowChanged, this, &TFormOp::ListBox1Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormOp::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormOp::BitBtn4Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TFormOp::BitBtn5Click);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TFormOp::BitBtn6Click);
    connect(ui->BitBtn7, &QPushButton::clicked, this, &TFormOp::BitBtn7Click);
    connect(ui->BitBtn8, &QPushButton::clicked, this, &TFormOp::BitBtn8Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    Fill();
}

TFormOp::~TFormOp() = default;

void TFormOp::FormCreate() {
    // Digits only, also when pasted: the key filter sees typed characters alone.
    const QRegularExpression digits(QStringLiteral("[0-9]{0,%1}").arg(WheelStepDigits));
    for (QLineEdit* edit : {ui->Edit1, ui->Edit2, ui->Edit3}) {
        edit->setValidator(new QRegularExpressionValidator(digits, edit));
        edit->setAlignment(Qt::AlignCenter);
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->installEventFilter(this);
    }
}

void TFormOp::Fill() {
    const TOptionValues& v = filled_;
    const std::pair<QCheckBox*, std::int32_t> boxes[] = {
        {ui->CheckBox9, v.SmoothZoom},      {ui->CheckBox1, v.UsesColorTL},
        {ui->CheckBox2, v.ShowPrinterLine}, {ui->CheckBox3, v.CgRecompress},
        {ui->CheckBox4, v.AlertPushCg},     {ui->CheckBox5, v.AddListUnknown},
        {ui->CheckBox6, v.ShowToolChip},    {ui->CheckBox8, v.DiagonalMoveFixRatio},
        {ui->CheckBox7, v.WheelMode}};
    for (const auto& [box, value] : boxes)
        box->setChecked(value == 1);

    ui->Edit1->setText(QString::number(v.MouseWheelZoom));
    ui->Edit2->setText(QString::number(v.MouseWheelZoomShift));
    ui->Edit3->setText(QString::number(v.MouseWheelZoomCtrl));
    CheckBox7Click();

    {
        const QSignalBlocker blocker(ui->TrackBar1);
        ui->TrackBar1->setMaximum(SaveZoomMaximum());
        ui->TrackBar1->setValue(v.KwdSaveZoom);
    }
    ui->Label4->setText(SaveZoomLabel(v.KwdSaveZoom));

    InsertSizeText(ui->ComboBox2, v.CgDefaultSize);
    SelectComboText(ui->ComboBox2, v.CgDefaultSize);

    ShowFont();
    SelectComboText(ui->ComboBox1, QString::number(v.UndoMax));
    ShowPaperList();
}

TOptionValues TFormOp::Values() const {
    TOptionValues v = filled_;
    v.SmoothZoom = ui->CheckBox9->isChecked();
    v.UsesColorTL = ui->CheckBox1->isChecked();
    v.ShowPrinterLine = ui->CheckBox2->isChecked();
    v.CgRecompress = ui->CheckBox3->isChecked();
    v.AlertPushCg = ui->CheckBox4->isChecked();
    v.AddListUnknown = ui->CheckBox5->isChecked();
    v.ShowToolChip = ui->CheckBox6->isChecked();
    v.DiagonalMoveFixRatio = ui->CheckBox8->isChecked();
    v.WheelMode = ui->CheckBox7->isChecked();
    v.MouseWheelZoom = WheelStepValue(ui->Edit1->text(), filled_.MouseWheelZoom);
    v.MouseWheelZoomShift = WheelStepValue(ui->Edit2->text(), filled_.MouseWheelZoomShift);
    v.MouseWheelZoomCtrl = WheelStepValue(ui->Edit3->text(), filled_.MouseWheelZoomCtrl);
    v.KwdSaveZoom = SaveZoomFromLabel(ui->Label4->text());
    v.CgDefaultSize = ui->ComboBox2->currentText();
    v.DefaultFont = font_;
    bool ok = false;
    if (const int undoMax = ui->ComboBox1->currentText().toInt(&ok); ok)
        v.UndoMax = undoMax;
    v.Papers = papers_.Entries();
    return v;
}

void TFormOp::CheckBox7Click() {
    const bool on = ui->CheckBox7->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui->Label11), static_cast<QWidget*>(ui->Label12),
                       static_cast<QWidget*>(ui->Label13), static_cast<QWidget*>(ui->Edit1),
                       static_cast<QWidget*>(ui->Edit2), static_cast<QWidget*>(ui->Edit3)})
        w->setEnabled(on);
}

void TFormOp::TrackBar1Change() {
    ui->Label4->setText(SaveZoomLabel(ui->TrackBar1->value()));
}

void TFormOp::ComboBox2Change() {
    const QString text = ui->ComboBox2->currentText();
    const TDefaultSizeChoice choice = ChooseDefaultSize(text);
    if (choice.Kind == TDefaultSizeChoice::Accept) {
        defaultSize_ = text;
        return;
    }
    if (choice.Kind == TDefaultSizeChoice::Refuse) {
        ShowError(choice.Message);
        SelectComboText(ui->ComboBox2, defaultSize_);
        return;
    }
    const QString start = FreeDefaultStart(defaultSize_);
    bool ok = false;
    QString entered = QInputDialog::getText(this, FreeEntryTitle, FreeEntryPrompt(units_),
                                            QLineEdit::Normal, start, &ok);
    if (!ok)
        entered = start; // the input box gives its default back on Cancel
    const std::optional<QString> chosen = FreeEntrySizeText(entered, units_);
    if (!chosen) {
        ShowError(SizeRangeMessage);
        SelectComboText(ui->ComboBox2, defaultSize_);
        return;
    }
    InsertSizeText(ui->ComboBox2, *chosen);
    SelectComboText(ui->ComboBox2, *chosen);
    defaultSize_ = *chosen;
}

void TFormOp::ShowFont() {
    QFont face = FontOfAttrs(font_);
    face.setPixelSize(ui->Label10->font().pixelSize() > 0 ? ui->Label10->font().pixelSize() : 12);
    ui->Label10->setFont(face);
    QPalette colour = ui->Label10->palette();
    colour.setColor(QPalette::WindowText, ToQColor(font_.Color));
    ui->Label10->setPalette(colour);
    ui->Label10->setText(DefaultFontCaption(font_, screenDotsPerInch()));
}

void TFormOp::Button1Click() {
    TFontDialog dialog(this);
    dialog.SetFont(FontOfAttrs(font_), font_.Height, ToQColor(font_.Color));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!FontHeightWithinLimit(dialog.SelectedHeight())) {
        ShowError(FontHeightTooLargeMessage);
        return;
    }
    const QFont chosen = dialog.SelectedFont();
    font_.Name = chosen.family();
    font_.Style = FontStyleOf(chosen);
    if (const std::int32_t height = dialog.SelectedHeight(); height != 0)
        font_.Height = height;
    font_.Color = ToColorRef(dialog.SelectedColor());
    ShowFont();
}

// ---------------------------------------------------------------------------------------
// The paper list

void TFormOp::ShowPaperList() {
    {
        const QSignalBlocker blocker(ui->ListBox1);
        ui->ListBox1->clear();
        ui->ListBox1->addItems(papers_.Entries());
        ui->ListBox1->setCurrentRow(papers_.Selected());
        if (papers_.Selected() < 0)
            ui->ListBox1->clearSelection();
    }
    const TPaperListEdit::TButtons b = papers_.Buttons();
    ui->BitBtn3->setEnabled(b.Change);
    ui->BitBtn5->setEnabled(b.Up);
    ui->BitBtn6->setEnabled(b.Down);
    ui->BitBtn8->setEnabled(b.Delete);
}

void TFormOp::ListBox1Click() {
    papers_.Select(ui->ListBox1->currentRow());
    ShowPaperList();
}

void TFormOp::BitBtn5Click() {
    if (papers_.MoveUp())
        ShowPaperList();
}

void TFormOp::BitBtn6Click() {
    if (papers_.MoveDown())
        ShowPaperList();
}

void TFormOp::BitBtn7Click() {
    papers_.Reset();
    ShowPaperList();
}

std::optional<QString> TFormOp::AskPaperEntry(const QString& caption, const TPaperFields& fields) {
    TForm3 form(this);
    Ui::TForm3& c = form.Controls();
    form.setWindowTitle(caption);
    c.Edit3->setText(fields.Name);
    c.Edit1->setText(fields.Width);
    c.Edit2->setText(fields.Height);
    centreOnScreen(form);
    c.Edit3->setFocus();
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    const TPaperInput input =
        PaperEntryFromFields(c.Edit3->text(), c.Edit1->text(), c.Edit2->text());
    if (!input.Message.isEmpty()) {
        ShowError(input.Message);
        return std::nullopt;
    }
    return input.Entry;
}

void TFormOp::BitBtn4Click() {
    if (const TPaperListEdit::TCheck check = papers_.CheckAdd(); !check.Allowed) {
        ShowError(check.Message);
        return;
    }
    if (const std::optional<QString> entry = AskPaperEntry(AddPaperCaption, {})) {
        papers_.Add(*entry);
        ShowPaperList();
    }
}

void TFormOp::BitBtn3Click() {
    const TPaperListEdit::TCheck check = papers_.CheckChange();
    if (!check.Allowed) {
        if (!check.Message.isEmpty())
            ShowError(check.Message);
        return;
    }
    const QString old = papers_.Entries()[papers_.Selected()];
    if (const std::optional<QString> entry =
            AskPaperEntry(ChangePaperCaption, PaperFieldsOf(old))) {
        papers_.ReplaceSelected(*entry);
        ShowPaperList();
    }
}

void TFormOp::BitBtn8Click() {
    const TPaperListEdit::TCheck check = papers_.DeleteSelected();
    if (!check.Message.isEmpty())
        ShowError(check.Message);
    if (check.Allowed)
        ShowPaperList();
}

// ---------------------------------------------------------------------------------------
// The wheel fields

void TFormOp::Edit1KeyPress(QChar& key) {
    if (!IsWheelStepKey(key))
        key = QChar();
}
void TFormOp::Edit2KeyPress(QChar& key) {
    Edit1KeyPress(key);
}
void TFormOp::Edit3KeyPress(QChar& key) {
    Edit1KeyPress(key);
}

bool TFormOp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == ui->Edit1 || watched == ui->Edit2 || watched == ui->Edit3)) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const QString text = keyEvent->text();
        // Only keys that type a printable character reach the filter: editing keys and
        // shortcuts (Ctrl+A, Ctrl+V...) work as they always do, and what a paste brings
        // is held to digits by the field's validator.
        const bool typesCharacter =
            !text.isEmpty() && text.front().isPrint() &&
            !(keyEvent->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        if (typesCharacter) {
            QChar key = text.front();
            if (watched == ui->Edit1)
                Edit1KeyPress(key);
            else if (watched == ui->Edit2)
                Edit2KeyPress(key);
            else
                Edit3KeyPress(key);
            if (key.isNull())
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
