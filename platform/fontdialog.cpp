#include "platform/fontdialog.h"

#include "platform/textout.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFontDialog::TFontDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("フォント"));
    panel_ = new QFontDialog(this);
    panel_->setWindowFlags(Qt::Widget);
    panel_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);

    auto* label = new QLabel(QStringLiteral("色(&C):"), this);
    colorButton_ = new QPushButton(this);
    colorButton_->setObjectName(QStringLiteral("FontColorButton"));
    colorButton_->setFixedWidth(80);
    label->setBuddy(colorButton_);
    connect(colorButton_, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(color_, this, QString(), QColorDialog::DontUseNativeDialog);
        if (chosen.isValid())
            SetSelectedColor(chosen);
    });
    bold_ = new QCheckBox(QStringLiteral("太字(&B)"), this);
    bold_->setObjectName(QStringLiteral("FontBoldBox"));
    italic_ = new QCheckBox(QStringLiteral("斜体(&I)"), this);
    italic_->setObjectName(QStringLiteral("FontItalicBox"));
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(bold_);
    colorRow->addWidget(italic_);
    colorRow->addSpacing(16);
    colorRow->addWidget(label);
    colorRow->addWidget(colorButton_);
    colorRow->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel_);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
    SetSelectedColor(color_);
}

qreal TFontDialog::DotsPerInch() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

void TFontDialog::SetFont(const QFont& font, std::int32_t height, const QColor& color) {
    givenFamily_ = FaceWithoutAt(font.family());
    // Shown as the face it is drawn with, which the list of installed faces holds.
    QFont shown = font;
    shown.setFamily(givenFamily_);
    shownFamily_ = QFontInfo(shown).family();
    shown.setFamily(shownFamily_);
    const qreal points = PointsFromWindowsHeight(height, DotsPerInch());
    if (points > 0)
        shown.setPointSizeF(points);
    panel_->setCurrentFont(shown);
    bold_->setChecked(font.bold());
    italic_->setChecked(font.italic());
    SetSelectedColor(color);
}

QFont TFontDialog::SelectedFont() const {
    QFont font = panel_->currentFont();
    if (font.family() == shownFamily_ && !givenFamily_.isEmpty())
        font.setFamily(givenFamily_);
    font.setBold(bold_->isChecked());
    font.setItalic(italic_->isChecked());
    return font;
}

std::int32_t TFontDialog::SelectedHeight() const {
    const QFont font = panel_->currentFont();
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / DotsPerInch();
    return WindowsHeightFromPoints(points, DotsPerInch());
}

void TFontDialog::SetSelectedColor(const QColor& color) {
    color_ = color;
    QPixmap swatch(48, 12);
    swatch.fill(color);
    colorButton_->setIcon(QIcon(swatch));
    colorButton_->setIconSize(swatch.size());
}
