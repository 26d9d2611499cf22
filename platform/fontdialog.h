#pragma once
// The font dialog of the text commands: face, size, underline and strike-out from Qt's
// font dialog, with bold, italic and the text colour beside them as the Windows dialog
// offers them. The
// size is shown in points as there; callers give and take Windows font heights.
//
// A face that is not installed (a Windows face name read from a file) is shown as the
// face it is drawn with; when the user leaves that face as it is, the name given comes
// back unchanged.

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>

#include <cstdint>

class QCheckBox;
class QFontDialog;
class QLineEdit;
class QPushButton;

// The sample the dialog shows a face with.
inline const QString FontSampleText = QStringLiteral("Aaあぁアァ亜宇");

class TFontDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFontDialog(QWidget* parent = nullptr);

    // The font shown: face and style of `font`, its size from the Windows height.
    void SetFont(const QFont& font, std::int32_t height, const QColor& color);
    // The chosen face and style (no size), its Windows height, and its colour.
    QFont SelectedFont() const;
    std::int32_t SelectedHeight() const;
    QColor SelectedColor() const { return color_; }
    void SetSelectedColor(const QColor& color);

    // The embedded Qt dialog, where the face, style and size are chosen.
    QFontDialog* FontPanel() const { return panel_; }

    // The panel's sample line.
    QLineEdit* Sample() const;

private:
    qreal DotsPerInch() const;
    void UpdateSample();

    QFontDialog* panel_ = nullptr;
    QPushButton* colorButton_ = nullptr;
    // Bold and italic apart from the face's own styles: the IPA faces have none, and the
    // text is drawn bold or slanted all the same.
    QCheckBox* bold_ = nullptr;
    QCheckBox* italic_ = nullptr;
    QColor color_ = Qt::black;
    QString givenFamily_;
    QString shownFamily_;
};
