#pragma once
// The rich edit control: one plain text in one font, colour and paragraph alignment,
// edited in place on the page. Its option word carries ECO_VERTICAL as on Windows: with
// it set the same text is laid out in vertical columns from the right edge leftwards,
// and the caret, the selection, the arrow keys, the mouse and the input method's
// composition all follow the columns. The text and its editing live in TRichEditModel,
// where the lines go in TRichEditLayout; this widget draws them and turns keys, mouse
// and input-method events into their commands.
//
// The names that the rest of the program already used on a text edit (toPlainText,
// setPlainText, alignment, textColor, cut, copy, paste, selectAll, textChanged) keep
// their meaning here.

#include "platform/richeditlayout.h"
#include "platform/richeditmodel.h"

#include <QBasicTimer>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QTextLayout>
#include <QWidget>

#include <cstdint>

// The option word's bits that the control knows (EM_SETOPTIONS); only vertical writing
// changes what it does, the others are kept as they are set.
inline constexpr std::uint32_t ECO_AUTOVSCROLL = 0x00000040;
inline constexpr std::uint32_t ECO_AUTOHSCROLL = 0x00000080;
inline constexpr std::uint32_t ECO_VERTICAL = 0x00400000;

class TRichEdit : public QWidget {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget* parent = nullptr);

    QString toPlainText() const { return model_.Text(); }
    // Replaces the text; the caret goes to the start.
    void setPlainText(const QString& text);
    QStringList Lines() const { return model_.Lines(); }

    // The paragraph alignment of the whole text: Qt::AlignLeft, AlignRight or AlignHCenter.
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);

    // The option word (EM_GETOPTIONS / EM_SETOPTIONS with ECOOP_SET).
    std::uint32_t Options() const { return options_; }
    void SetOptions(std::uint32_t options);
    bool Vertical() const { return (options_ & ECO_VERTICAL) != 0; }

    // The clipboard and selection commands; each does nothing where there is nothing to
    // act on. Pasted text is taken as plain text.
    void cut();
    void copy();
    void paste();
    void selectAll();
    void DeleteSelection();
    void undo();
    void redo();
    // The caret to a position with nothing selected.
    void SetCaretPosition(int position);

    const TRichEditModel& Model() const { return model_; }
    // The caret in the box's coordinates (scrolling included).
    QRect CaretRect();

signals:
    // The text changed (typing, the commands, or setPlainText).
    void textChanged();
    // A mouse button went down on the box, at a point in its coordinates; emitted before
    // the box acts on it.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint point);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    // The line as shown: the caret's line carries the pre-edit text at the caret.
    QString ShownLine(int line) const;
    // A position of the text as an index into its shown line.
    int ShownIndex(int position) const;
    // The caret's position in its shown line (inside the pre-edit while composing).
    int CaretShownIndex() const;
    void Relayout();
    void EnsureCaretVisible();
    // The text position under a point of the box.
    int PositionAt(QPoint point);
    // After any edit or caret move: scroll, caret shown, input method told, repaint.
    void Changed(bool textChanged);
    bool HandleEditKey(QKeyEvent* event);
    // A caret move by the arrow keys, in the direction the writing runs.
    int MoveAlongLine(int position, bool forward, bool word) const;
    int MoveAcrossLines(int position, int lines);
    void DrawLine(QPainter& painter, int line, const QRectF& visible);

    TRichEditModel model_;
    mutable TRichEditLayout layout_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    QColor textColor_ = Qt::black;
    std::uint32_t options_ = ECO_AUTOVSCROLL | ECO_AUTOHSCROLL;
    QPointF scroll_;
    QBasicTimer blink_;
    bool caretShown_ = true;
    bool selecting_ = false;
    // Where across the lines the caret wants to stay while it moves from line to line.
    qreal preferredAcross_ = -1;
    QList<QTextLayout::FormatRange> preeditFormats_;
};
