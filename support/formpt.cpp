/*
 * Builds the print selection dialog and maps its two radio buttons to ids 0 and 1 through a button
 * group, so the choice is read and written as a single index.
 */
#include "support/formpt.h"

#include "ui_formpt.h"

#include "platform/formborder.h"

#include <QButtonGroup>

TFormPt::TFormPt(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFormPt>()) {
    ui->setupUi(this);
    resize(292, 80);
    SetFormBorder(*this, TFormBorder::bsToolWindow);
    items_ = new QButtonGroup(this);
    items_->addButton(ui->RadioItem0, 0);
    items_->addButton(ui->RadioItem1, 1);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormPt::~TFormPt() = default;

int TFormPt::ItemIndex() const { return items_->checkedId(); }

// An index with no button leaves the current check as it is.
void TFormPt::SetItemIndex(int index) {
    if (QAbstractButton* b = items_->button(index))
        b->setChecked(true);
}
