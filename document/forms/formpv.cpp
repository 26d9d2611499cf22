#include "document/forms/formpv.h"

#include "ui_formpv.h"

#include "platform/formborder.h"
#include <QCloseEvent>
#include <QPainter>

TFormPv::TFormPv(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TFormPv>()) {
    ui->setupUi(this);
    // A tool window of the main window stays above it and goes with it; the hint keeps
    // it above the main window also where the window manager stacks tools freely.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    SetFormBorder(*this, TFormBorder::bsSizeToolWin);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(40, 40);
}

TFormPv::~TFormPv() = default;

void TFormPv::ShowBuffer(QImage buffer) {
    buffer_ = std::move(buffer);
    update();
}

void TFormPv::paintEvent(QPaintEvent*) {
    if (buffer_.size() != size() && FormPaint)
        FormPaint();
    QPainter painter(this);
    if (buffer_.isNull())
        painter.fillRect(rect(), QColor(192, 192, 192));
    else
        painter.drawImage(0, 0, buffer_);
}

void TFormPv::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (FormResize)
        FormResize();
}

void TFormPv::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FormShow)
        FormShow();
}

void TFormPv::closeEvent(QCloseEvent* event) {
    if (FormClose)
        FormClose();
    event->accept();
}
