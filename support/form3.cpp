#include "support/form3.h"

#include "ui_form3.h"

#include "platform/formborder.h"

#include <QApplication>
#include <QKeyEvent>

std::optional<std::int32_t> ParseUserPaperMillimetres(const QString& text) {
    // Nine digits at most, so that the value is read without overflow before the range
    // test refuses it.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    std::int32_t value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    if (value < MinUserPaperMm || value > MaxUserPaperMm)
        return std::nullopt;
    return value;
}

TForm3::TForm3(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TForm3>()) {
    ui->setupUi(this);
    resize(263, 80);
    SetFormBorder(*this, TFormBorder::bsToolWindow);
    for (QLineEdit* edit : {ui->Edit1, ui->Edit2}) {
        // Sizes are typed as plain digits: no input method composes text into them.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->installEventFilter(this);
    }
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TForm3::~TForm3() = default;

void TForm3::UseShortLayout() {
    ui->Label5->hide();
    ui->Edit3->hide();
    const auto top = [](QWidget* w, int y) { w->move(w->x(), y); };
    top(ui->Label3, 10);
    top(ui->Edit1, 8);
    top(ui->Label1, 11);
    top(ui->Label4, 42);
    top(ui->Edit2, 38);
    top(ui->Label2, 41);
    SetClientSize(*this, QSize(263, 65));
}

void TForm3::Edit1KeyPress(QObject*, QChar& key) {
    if ((key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QChar(0x08))
        return;
    key = QChar();
    QApplication::beep();
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == ui->Edit1 || watched == ui->Edit2)) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const QString text = keyEvent->text();
        // Only keys that type a character reach the filter, as on Windows; Enter and
        // Escape belong to the dialog's buttons, Delete edits as it always does.
        const bool typesCharacter = !text.isEmpty() && keyEvent->key() != Qt::Key_Return &&
                                    keyEvent->key() != Qt::Key_Enter && keyEvent->key() != Qt::Key_Escape &&
                                    keyEvent->key() != Qt::Key_Tab && keyEvent->key() != Qt::Key_Backtab &&
                                    keyEvent->key() != Qt::Key_Delete;
        if (typesCharacter) {
            QChar key = text.front();
            Edit1KeyPress(watched, key);
            if (key.isNull())
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
