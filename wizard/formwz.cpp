/*
 * Dialog that lays the document's images out on a page: it shows a scaled preview, lets the user
 * set magnification, columns, margins, spaces, centring and image order, and saves, loads and
 * erases named layout sets. It keeps two copies of the layout: doc_.Wizard, the applied one that
 * ::LayoutWizardImages draws, and Edited, which the change handlers fill before
 * CommitWizardSettings copies it over and the page is laid out again. The first press of BitBtn1
 * sets the dialog up from the host's page; once WzInitDone is 1, the same button accepts.
 * BitBtn4Click resets to defaults. Loading a set reruns BitBtn1Click with WzLoadingSet raised, so
 * the order list, the panels and the frame are left alone.
 */
#include "wizard/formwz.h"

#include "imaging/resample.h"
#include "platform/bmpcodec.h"
#include "platform/errors.h"
#include "platform/formborder.h"
#include "settings/sizecombo.h"
#include "document/workfiles.h"
#include "settings/appfolders.h"
#include "settings/appsettings.h"
#include "wizard/wizardorder.h"
#include "wizard/wizardsets.h"
#include "ui_formwz.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QThread>
#include <algorithm>

namespace {

// Settings key holding the name of the set last chosen, saved or loaded.
const QString LastSetKey = QStringLiteral("LastKwwizard");
const QString DamagedSetMessage = QStringLiteral("の設定が壊れているため読み込めません。");

// The order the number fields are numbered in NumberFieldChange.
enum TNumberField { fRow, fHeader, fHeaderLeft, fBaseSpace, fRightSpace, fDownSpace, fieldCount };

// Maps a field number to the layout member by reference, so NumberFieldChange and ShowNumberFields
// read and write through one switch. Any number not matched, fieldCount included, falls to
// WzDownSpace.
std::int32_t& FieldValue(TWizardLayout& layout, int field) {
    switch (field) {
    case fRow:
        return layout.WzRow;
    case fHeader:
        return layout.WzHeader;
    case fHeaderLeft:
        return layout.WzHeaderLeft;
    case fBaseSpace:
        return layout.WzBaseSpace;
    case fRightSpace:
        return layout.WzRightSpace;
    default:
        return layout.WzDownSpace;
    }
}

// Inserts a size text in numeric order and selects it, without firing a change handler.
void InsertAndSelect(QComboBox* combo, const QString& text) {
    // The blocker lasts for the whole function.
    const QSignalBlocker blocker(combo);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    const qsizetype before = items.size();
    // InsertSizeText adds the text to the copied list in numeric order and returns its index. The
    // combo only gets a new item when the list grew, so a text already present is never added
    // twice.
    const int index = InsertSizeText(items, text);
    if (items.size() > before && index >= 0)
        combo->insertItem(index, text);
    // If the text cannot be found, the current selection is left as it was.
    const int at = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        combo->setCurrentIndex(at);
}

// Shows the wait cursor for the lifetime of a scope and restores it on every exit, early returns
// included; copying is disabled so one override is never restored twice.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

// Shrinks a size to fit the box, keeping its aspect ratio. A size already inside the box, or with
// a width or height of zero or below, is returned as it is. Example: 400x300 into 200x100 first
// gives w 200, h Trunc(200 / 400 x 300) = 150; that is taller than 100, so h becomes 100 and w
// Trunc(100 / 300 x 400) = 133, giving 133x100.
QSize FitThumbnailToBox(QSize thumbnail, QSize box) {
    const Real tw = thumbnail.width(), th = thumbnail.height();
    const int bw = box.width(), bh = box.height();
    if (!(tw > 0) || !(th > 0) || (tw <= bw && th <= bh))
        return thumbnail;
    int w = 0, h = 0;
    // The longer side is fitted first; the other side is refitted only when it still overflows.
    if (tw > th) {
        w = bw;
        h = Trunc(bw / tw * th);
        if (h > bh) {
            h = bh;
            w = Trunc(bh / th * tw);
        }
    } else {
        h = bh;
        w = Trunc(bh / th * tw);
        if (w > bw) {
            w = bw;
            h = Trunc(bw / tw * th);
        }
    }
    // At least one pixel each way, so a very thin thumbnail still gets a size that can be
    // resampled.
    return QSize(std::max(w, 1), std::max(h, 1));
}

TFormWz::TFormWz(TDocument& doc, TWizardData& data, TWizardHost& host, QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TFormWz>()), doc_(doc), data_(data), host_(host),
      thumbnails_(WorkFolderThumbnails(host.WorkFolder())) {
    ui->setupUi(this);
    SetFormBorder(*this, TFormBorder::bsToolWindow);
    QFont formFont = font();
    formFont.setPixelSize(12);
    setFont(formFont);
    SetClientSize(*this, QSize(464, 332));
    ui->BitBtn6->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    // These stay disabled until the first BitBtn1Click has set the dialog up.
    for (QPushButton* b : {ui->BitBtn3, ui->BitBtn4, ui->BitBtn5, ui->BitBtn6})
        b->setEnabled(false);
    ui->BitBtn3->hide();
    ui->GroupBox1->hide();
    ui->GroupBox2->hide();
    for (int field = 0; field < fieldCount; ++field) {
        // The field numbers follow TNumberField, which must match the combo order in NumberCombo.
        QComboBox* combo = NumberCombo(field);
        // Typing "1" must stay 1, not be completed to the item "10"; Enter adds no item.
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
        connect(combo, &QComboBox::editTextChanged, this, [this, field] { NumberFieldChange(field); });
    }
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormWz::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormWz::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormWz::BitBtn4Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TFormWz::BitBtn5Click);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TFormWz::BitBtn6Click);
    connect(ui->ComboBox1, &QComboBox::activated, this, &TFormWz::ComboBox1Change);
    connect(ui->CheckBox3, &QCheckBox::clicked, this, &TFormWz::CheckBox3Click);
    connect(ui->CheckBox4, &QCheckBox::clicked, this, &TFormWz::CheckBox4Click);
    connect(ui->CheckBox5, &QCheckBox::clicked, this, &TFormWz::CheckBox5Click);
    connect(ui->ListBox1, &QListWidget::currentRowChanged, this, &TFormWz::ListBox1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormWz::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFormWz::Button2Click);
    connect(ui->ComboBox8, &QComboBox::activated, this, &TFormWz::ComboBox8Change);
    connect(ui->Button6, &QPushButton::clicked, this, &TFormWz::Button6Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TFormWz::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TFormWz::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TFormWz::Button5Click);
    // PaintBox1's paint events are taken over in eventFilter and drawn by PaintBox1Paint.
    ui->PaintBox1->installEventFilter(this);
    FormCreate();
}

TFormWz::~TFormWz() = default;

// Clears the set-loading flag and both move guards used by MoveOrderRow.
void TFormWz::FormCreate() {
    WzLoadingSet = 0;
    moving_[0] = moving_[1] = false;
}

// ---------------------------------------------------------------------------------------
// Painting

void TFormWz::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    // The preview is drawn straight onto the dialog; LayoutWizardImages rebuilds it and calls
    // update() to bring it here.
    painter.drawImage(QPoint(8, 8), data_.WizardPreview);
}

bool TFormWz::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->PaintBox1 && event->type() == QEvent::Paint) {
        PaintBox1Paint();
        // Returning true stops the paint box from painting itself over the thumbnail.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Draws the selected element's thumbnail, read from the work folder, shrunk to fit the box and
// centred on a button-coloured background. Example: box 100x80 and fitted 100x75 give an offset of
// (0, Trunc(40 - 37.5) = 2). All of it is drawn into an image first and copied to the box in one
// step.
void TFormWz::PaintBox1Paint() {
    const QSize box = ui->PaintBox1->size();
    QImage picture(box, QImage::Format_BGR888);
    picture.fill(palette().color(QPalette::Button));
    // WzSelected is -1 when the order list is empty.
    if (WzSelected >= 0 && WzSelected <= LastLayer) {
        try {
            const QImage thumbnail = ReadBmpFile(ThumbnailFileName(host_.WorkFolder(), WzSelected));
            const QSize size = FitThumbnailToBox(thumbnail.size(), box);
            QImage fitted = thumbnail;
            if (size != thumbnail.size())
                ResampleBitmap(fitted, size.width(), size.height(), thumbnail, true);
            QPainter painter(&picture);
            painter.drawImage(Trunc(box.width() / 2.0L - fitted.width() / 2.0L),
                              Trunc(box.height() / 2.0L - fitted.height() / 2.0L), fitted);
        } catch (const Exception&) {
            // No thumbnail to show: the box stays empty.
        }
    }
    QPainter painter(ui->PaintBox1);
    painter.drawImage(0, 0, picture);
}

// ---------------------------------------------------------------------------------------
// Set-up, OK and the initialise command

void TFormWz::BitBtn1Click() {
    // After set-up the button reads OK: WzOkOne 1 marks the layout as applied before the dialog is
    // accepted.
    if (WzInitDone == 1) {
        doc_.WzOkOne = 1;
        accept();
        return;
    }
    const TWizardPage page = host_.Page();
    // The host's page gives the page size and printable area; the preview is at least 1x1 and
    // starts white.
    TakeWizardPage(data_, page);
    const QSize preview = WizardPreviewSize(page);
    data_.WizardPreview = QImage(std::max(preview.width(), 1), std::max(preview.height(), 1), QImage::Format_BGR888);
    data_.WizardPreview.fill(Qt::white);

    // A layout that cannot be used (a damaged edit-data file) is replaced by the defaults.
    if (doc_.WzOkOne == 0 || !WizardLayoutUsable(data_, doc_.Layers, doc_.Wizard)) {
        BitBtn4Click();
    } else {
        // A layout already applied is shown again rather than replaced by defaults.
        const TWizardLayout& applied = doc_.Wizard;
        {
            const QSignalBlocker blocker(ui->ComboBox1);
            ui->ComboBox1->clear();
            ui->ComboBox1->addItems(host_.MainSizeList());
        }
        // The magnification text is rebuilt from the stored value in the current units, not taken
        // from the stored text.
        doc_.WzStretchText = WizardStretchText(applied.WzStretch, host_.Units());
        InsertAndSelect(ui->ComboBox1, doc_.WzStretchText);
        ShowNumberFields(applied);
        ui->CheckBox3->setChecked(applied.WzCenter == 1);
        ui->CheckBox4->setChecked(applied.WzCenterColumn == 1);
        ui->CheckBox5->setChecked(applied.WzRowCollect == 1);
        EnableAlignedControls(ui->CheckBox5->isChecked(), applied.WzHeaderLeft);
        BuildImageOrderList();
        // Edited must match the applied layout before the first layout run, or the next commit
        // would bring back stale values.
        RevertWizardSettings();
        LayoutWizardImages();
        ShowWizardSettingsPanel();
    }

    // The frame is set up only once; a set load reruns this method and must not move or grow the
    // dialog again.
    if (WzLoadingSet != 1) {
        ui->Label1->setText(QStringLiteral("画像総数： %1枚").arg(data_.WzImageCount));
        ui->BitBtn1->setText(QStringLiteral("OK"));
        ui->BitBtn1->setDefault(false);
        ui->BitBtn1->setAutoDefault(false);
        for (QPushButton* b : {ui->BitBtn3, ui->BitBtn4, ui->BitBtn5, ui->BitBtn6})
            b->setEnabled(true);
        ui->Panel2->move(216, 8);
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        // Without any screen, a 1024x768 screen is assumed for centring.
        const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
        // Example: a preview 82 pixels wider than InitialWizardPreviewSize moves Panel2 right by
        // 82 and Panel3 by 41, widens the dialog by 82 and centres it across the screen again.
        if (const int d = data_.WizardPreview.width() - InitialWizardPreviewSize.width(); d > 0) {
            ui->Panel2->move(ui->Panel2->x() + d, ui->Panel2->y());
            ui->Panel3->move(ui->Panel3->x() + d / 2, ui->Panel3->y());
            ui->Bevel1->resize(ui->Bevel1->width() + d, ui->Bevel1->height());
            SetClientSize(*this, QSize(width() + d, height()));
            move((screenSize.width() - frameGeometry().width()) / 2, y());
        }
        if (const int d = data_.WizardPreview.height() - InitialWizardPreviewSize.height(); d > 0) {
            ui->Panel3->move(ui->Panel3->x(), ui->Panel3->y() + d);
            ui->Bevel1->move(ui->Bevel1->x(), ui->Bevel1->y() + d);
            SetClientSize(*this, QSize(width(), height() + d));
            move(x(), (screenSize.height() - frameGeometry().height()) / 2);
        }
        // Both handlers toggle their group and start from a hidden group, so calling them once
        // opens the groups left open last time.
        if (ReadIniInteger(SettingsSection, QStringLiteral("WzDiskMode"), 0) == 1)
            BitBtn6Click();
        if (ReadIniInteger(SettingsSection, QStringLiteral("WzSortMode"), 0) == 1)
            BitBtn5Click();
    }
    // From here on, the next press of BitBtn1 accepts and the check boxes lay the page out when
    // clicked.
    WzInitDone = 1;
}

// Replaces the applied layout with defaults. The scope guard clears initialising_ on any exit, so
// the check box handlers lay out again afterwards.
void TFormWz::BitBtn4Click() {
    initialising_ = true;
    const auto done = qScopeGuard([this] { initialising_ = false; });
    const TWizardPage page = host_.Page();
    TakeWizardPage(data_, page);
    {
        const QSignalBlocker blocker(ui->ComboBox1);
        ui->ComboBox1->clear();
        ui->ComboBox1->addItems(host_.MainSizeList());
    }
    // The widest image and the image count are worked out again, because the defaults depend on
    // them; the emptied tile cache makes every thumbnail be resampled.
    data_.WzMaxWidth = WizardMaxWidth(data_, doc_.Layers);
    data_.WzImageCount = 0;
    for (const TWizardElement& el : data_.Elements)
        data_.WzImageCount += el.WzUsed == 1 ? 1 : 0;
    data_.EmptyTileCache();

    const TWizardDefaults defaults = DefaultWizardValues(data_, page, host_.Units());
    TWizardLayout& applied = doc_.Wizard;
    // Defaults: base space 4, aligned rows, and no margins, extra spaces or centring.
    applied.WzBaseSpace = 4;
    applied.WzStretch = defaults.WzStretch;
    doc_.WzStretchText = defaults.WzStretchText;
    applied.WzRow = defaults.WzRow;
    applied.WzHeader = applied.WzHeaderLeft = applied.WzRightSpace = applied.WzDownSpace = 0;
    applied.WzCenter = applied.WzCenterColumn = 0;
    applied.WzRowCollect = 1;
    ShowNumberFields(applied);
    InsertAndSelect(ui->ComboBox1, doc_.WzStretchText);
    ui->CheckBox3->setChecked(false);
    ui->CheckBox4->setChecked(false);
    ui->CheckBox5->setChecked(true);
    // What the boxes' handlers record while the command sets them; nothing is laid out yet.
    Edited.WzCenter = Edited.WzCenterColumn = 0;
    Edited.WzRowCollect = 1;
    // A header left of 0 also enables block centring.
    EnableAlignedControls(true, 0);

    // After an applied layout the order is rebuilt purely by name.
    if (doc_.WzOkOne == 1)
        for (int e = 0; e <= LastLayer; ++e)
            doc_.Layers[e].WzPrint = -1;
    BuildImageOrderList();
    ui->ListBox1->update();
    ui->PaintBox1->update();
    if (doc_.WzOkOne == 1)
        WzDefaultsUsed = 1;
    // WzOkOne 0 means no applied layout, so a later set-up in BitBtn1Click starts from defaults
    // again.
    doc_.WzOkOne = 0;

    // Edited takes the new defaults before the page is laid out with them.
    RevertWizardSettings();
    ui->CheckBox3->setEnabled(true);
    LayoutWizardImages();
    ShowWizardSettingsPanel();
}

// BitBtn3 is hidden, but MoveOrderRow reuses this handler to commit and lay out.
void TFormWz::BitBtn3Click() { CommitWizardSettingsAndLayout(); }

void TFormWz::ShowNumberFields(const TWizardLayout& layout) {
    // FieldValue needs a non-const layout, hence the copy. The blocker keeps setEditText from
    // calling NumberFieldChange and laying the page out once per field.
    TWizardLayout values = layout;
    for (int field = 0; field < fieldCount; ++field) {
        const QSignalBlocker blocker(NumberCombo(field));
        NumberCombo(field)->setEditText(QString::number(FieldValue(values, field)));
    }
}

QComboBox* TFormWz::NumberCombo(int field) const {
    QComboBox* const combos[fieldCount] = {ui->ComboBox2, ui->ComboBox3, ui->ComboBox7,
                                           ui->ComboBox4, ui->ComboBox5, ui->ComboBox6};
    // Numbers out of range are clamped to the first or last combo.
    return combos[std::clamp(field, 0, fieldCount - 1)];
}

// The column count, its label and cell centring only work with aligned rows; block centring needs
// aligned rows and a header left of 0, since a left margin turns block centring off in the layout.
void TFormWz::EnableAlignedControls(bool aligned, std::int32_t headerLeft) {
    ui->ComboBox2->setEnabled(aligned);
    ui->Label2->setEnabled(aligned);
    ui->CheckBox4->setEnabled(aligned);
    ui->CheckBox3->setEnabled(headerLeft == 0 && aligned);
}

// ---------------------------------------------------------------------------------------
// The two copies of the layout

void TFormWz::CommitWizardSettings() {
    // CommitImageOrder writes order numbers only for the rows in the list, so elements beyond them
    // keep theirs.
    doc_.Wizard = Edited;
    doc_.WzStretchText = EditedStretchText;
    CommitImageOrder(doc_.Layers, data_, ui->ListBox1->count());
}

// Discards any edits not yet committed.
void TFormWz::RevertWizardSettings() {
    Edited = doc_.Wizard;
    EditedStretchText = doc_.WzStretchText;
}

void TFormWz::CommitWizardSettingsAndLayout() {
    CommitWizardSettings();
    LayoutWizardImages();
}

void TFormWz::LayoutWizardImages() {
    const BusyCursor busy;
    ::LayoutWizardImages(data_, doc_.Layers, doc_.Wizard, thumbnails_);
    update();
}

void TFormWz::ShowWizardSettingsPanel() {
    // While a set loads, the controls keep their current visibility.
    if (WzLoadingSet == 1)
        return;
    for (QWidget* w : {static_cast<QWidget*>(ui->Label2), static_cast<QWidget*>(ui->Label3),
                       static_cast<QWidget*>(ui->Label5), static_cast<QWidget*>(ui->Label17),
                       static_cast<QWidget*>(ui->Label4), static_cast<QWidget*>(ui->Label6),
                       static_cast<QWidget*>(ui->Label7), static_cast<QWidget*>(ui->ComboBox1),
                       static_cast<QWidget*>(ui->ComboBox2), static_cast<QWidget*>(ui->ComboBox3),
                       static_cast<QWidget*>(ui->ComboBox4), static_cast<QWidget*>(ui->ComboBox5),
                       static_cast<QWidget*>(ui->ComboBox6), static_cast<QWidget*>(ui->ComboBox7),
                       static_cast<QWidget*>(ui->CheckBox3), static_cast<QWidget*>(ui->CheckBox4),
                       static_cast<QWidget*>(ui->CheckBox5)})
        w->show();
    ui->Panel2->update();
}

// ---------------------------------------------------------------------------------------
// Setting changes

void TFormWz::NumberFieldChange(int field) {
    const TWizardNumber number = CheckWizardNumber(NumberCombo(field)->currentText());
    // An empty field is ignored, so clearing it while typing changes nothing. A refused text shows
    // an error and leaves Edited as it was.
    if (number.Result == TWizardNumber::Empty)
        return;
    if (number.Result == TWizardNumber::Refused) {
        host_.ShowError(InvalidWizardInputMessage);
        return;
    }
    // Each accepted text is committed at once: typing "12" lays the page out for 1 and then for
    // 12.
    FieldValue(Edited, field) = number.Value;
    if (field == fHeaderLeft)
        ui->CheckBox3->setEnabled(number.Value == 0 && ui->CheckBox5->isChecked());
    CommitWizardSettingsAndLayout();
}

void TFormWz::CheckBox3Click() {
    Edited.WzCenter = ui->CheckBox3->isChecked() ? 1 : 0;
    // The value is always recorded in Edited, but the page is only laid out once set-up is done
    // and BitBtn4Click is not setting the boxes.
    if (WzInitDone == 1 && !initialising_)
        CommitWizardSettingsAndLayout();
}

void TFormWz::CheckBox4Click() {
    Edited.WzCenterColumn = ui->CheckBox4->isChecked() ? 1 : 0;
    if (WzInitDone == 1 && !initialising_)
        CommitWizardSettingsAndLayout();
}

void TFormWz::CheckBox5Click() {
    const bool aligned = ui->CheckBox5->isChecked();
    Edited.WzRowCollect = aligned ? 1 : 0;
    // Uses the header left being edited, not the applied one.
    EnableAlignedControls(aligned, Edited.WzHeaderLeft);
    if (WzInitDone == 1 && !initialising_)
        CommitWizardSettingsAndLayout();
}

void TFormWz::ShowMagnification(const QString& text) { InsertAndSelect(ui->ComboBox1, text); }

void TFormWz::ComboBox1Change() {
    QString text = ui->ComboBox1->currentText();
    // The entry for uneven sizes is ignored.
    if (text == UnevenSizeText)
        return;
    // The cache is emptied before the choice is checked, so even a refused choice makes the next
    // layout resample every thumbnail.
    data_.EmptyTileCache();
    const TSizeUnits units = host_.Units();
    if (text == FreeSizeText) {
        // The prompt starts from the number in the edited text; cancelling gives that start value
        // back.
        const std::optional<std::int32_t> shown = SizeTextNumber(EditedStretchText);
        const QString start = shown ? QString::number(*shown) : QString();
        const QString answer = host_.InputBox(FreeEntryTitle, FreeEntryPrompt(units), start).value_or(start);
        const std::optional<QString> chosen = FreeEntrySizeText(answer, units);
        // A free entry that is out of range is reported, and the combo shows the applied text
        // again.
        if (!chosen) {
            host_.ShowError(SizeRangeMessage);
            ShowMagnification(doc_.WzStretchText);
            return;
        }
        text = *chosen;
        ShowMagnification(text);
    }
    const std::optional<Real> q = WizardChoicePercent(text, units);
    // CheckWizardStretch takes a fraction: "22%" gives 22 and is checked as 0.22. A text that
    // gives no percent counts as below one percent.
    const TStretchProblem problem =
        q ? CheckWizardStretch(data_, doc_.Layers, double(*q / 100)) : TStretchProblem::BelowOnePercent;
    if (problem != TStretchProblem::None) {
        host_.ShowError(problem == TStretchProblem::TooLarge ? MagnificationTooLargeMessage : SizeRangeMessage);
        ShowMagnification(doc_.WzStretchText);
        return;
    }
    // Text and value are both stored in Edited and then committed together.
    EditedStretchText = text;
    Edited.WzStretch = double(*q / 100);
    CommitWizardSettingsAndLayout();
}

// ---------------------------------------------------------------------------------------
// The order list

void TFormWz::BuildImageOrderList() {
    // While a set loads, the order the user arranged is kept.
    if (WzLoadingSet == 1)
        return;
    // Fills data_.WzOrder and gives the names in that order. The blocker keeps ListBox1Click from
    // firing while the list is refilled; the first row is selected, so moving up is disabled.
    const QStringList names = BuildImageOrder(doc_.Layers, data_);
    {
        const QSignalBlocker blocker(ui->ListBox1);
        ui->ListBox1->clear();
        ui->ListBox1->addItems(names);
        if (!names.isEmpty())
            ui->ListBox1->setCurrentRow(0);
    }
    WzSelected = names.isEmpty() ? -1 : data_.WzOrder[0];
    ui->Button1->setEnabled(false);
}

void TFormWz::ListBox1Click() {
    const int row = ui->ListBox1->currentRow();
    // The row is -1 when the list is empty; WzOrder is only indexed inside ElementCount.
    if (row < 0 || row >= ElementCount)
        return;
    WzSelected = data_.WzOrder[std::size_t(row)];
    ui->PaintBox1->update();
    // Up is disabled on the first row, down on the last.
    ui->Button1->setEnabled(row != 0);
    ui->Button2->setEnabled(row != ui->ListBox1->count() - 1);
}

void TFormWz::Button1Click() { MoveOrderRow(-1); }
void TFormWz::Button2Click() { MoveOrderRow(1); }

// Moves the current row one place up (step -1) or down (step 1) in both data_.WzOrder and the
// list, then commits and lays out. Example: rows A, B, C with row 2 current and step -1 give A, C,
// B with row 1 current. A second move in the same direction while one is running is ignored.
void TFormWz::MoveOrderRow(int step) {
    bool& moving = moving_[step < 0 ? 0 : 1];
    const int row = ui->ListBox1->currentRow();
    const int target = row + step;
    if (moving || row < 0 || target < 0 || target >= ui->ListBox1->count())
        return;
    moving = true;
    std::swap(data_.WzOrder[std::size_t(row)], data_.WzOrder[std::size_t(target)]);
    {
        const QSignalBlocker blocker(ui->ListBox1);
        QListWidgetItem* item = ui->ListBox1->takeItem(row);
        ui->ListBox1->insertItem(target, item);
        ui->ListBox1->setCurrentRow(target);
    }
    ui->Button1->setEnabled(target != 0);
    ui->Button2->setEnabled(target != ui->ListBox1->count() - 1);
    WzSelected = data_.WzOrder[std::size_t(target)];
    ui->PaintBox1->update();
    // Commits Edited along with the new order, so any pending setting is applied too.
    BitBtn3Click();
    moving = false;
}

// ---------------------------------------------------------------------------------------
// The two groups

void TFormWz::BitBtn5Click() {
    // Shows or hides the sort group to the right of Panel2 and widens or narrows the dialog by the
    // group's width plus 6. The state is saved for the next set-up.
    const int delta = ui->GroupBox1->width() + 6;
    if (!SortGroupShown) {
        ui->GroupBox1->move(ui->Panel2->x() + ui->Panel2->width() + 8, 8);
        ui->GroupBox1->show();
        SetClientSize(*this, QSize(width() + delta, height()));
        // The list only takes focus once set-up is done.
        if (WzInitDone == 1)
            ui->ListBox1->setFocus();
        SortGroupShown = true;
    } else {
        ui->GroupBox1->hide();
        SetClientSize(*this, QSize(width() - delta, height()));
        SortGroupShown = false;
    }
    WriteIniInteger(SettingsSection, QStringLiteral("WzSortMode"), SortGroupShown ? 1 : 0);
}

void TFormWz::BitBtn6Click() {
    // Shows or hides the disk group, changing the dialog's height by the group's height plus 8;
    // the state is saved for the next set-up.
    const int delta = ui->GroupBox2->height() + 8;
    DiskGroupShown = !DiskGroupShown;
    ui->GroupBox2->setVisible(DiskGroupShown);
    SetClientSize(*this, QSize(width(), height() + (DiskGroupShown ? delta : -delta)));
    WriteIniInteger(SettingsSection, QStringLiteral("WzDiskMode"), DiskGroupShown ? 1 : 0);
}

// ---------------------------------------------------------------------------------------
// The setting sets

QString TFormWz::SetFileName() const { return WizardSetFileName(AppFolders().ProgramDataFolder); }

// The save, load and erase buttons for the chosen set.
void TFormWz::EnableSetButtons(bool enabled) {
    for (QPushButton* b : {ui->Button3, ui->Button4, ui->Button5})
        b->setEnabled(enabled);
}

// Fills the set list from the sets file with NoWizardSetName first at index 0. From the command,
// the last-used name is selected if it is still there; otherwise index 0 stays chosen and the set
// buttons are disabled.
void TFormWz::FillSetList(bool fromCommand) {
    {
        const QSignalBlocker blocker(ui->ComboBox8);
        ui->ComboBox8->clear();
        ui->ComboBox8->addItems(TWizardSets(SetFileName()).Names());
        ui->ComboBox8->insertItem(0, NoWizardSetName);
        ui->ComboBox8->setCurrentIndex(0);
        if (fromCommand) {
            const QString last = ReadIniString(SettingsSection, LastSetKey, NoWizardSetName);
            const int at = ui->ComboBox8->findText(last, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (at >= 0)
                ui->ComboBox8->setCurrentIndex(at);
        }
    }
    if (fromCommand && ui->ComboBox8->currentIndex() == 0)
        EnableSetButtons(false);
}

void TFormWz::ComboBox8Change() {
    // Index 0 is the no-set entry; its text is remembered as well.
    EnableSetButtons(ui->ComboBox8->currentIndex() != 0);
    WriteIniString(SettingsSection, LastSetKey, ui->ComboBox8->currentText());
}

bool TFormWz::WriteSetWithPause(const QString& name, const std::function<void()>& written) {
    // Pending events are handled first so the dialog repaints before the wait cursor appears.
    QCoreApplication::processEvents();
    const BusyCursor busy;
    // Saves the applied layout, doc_.Wizard, not Edited.
    if (!TWizardSets(SetFileName()).Write(name, doc_.Wizard)) {
        host_.ShowError(QStringLiteral("設定を保存出来ませんでした。\r") + SetFileName());
        return false;
    }
    // The callback only runs after a successful write.
    if (written)
        written();
    WriteIniString(SettingsSection, LastSetKey, name);
    // The hourglass stays a moment so that the save is seen to happen.
    QThread::msleep(static_cast<unsigned long>(std::max(SavePause, 0)));
    return true;
}

// Saves the applied layout under a new name. Cancelling does nothing. The reserved name, an empty
// name and brackets are refused; an existing name is overwritten only once the user agrees.
void TFormWz::Button6Click() {
    const std::optional<QString> entered =
        host_.InputBox(QStringLiteral("新規保存"), QStringLiteral("設定の名前を入力して下さい"), QString());
    if (!entered)
        return;
    const QString name = *entered;
    if (name == NoWizardSetName) {
        host_.ShowError(QStringLiteral("保存名<未指定>は使用出来ません。"));
        return;
    }
    if (name.isEmpty()) {
        host_.ShowError(QStringLiteral("名前が入力されていません。"));
        return;
    }
    // A bracket would end the section's name in the file: the set could never be found again.
    if (name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']'))) {
        host_.ShowError(QStringLiteral("保存名に [ ] は使用出来ません。"));
        return;
    }
    if (TWizardSets(SetFileName()).Exists(name) &&
        !host_.AskYesNo(QStringLiteral("\r") + name + QStringLiteral("はすでに存在します。上書きしてよろしいですか？")))
        return;
    // The callback refills the list, selects the new name and enables the set buttons. It captures
    // name by reference; WriteSetWithPause calls it before returning.
    WriteSetWithPause(name, [this, &name] {
        FillSetList(false);
        const QSignalBlocker blocker(ui->ComboBox8);
        const int at = ui->ComboBox8->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0)
            ui->ComboBox8->setCurrentIndex(at);
        EnableSetButtons(true);
    });
}

// Overwrites the chosen set with the applied layout; index 0 means no set.
void TFormWz::Button3Click() {
    if (ui->ComboBox8->currentIndex() <= 0)
        return;
    WriteSetWithPause(ui->ComboBox8->currentText());
}

void TFormWz::Button4Click() {
    if (ui->ComboBox8->currentIndex() <= 0)
        return;
    const QString name = ui->ComboBox8->currentText();
    // Read replaces the whole copy when it loads and leaves it as it was otherwise.
    TWizardLayout read = doc_.Wizard;
    switch (TWizardSets(SetFileName()).Read(name, read)) {
    case TWizardSets::TRead::Missing:
        host_.ShowError(name + QStringLiteral("が見つかりません。"));
        return;
    case TWizardSets::TRead::Damaged:
        host_.ShowError(name + DamagedSetMessage);
        return;
    case TWizardSets::TRead::Loaded:
        break;
    }
    // Nothing of a set is applied unless all of it can be used.
    if (CheckWizardStretch(data_, doc_.Layers, read.WzStretch) == TStretchProblem::TooLarge) {
        host_.ShowError(MagnificationTooLargeMessage);
        return;
    }
    if (!WizardLayoutUsable(data_, doc_.Layers, read)) {
        host_.ShowError(name + DamagedSetMessage);
        return;
    }
    // The stretch text is cleared because BitBtn1Click rebuilds it from WzStretch in the current
    // units; the cache is emptied so every tile is resampled.
    doc_.Wizard = read;
    doc_.WzStretchText.clear();
    data_.EmptyTileCache();
    WriteIniString(SettingsSection, LastSetKey, name);

    // WzInitDone 0 makes BitBtn1Click set up instead of accepting, WzOkOne 1 sends it down the
    // branch that shows doc_.Wizard, and WzLoadingSet 1 skips the order list, the panel and the
    // frame. The guard restores all three afterwards, so a load never marks the layout as applied.
    const std::int32_t okOne = doc_.WzOkOne;
    WzInitDone = 0;
    doc_.WzOkOne = 1;
    WzLoadingSet = 1;
    const auto done = qScopeGuard([this, okOne] {
        WzLoadingSet = 0;
        doc_.WzOkOne = okOne;
        WzInitDone = 1;
    });
    BitBtn1Click();
}

// Erases the chosen set once confirmed. The list is refilled with the no-set entry chosen, so the
// set buttons are disabled; if the erased set was the last used, the remembered name goes back to
// NoWizardSetName.
void TFormWz::Button5Click() {
    if (ui->ComboBox8->currentIndex() <= 0)
        return;
    const QString name = ui->ComboBox8->currentText();
    if (!host_.AskYesNo(QStringLiteral("\r") + name + QStringLiteral("を削除します。よろしいですか？")))
        return;
    if (!TWizardSets(SetFileName()).Erase(name)) {
        host_.ShowError(name + QStringLiteral("を削除出来ませんでした。"));
        return;
    }
    FillSetList(false);
    EnableSetButtons(false);
    if (ReadIniString(SettingsSection, LastSetKey, NoWizardSetName) == name)
        WriteIniString(SettingsSection, LastSetKey, NoWizardSetName);
    host_.ShowMessage(QStringLiteral("確認"), QStringLiteral("削除しました。"));
}
