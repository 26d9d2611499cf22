/*
 * Fills the about box from the constants of aboutinfo.h and the style's information icon, and
 * wires its two buttons: one accepts, the other opens the home-page address in the desktop's
 * browser.
 */
#include "support/form8.h"

#include "platform/formborder.h"
#include "support/aboutinfo.h"
#include "ui_form8.h"

#include <QDesktopServices>
#include <QStyle>
#include <QUrl>

TForm8::TForm8(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TForm8>()) {
    ui->setupUi(this);
    resize(359, 141);
    SetFormBorder(*this, TFormBorder::bsDialog);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    QFont name = ui->ProductName->font();
    name.setBold(true);
    ui->ProductName->setFont(name);
    // The version label puts a fixed word before the constant; the home-page button shows the same
    // constant it opens, so the two cannot differ.
    ui->Version->setText(QStringLiteral("Version ") + QString::fromUtf8(KwVersionNumber));
    ui->Copyright->setText(QString::fromUtf8(KwRightsNotice));
    ui->Comments->setText(QString::fromUtf8(KwContactLine));
    ui->BitBtn2->setText(QString::fromUtf8(KwHomePageAddress));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm8::BitBtn2Click);
}

TForm8::~TForm8() = default;

void TForm8::BitBtn2Click() {
    // A fixed address of ours: nothing from outside reaches what is opened.
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(KwHomePageAddress)));
}
