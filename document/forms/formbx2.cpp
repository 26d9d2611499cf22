/*
 * Dialog that edits one element's figure attributes in place. The constructor builds the kind
 * group, fills the two lists and wires each control to its handler. FillControls copies the
 * attributes into the controls with every signal blocked. Each handler writes one attribute,
 * refreshes the controls that depend on it and asks the host to redraw. The track bars' guard
 * flags stop their change handlers from running into themselves while they update the roundness
 * box or the label.
 */
#include "document/forms/formbx2.h"

#include "document/figureedit.h"
#include "platform/formborder.h"
#include "ui_formbx2.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>

TFormBx2::TFormBx2(TDocument& doc, int target, TFigureDialogHost& host, QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TFormBx2>()), doc_(doc), target_(target), host_(host) {
    ui->setupUi(this);
    resize(345, 206);
    SetFormBorder(*this, TFormBorder::bsToolWindow);
    // Centred on the primary screen's free area; without a screen the window stays where it was
    // placed.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The group's ids are the kinds' BoxType values.
    kinds_ = new QButtonGroup(this);
    int kind = 0;
    // The buttons are added in order with ids 0 to 3, so checkedId() is the BoxType value itself.
    for (QRadioButton* item : {ui->RadioGroup1Item0, ui->RadioGroup1Item1, ui->RadioGroup1Item2, ui->RadioGroup1Item3})
        kinds_->addButton(item, kind++);
    ui->ComboBox2->addItems(FigurePenWidthItems());
    ui->ComboBox1->addItems(FigurePaintOpItems());

    // The user's own changes only; filling from code goes under blockers besides.
    connect(kinds_, &QButtonGroup::idClicked, this, &TFormBx2::RadioGroup1Click);
    connect(ui->CheckBox2, &QCheckBox::clicked, this, &TFormBx2::CheckBox2Click);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TFormBx2::CheckBox1Click);
    connect(ui->CheckBox3, &QCheckBox::clicked, this, &TFormBx2::CheckBox3Click);
    connect(ui->ComboBox2, &QComboBox::activated, this, &TFormBx2::ComboBox2Change);
    // The width handler runs on list picks and on typing. textEdited is not emitted for text set
    // from code, so setEditText in FillControls cannot write back.
    connect(ui->ComboBox2->lineEdit(), &QLineEdit::textEdited, this, &TFormBx2::ComboBox2Change);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormBx2::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFormBx2::Button2Click);
    // textChanged also fires on setText from code. TrackBar2Change relies on this to store a
    // slider position through Edit2Change.
    connect(ui->Edit2, &QLineEdit::textChanged, this, &TFormBx2::Edit2Change);
    // valueChanged fires on setValue too, which is why FillControls blocks signals and the
    // handlers carry guards.
    connect(ui->TrackBar2, &QSlider::valueChanged, this, &TFormBx2::TrackBar2Change);
    connect(ui->ComboBox1, &QComboBox::activated, this, &TFormBx2::ComboBox1Change);
    connect(ui->TrackBar3, &QSlider::valueChanged, this, &TFormBx2::TrackBar3Change);
    // Accepting or rejecting only closes the dialog. The attributes have already been written as
    // the user went.
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    ui->Edit2->installEventFilter(this);
    FormCreate();
}

TFormBx2::~TFormBx2() = default;

void TFormBx2::FormCreate() {
    roundnessGuard_ = false;
    transparencyGuard_ = false;
}

// The element is looked up in doc_.Layers on every call rather than held as a reference.
TFigureAttrs& TFormBx2::Attrs() { return doc_.Layers[target_].Figure; }

void TFormBx2::FillControls() {
    // Every control is set without its handler: the handlers write attributes (a
    // roundness past the track bar's end would come back cut to 999, a width re-rounded
    // to one decimal), and the element must keep exactly what it has.
    const TFigureAttrs a = Attrs();
    // Each control once (the list's own line edit among them).
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    // The blockers release when the vector goes out of scope at the end. kinds_ is no widget and
    // is not blocked, but setChecked emits no click, so RadioGroup1Click stays silent.
    for (QWidget* w : findChildren<QWidget*>())
        blockers.push_back(std::make_unique<QSignalBlocker>(w));

    // A BoxType outside 0 to 3 finds no button and leaves no kind checked.
    if (QAbstractButton* item = kinds_->button(a.BoxType))
        item->setChecked(true);
    ui->CheckBox2->setChecked(a.BoxLine != 0);
    const QString width = FigurePenWidthText(a.BoxPenWidthMm);
    // Example: 0.5 shows item "0.5"; 0.25 shows item "0.3" while the attribute keeps 0.25; 0.4 has
    // no item and is put into the edit text.
    const int item = ui->ComboBox2->findText(width, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (item >= 0)
        ui->ComboBox2->setCurrentIndex(item);
    else
        ui->ComboBox2->setEditText(width);
    // The enable helpers read the check boxes, so each one runs after its box has been set.
    EnableOutlineControls();
    ui->CheckBox3->setChecked(a.BoxBrushStyle == 0);
    // A BoxPaintOp the list does not offer gives -1, which leaves the list with no item selected.
    ui->ComboBox1->setCurrentIndex(ItemOfPaintOp(a.BoxPaintOp));
    ui->TrackBar3->setValue(a.BoxBrushTrans);
    ui->Label11->setText(QString::number(a.BoxBrushTrans) + QLatin1Char('%'));
    EnableFillControls();
    ui->CheckBox1->setChecked(a.BoxRoundRect != 0);
    ui->TrackBar2->setValue(a.BoxRoundDegree);
    // The slider may clamp the value to its range, but the box shows the stored number unchanged.
    ui->Edit2->setText(QString::number(a.BoxRoundDegree));
    EnableRoundnessControls();
}

void TFormBx2::EnableOutlineControls() {
    const bool on = ui->CheckBox2->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui->Button1), static_cast<QWidget*>(ui->Label3),
                       static_cast<QWidget*>(ui->ComboBox2), static_cast<QWidget*>(ui->Label4)})
        w->setEnabled(on);
}

void TFormBx2::EnableFillControls() {
    const bool on = ui->CheckBox3->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui->Button2), static_cast<QWidget*>(ui->Label1),
                       static_cast<QWidget*>(ui->ComboBox1), static_cast<QWidget*>(ui->Label10),
                       static_cast<QWidget*>(ui->TrackBar3), static_cast<QWidget*>(ui->Label11)})
        w->setEnabled(on);
}

void TFormBx2::EnableRoundnessControls() {
    // Ellipses and circles have no corners; no kind chosen counts as a rectangle.
    const int kind = kinds_->checkedId();
    const bool corners = kind != 2 && kind != 3;
    ui->CheckBox1->setEnabled(corners);
    // An ellipse or circle turns the roundness controls off without changing BoxRoundRect.
    const bool on = corners && ui->CheckBox1->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui->TrackBar2), static_cast<QWidget*>(ui->Edit2),
                       static_cast<QWidget*>(ui->Label9)})
        w->setEnabled(on);
}

void TFormBx2::RadioGroup1Click(int index) {
    Attrs().BoxType = index;
    EnableRoundnessControls();
    host_.RedrawFigureArea();
}

void TFormBx2::CheckBox2Click() {
    Attrs().BoxLine = ui->CheckBox2->isChecked() ? 1 : 0;
    EnableOutlineControls();
    host_.RedrawFigureArea();
}

void TFormBx2::CheckBox1Click() {
    Attrs().BoxRoundRect = ui->CheckBox1->isChecked() ? 1 : 0;
    EnableRoundnessControls();
    host_.RedrawFigureArea();
}

void TFormBx2::CheckBox3Click() {
    // The sense is inverted: a checked fill box stores 0 and an unchecked one stores 1, as
    // FillControls reads it back.
    Attrs().BoxBrushStyle = ui->CheckBox3->isChecked() ? 0 : 1;
    EnableFillControls();
    host_.RedrawFigureArea();
}

void TFormBx2::ComboBox2Change() {
    // Nothing typed so far and text that is no number leave the attribute alone without a message.
    // A width that is too large or negative reports on each edit and also keeps the old width.
    // Example: "-" waits, "-1" reports, "1." stores 1.
    const TPenWidthInput input = ReadFigurePenWidth(ui->ComboBox2->currentText());
    switch (input.Result) {
    case TPenWidthInput::Pending:
    case TPenWidthInput::NotANumber:
        return;
    case TPenWidthInput::TooLarge:
        host_.ShowError(FigureWidthTooLargeMessage);
        return;
    case TPenWidthInput::Negative:
        host_.ShowError(FigureWidthNegativeMessage);
        return;
    case TPenWidthInput::Accepted:
        Attrs().BoxPenWidthMm = input.Value;
        host_.RedrawFigureArea();
        return;
    }
}

void TFormBx2::Button1Click() {
    if (const std::optional<std::uint32_t> colour = host_.ChooseColour(Attrs().BoxPenColor))
        Attrs().BoxPenColor = *colour;
    // The redraw happens even when the colour dialog was cancelled.
    host_.RedrawFigureArea();
}

void TFormBx2::Button2Click() {
    if (const std::optional<std::uint32_t> colour = host_.ChooseColour(Attrs().BoxBrushColor))
        Attrs().BoxBrushColor = *colour;
    host_.RedrawFigureArea();
}

bool TFormBx2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Edit2 && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // An empty text (arrow keys, modifiers) and backspace pass. Any other key that is not a
        // single digit beeps and is swallowed. Pasted text still reaches the box, so Edit2Change
        // checks again.
        const bool allowed = text.isEmpty() || text == QLatin1String("\b") ||
                             (text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9'));
        if (!allowed) {
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormBx2::Edit2Change() {
    // An empty box stores nothing. Any other text that is not a whole number of 0 or more is
    // reported through the host.
    const std::optional<std::int32_t> value =
        CheckFigureNumberInput(ui->Edit2->text(), [this](const QString& message) { host_.ShowError(message); });
    if (!value)
        return;
    Attrs().BoxRoundDegree = *value;
    host_.RedrawFigureArea();
}

void TFormBx2::TrackBar2Change() {
    // A change that arrives while the guard is set is undone: the slider goes back to the stored
    // value, and the blocker stops this from calling the handler again.
    if (roundnessGuard_) {
        const QSignalBlocker blocker(ui->TrackBar2);
        ui->TrackBar2->setValue(Attrs().BoxRoundDegree);
        return;
    }
    const int position = ui->TrackBar2->value();
    // A position equal to the stored roundness needs no work.
    if (position == Attrs().BoxRoundDegree)
        return;
    roundnessGuard_ = true;
    // The guard is cleared on every way out of the scope.
    const auto settled = qScopeGuard([this] { roundnessGuard_ = false; });
    const QString text = QString::number(position);
    if (ui->Edit2->text() != text)
        ui->Edit2->setText(text); // its change handler stores the value and redraws
}

void TFormBx2::ComboBox1Change() {
    // A row of -1 stores code 0.
    Attrs().BoxPaintOp = PaintOpOfItem(ui->ComboBox1->currentIndex());
    host_.RedrawFigureArea();
}

void TFormBx2::TrackBar3Change() {
    if (transparencyGuard_) {
        const QSignalBlocker blocker(ui->TrackBar3);
        ui->TrackBar3->setValue(Attrs().BoxBrushTrans);
        return;
    }
    const int position = ui->TrackBar3->value();
    if (position == Attrs().BoxBrushTrans)
        return;
    transparencyGuard_ = true;
    const auto settled = qScopeGuard([this] { transparencyGuard_ = false; });
    Attrs().BoxBrushTrans = position;
    ui->Label11->setText(QString::number(position) + QLatin1Char('%'));
    // repaint draws the label at once, so the new percentage shows before the page redraw, which
    // may take a while.
    ui->Label11->repaint();
    host_.RedrawFigureArea();
}
