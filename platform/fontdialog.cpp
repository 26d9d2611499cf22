#include "platform/fontdialog.h"

#include "platform/textout.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// A face's style as the catalogues name it, word by word ("Bold Italic" as "太字 斜体");
// the name as it is when a word has no translation.
QString TranslatedStyleName(const QString& style) {
    QStringList words = style.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words) {
        const QByteArray source = word.toUtf8();
        const QString translated = QCoreApplication::translate("QFontDatabase", source.constData());
        if (translated == word)
            return style;
        word = translated;
    }
    return words.isEmpty() ? style : words.join(QLatin1Char(' '));
}

// Shows a style list's names translated; the list keeps Qt's, by which the panel finds
// the faces' sizes and fonts.
class TStyleNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override {
        return TranslatedStyleName(value.toString());
    }
};

// Qt's font panel writes its sample and the faces' style names in English: the sample
// becomes a Japanese one, and the style names are shown translated in the list and in
// the box above it, which only shows the list's choice.
void SpeakJapanese(QFontDialog& panel) {
    QListView* styles = nullptr;
    for (QLabel* label : panel.findChildren<QLabel*>())
        if (auto* list = qobject_cast<QListView*>(label->buddy()); list && label->text() == QFontDialog::tr("Font st&yle"))
            styles = list;
    if (styles)
        styles->setItemDelegate(new TStyleNameDelegate(styles));
    for (QLineEdit* edit : panel.findChildren<QLineEdit*>()) {
        if (qobject_cast<QGroupBox*>(edit->parentWidget())) {
            edit->setText(FontSampleText);
        } else if (edit->isReadOnly() && styles) {
            // Of the read-only boxes only the style box shows the style list's choice; a
            // family's name stays as it is, whatever its words.
            QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, styles](const QString& text) {
                if (text != styles->currentIndex().data().toString())
                    return;
                const QString shown = TranslatedStyleName(text);
                if (shown != text)
                    edit->setText(shown);
            });
        }
    }
}

} // namespace

TFontDialog::TFontDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("フォント"));
    panel_ = new QFontDialog(this);
    panel_->setWindowFlags(Qt::Widget);
    panel_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    SpeakJapanese(*panel_);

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
    // The panel is a dialog of its own: Escape pressed in one of its lists would close
    // the panel alone and leave this dialog empty. Whatever ends the panel ends this
    // dialog, and the panel stays in it.
    connect(panel_, &QDialog::finished, this, [this](int result) {
        panel_->setVisible(true);
        done(result == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected);
    });

    // The sample shows the text as it will be drawn: the bold and italic boxes and the
    // colour, which the panel knows nothing of.
    connect(panel_, &QFontDialog::currentFontChanged, this, &TFontDialog::UpdateSample);
    connect(bold_, &QCheckBox::toggled, this, &TFontDialog::UpdateSample);
    connect(italic_, &QCheckBox::toggled, this, &TFontDialog::UpdateSample);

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
    UpdateSample();
}

QLineEdit* TFontDialog::Sample() const {
    for (QLineEdit* edit : panel_->findChildren<QLineEdit*>())
        if (qobject_cast<QGroupBox*>(edit->parentWidget()))
            return edit;
    return nullptr;
}

void TFontDialog::UpdateSample() {
    QLineEdit* sample = Sample();
    if (!sample || !bold_ || !italic_)
        return;
    // The panel reads its current font back from the sample, so the face, size and lines
    // stay the panel's; only the style and colour are added.
    QFont font = sample->font();
    font.setBold(bold_->isChecked());
    font.setItalic(italic_->isChecked());
    if (font != sample->font())
        sample->setFont(font);
    QPalette palette = sample->palette();
    palette.setColor(QPalette::Text, color_);
    sample->setPalette(palette);
}
