/*
 * Implements a text box widget. It keeps text, caret, selection, undo and the input-method
 * composition in model_, keeps geometry in layout_, and draws everything itself. Every edit or
 * caret move ends in Changed, which refreshes the layout, scrolls the caret into view, restarts
 * the blink and informs the input method; it emits textChanged only when the text changed. The
 * composition is not part of the line texts. ShownLine and ShownIndex splice it into the caret's
 * line for layout and drawing, and PositionAt maps shown indexes back. preferredAcross_ holds the
 * caret's coordinate across lines during line-to-line moves, and -1 means none.
 */
#include "platform/richedit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>

namespace {

// Centre wins when both centre and right bits are set; anything else counts as left.
TTextAlignment AlignmentOf(Qt::Alignment a) {
    if (a & Qt::AlignHCenter)
        return TTextAlignment::Center;
    if (a & Qt::AlignRight)
        return TTextAlignment::Right;
    return TTextAlignment::Left;
}

// Keys that a text box keeps for itself even where a menu item of the window has them as
// its shortcut (Ctrl+C, Ctrl+V, Delete...).
bool IsEditingKey(QKeyEvent* e) {
    // Checks the platform's standard bindings first, so whatever keys the system gives these
    // actions are kept.
    for (QKeySequence::StandardKey k :
         {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::SelectAll, QKeySequence::Undo,
          QKeySequence::Redo, QKeySequence::Delete, QKeySequence::Backspace})
        if (e->matches(k))
            return true;
    switch (e->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Home:
    case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Return: case Qt::Key_Enter:
    case Qt::Key_Backspace: case Qt::Key_Delete:
        // Navigation and editing keys stay with the text box unless Alt is held.
        return !(e->modifiers() & Qt::AltModifier);
    default:
        break;
    }
    // Printable characters typed with no modifier other than Shift are kept too.
    const Qt::KeyboardModifiers m = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return m == Qt::NoModifier && !e->text().isEmpty() && e->text().at(0).isPrint();
}

} // namespace

TRichEdit::TRichEdit(QWidget* parent) : QWidget(parent) {
    // Input-method events are needed for composition. The opaque attribute is valid because
    // paintEvent fills the whole rectangle.
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // No context-menu event is sent here or to the parent, so a right click is reported only
    // through MouseDown.
    setContextMenuPolicy(Qt::PreventContextMenu);
    Relayout();
}

void TRichEdit::setPlainText(const QString& text) {
    model_.SetText(text);
    scroll_ = QPointF();
    // The new text invalidates both the scroll offset and the remembered coordinate across lines.
    preferredAcross_ = -1;
    Changed(true);
}

void TRichEdit::setAlignment(Qt::Alignment alignment) {
    // Only the horizontal bits are kept; with none left, the alignment falls back to left.
    alignment_ = alignment & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter);
    if (!alignment_)
        alignment_ = Qt::AlignLeft;
    Changed(false);
}

void TRichEdit::setTextColor(const QColor& color) {
    textColor_ = color;
    // Colour does not change geometry, so a repaint is enough without Changed.
    update();
}

void TRichEdit::SetOptions(std::uint32_t options) {
    options_ = options;
    // The remembered coordinate and scroll offset belong to the geometry before the change, so
    // both are dropped.
    preferredAcross_ = -1;
    scroll_ = QPointF();
    Changed(false);
}

void TRichEdit::cut() {
    if (!model_.HasSelection())
        return;
    // Copies before deleting, so the clipboard gets the text being removed.
    copy();
    DeleteSelection();
}

void TRichEdit::copy() {
    if (model_.HasSelection())
        QGuiApplication::clipboard()->setText(model_.SelectedText());
}

void TRichEdit::paste() {
    // Only the plain text of whatever was copied: formatting stays behind.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasText())
        return;
    // Insert reports whether the text changed, and that decides whether textChanged is emitted.
    Changed(model_.Insert(mime->text()));
}

void TRichEdit::selectAll() {
    model_.SelectAll();
    Changed(false);
}

void TRichEdit::DeleteSelection() { Changed(model_.DeleteSelection()); }
void TRichEdit::undo() { Changed(model_.Undo()); }
void TRichEdit::redo() { Changed(model_.Redo()); }

void TRichEdit::SetCaretPosition(int position) {
    model_.SetCaret(position);
    preferredAcross_ = -1;
    Changed(false);
}

// ---------------------------------------------------------------------------------------
// Shown lines and the caret

QString TRichEdit::ShownLine(int line) const {
    // Example: line "abcd" with the caret after "ab" and composition "xy" is shown as "abxycd".
    QString text = model_.LineText(line);
    if (!model_.Preedit().isEmpty() && line == model_.LineOf(model_.Caret()))
        text.insert(model_.Caret() - model_.LineStart(line), model_.Preedit());
    return text;
}

int TRichEdit::ShownIndex(int position) const {
    const int line = model_.LineOf(position);
    int index = position - model_.LineStart(line);
    // Only positions after the caret on its own line move past the composition. Example: with "xy"
    // at index 2, position "c" goes from index 2 to 4, while the caret itself stays at 2.
    if (!model_.Preedit().isEmpty() && position > model_.Caret() && line == model_.LineOf(model_.Caret()))
        index += static_cast<int>(model_.Preedit().size());
    return index;
}

int TRichEdit::CaretShownIndex() const {
    // Places the caret inside the composition at the cursor the input method gave.
    return ShownIndex(model_.Caret()) + (model_.Preedit().isEmpty() ? 0 : model_.PreeditCursor());
}

void TRichEdit::Relayout() { layout_.Configure(font(), Vertical(), AlignmentOf(alignment_), width()); }

QRect TRichEdit::CaretRect() {
    Relayout();
    const int line = model_.LineOf(model_.Caret());
    // The layout works in unscrolled coordinates; adding scroll_ gives widget coordinates.
    return layout_.CaretRect(line, ShownLine(line), CaretShownIndex()).translated(scroll_).toAlignedRect();
}

void TRichEdit::EnsureCaretVisible() {
    const int line = model_.LineOf(model_.Caret());
    // Uses layout_ without calling Relayout, so it relies on Changed having called it just before.
    const QRectF caret = layout_.CaretRect(line, ShownLine(line), CaretShownIndex());
    // Scrolled only as far as needed, and back to the start once the caret fits there.
    const auto axis = [](qreal from, qreal to, qreal extent, qreal& scroll) {
        // Example: extent 100, caret from 120 to 122, scroll 0. The second test fails and the
        // third gives scroll = 100 - 122 = -22, so the caret shows at 98..100.
        if (from >= 0 && to <= extent)
            scroll = 0;
        else if (from + scroll < 0)
            scroll = -from;
        else if (to + scroll > extent)
            scroll = extent - to;
    };
    qreal x = scroll_.x(), y = scroll_.y();
    axis(caret.left(), caret.right(), width(), x);
    axis(caret.top(), caret.bottom(), height(), y);
    scroll_ = QPointF(x, y);
}

int TRichEdit::PositionAt(QPoint point) {
    Relayout();
    // Undoes the scroll to reach layout coordinates. The line is clamped so points above or beyond
    // the text land on the first or last line.
    const QPointF p = QPointF(point) - scroll_;
    const int line = std::clamp(layout_.LineAt(p), 0, model_.LineCount() - 1);
    const QString shown = ShownLine(line);
    int index = layout_.IndexAt(line, shown, p);
    // An index in or after the composition maps back to the text around it.
    const int preedit = static_cast<int>(model_.Preedit().size());
    const int caretIndex = model_.Caret() - model_.LineStart(line);
    // Example: caret index 2 and composition length 2. Shown index 3, inside the composition, maps
    // to max(2, 1) = 2; shown index 5 maps to 3.
    if (preedit > 0 && line == model_.LineOf(model_.Caret()) && index > caretIndex)
        index = std::max(caretIndex, index - preedit);
    return model_.LineStart(line) + index;
}

void TRichEdit::Changed(bool textChanged) {
    // Relayout must come first, because EnsureCaretVisible reads layout_.
    Relayout();
    EnsureCaretVisible();
    // Restarting the blink shows the caret solidly right after each change. Half the flash time
    // makes one full on-off cycle per flash time.
    caretShown_ = true;
    if (hasFocus()) {
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        if (flash > 0)
            blink_.start(flash / 2, this);
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    }
    update();
    if (textChanged)
        emit this->textChanged();
}

// ---------------------------------------------------------------------------------------
// Keys

int TRichEdit::MoveAlongLine(int position, bool forward, bool word) const {
    if (word)
        return forward ? model_.NextWordPosition(position) : model_.PreviousWordPosition(position);
    return forward ? model_.NextPosition(position) : model_.PreviousPosition(position);
}

int TRichEdit::MoveAcrossLines(int position, int lines) {
    Relayout();
    const int line = model_.LineOf(position);
    const int target = std::clamp(line + lines, 0, model_.LineCount() - 1);
    // At the first or last line, a move further goes to that line's start or end instead.
    if (target == line)
        return lines < 0 ? model_.LineStart(line) : model_.LineEnd(line);
    // The coordinate is taken only on the first move of a series. Repeated moves through short
    // lines then return to the same column.
    if (preferredAcross_ < 0) {
        const QRectF caret = layout_.CaretRect(line, ShownLine(line), ShownIndex(position));
        preferredAcross_ = layout_.Vertical() ? caret.top() : caret.left();
    }
    const QString text = ShownLine(target);
    const QPointF origin = layout_.Line(target, text).Origin;
    // In vertical writing the coordinate is a y position down the column; otherwise it is an x
    // position.
    const QPointF point = layout_.Vertical() ? QPointF(origin.x(), preferredAcross_) : QPointF(preferredAcross_, origin.y());
    return model_.LineStart(target) + layout_.IndexAt(target, text, point);
}

bool TRichEdit::HandleEditKey(QKeyEvent* e) {
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool control = e->modifiers() & Qt::ControlModifier;
    if (e->matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    if (e->matches(QKeySequence::Cut)) {
        cut();
        return true;
    }
    if (e->matches(QKeySequence::Paste)) {
        paste();
        return true;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        return true;
    }
    if (e->matches(QKeySequence::Undo)) {
        undo();
        return true;
    }
    if (e->matches(QKeySequence::Redo)) {
        redo();
        return true;
    }

    const bool vertical = Vertical();
    // The number of whole lines that fit, less one, with a minimum of 1. Example: height 300 and a
    // line step of 20 give 300 / 20 - 1 = 14.
    const int page = std::max(1, (vertical ? width() : height()) / std::max(layout_.LineStep(), 1) - 1);
    int position = -1;
    bool acrossLines = false;
    switch (e->key()) {
    case Qt::Key_Backspace:
        Changed(model_.Backspace());
        return true;
    case Qt::Key_Delete:
        Changed(model_.DeleteForward());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Changed(model_.Insert(QStringLiteral("\n")));
        return true;
    case Qt::Key_Left:
        if (vertical) {
            // In vertical writing Left and Right cross columns, and Up and Down move along the
            // column.
            position = MoveAcrossLines(model_.Caret(), 1); // the next column lies to the left
            acrossLines = true;
        } else {
            position = MoveAlongLine(model_.Caret(), false, control);
        }
        break;
    case Qt::Key_Right:
        if (vertical) {
            position = MoveAcrossLines(model_.Caret(), -1);
            acrossLines = true;
        } else {
            position = MoveAlongLine(model_.Caret(), true, control);
        }
        break;
    case Qt::Key_Up:
        if (vertical) {
            position = MoveAlongLine(model_.Caret(), false, control);
        } else {
            position = MoveAcrossLines(model_.Caret(), -1);
            acrossLines = true;
        }
        break;
    case Qt::Key_Down:
        if (vertical) {
            position = MoveAlongLine(model_.Caret(), true, control);
        } else {
            position = MoveAcrossLines(model_.Caret(), 1);
            acrossLines = true;
        }
        break;
    case Qt::Key_PageUp:
        position = MoveAcrossLines(model_.Caret(), -page);
        acrossLines = true;
        break;
    case Qt::Key_PageDown:
        position = MoveAcrossLines(model_.Caret(), page);
        acrossLines = true;
        break;
    case Qt::Key_Home:
        position = control ? 0 : model_.LineStart(model_.LineOf(model_.Caret()));
        break;
    case Qt::Key_End:
        position = control ? static_cast<int>(model_.Text().size()) : model_.LineEnd(model_.LineOf(model_.Caret()));
        break;
    default:
        break;
    }
    if (position >= 0) {
        // Without Shift a selection collapses to its end in the direction moved.
        if (!shift && model_.HasSelection() && !acrossLines && e->key() != Qt::Key_Home && e->key() != Qt::Key_End &&
            !control) {
            // Forward means Right in horizontal writing or Down in vertical writing.
            const bool forward = e->key() == Qt::Key_Right || (vertical && e->key() == Qt::Key_Down);
            position = forward ? model_.SelectionEnd() : model_.SelectionStart();
        }
        // A move across lines keeps the remembered coordinate; any other move forgets it.
        const qreal keep = preferredAcross_;
        model_.SetCaret(position, shift);
        preferredAcross_ = acrossLines ? keep : -1;
        Changed(false);
        return true;
    }

    const QString text = e->text();
    const Qt::KeyboardModifiers m = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Tab is typed as text, alongside printable characters.
    if (m == Qt::NoModifier && !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\t'))) {
        preferredAcross_ = -1;
        Changed(model_.Insert(text));
        return true;
    }
    // Unhandled keys go to QWidget, which passes them on to the parent.
    return false;
}

bool TRichEdit::event(QEvent* event) {
    // Accepting the override stops the window's shortcuts from firing, and the key then arrives as
    // an ordinary key press.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEditingKey(key)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TRichEdit::keyPressEvent(QKeyEvent* event) {
    if (!HandleEditKey(event))
        QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------
// Mouse

void TRichEdit::mousePressEvent(QMouseEvent* event) {
    // Reported for every button before the left button is handled.
    emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
    if (event->button() != Qt::LeftButton)
        return;
    // Commits any composition at the old caret before the caret moves.
    if (!model_.Preedit().isEmpty())
        QGuiApplication::inputMethod()->commit();
    setFocus(Qt::MouseFocusReason);
    model_.SetCaret(PositionAt(event->position().toPoint()), (event->modifiers() & Qt::ShiftModifier) != 0);
    preferredAcross_ = -1;
    selecting_ = true;
    Changed(false);
}

void TRichEdit::mouseMoveEvent(QMouseEvent* event) {
    // Only a drag that began with a left press in this widget extends the selection.
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return;
    model_.SetCaret(PositionAt(event->position().toPoint()), true);
    Changed(false);
}

void TRichEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        selecting_ = false;
}

void TRichEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Double-clicking selects the word under the pointer.
    const auto [from, to] = model_.WordAt(PositionAt(event->position().toPoint()));
    model_.Select(from, to);
    Changed(false);
}

// ---------------------------------------------------------------------------------------
// Focus, size, font, the caret's blinking

void TRichEdit::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    Changed(false);
}

void TRichEdit::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Commits any open composition, then clears it locally so nothing stays spliced into the line
    // after focus leaves.
    if (!model_.Preedit().isEmpty()) {
        QGuiApplication::inputMethod()->commit();
        model_.SetPreedit(QString(), 0);
    }
    blink_.stop();
    // Repaints so the caret disappears, because paintEvent draws it only with focus.
    update();
}

void TRichEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Changed(false);
}

void TRichEdit::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Font, enabled state and palette each change either the layout or the drawing.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange ||
        event->type() == QEvent::PaletteChange)
        Changed(false);
}

void TRichEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() != blink_.timerId())
        return QWidget::timerEvent(event);
    caretShown_ = !caretShown_;
    // Repaints only the caret, padded by a pixel to cover the one-pixel widening paintEvent adds.
    update(CaretRect().adjusted(-1, -1, 1, 1));
}

// ---------------------------------------------------------------------------------------
// The input method

void TRichEdit::inputMethodEvent(QInputMethodEvent* event) {
    bool changed = false;
    if (event->replacementLength() > 0 || event->replacementStart() != 0) {
        // The input method rewrites text around the caret (reconversion, corrections).
        const int line = model_.LineOf(model_.Caret());
        const int from = std::clamp(model_.Caret() + event->replacementStart(), model_.LineStart(line),
                                    model_.LineEnd(line));
        const int to = std::clamp(from + event->replacementLength(), from, model_.LineEnd(line));
        model_.Select(from, to);
        changed = model_.DeleteSelection();
    }
    if (!event->commitString().isEmpty())
        changed = model_.Insert(event->commitString()) || changed;

    const QString preedit = event->preeditString();
    // With no cursor attribute, the cursor sits at the end of the composition.
    int cursor = static_cast<int>(preedit.size());
    preeditFormats_.clear();
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            cursor = a.start;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (format.isValid())
                preeditFormats_.append({a.start, a.length, format});
        } else if (a.type == QInputMethodEvent::Selection && preedit.isEmpty()) {
            model_.Select(a.start, a.start + a.length);
        }
    }
    model_.SetPreedit(preedit, cursor);
    Changed(changed);
}

QVariant TRichEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    // CaretRect and Relayout update the layout, which this const query needs.
    auto* self = const_cast<TRichEdit*>(this);
    const int caret = model_.Caret();
    const int line = model_.LineOf(caret);
    const int start = model_.LineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImReadOnly:
        return false;
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImFont:
        return font();
    case Qt::ImCursorRectangle:
        return self->CaretRect();
    case Qt::ImAnchorRectangle: {
        const int anchorLine = model_.LineOf(model_.Anchor());
        self->Relayout();
        return layout_.CaretRect(anchorLine, ShownLine(anchorLine), ShownIndex(model_.Anchor()))
            .translated(scroll_)
            .toAlignedRect();
    }
    case Qt::ImCursorPosition:
        // Positions are counted from the line start, because the surrounding text is the caret's
        // line alone. An anchor on another line is reported at the caret.
        return caret - start;
    case Qt::ImAnchorPosition:
        return model_.LineOf(model_.Anchor()) == line ? model_.Anchor() - start : caret - start;
    case Qt::ImAbsolutePosition:
        return caret;
    case Qt::ImSurroundingText:
        return model_.LineText(line);
    case Qt::ImCurrentSelection:
        return model_.SelectedText();
    case Qt::ImTextBeforeCursor:
        return model_.LineText(line).left(caret - start);
    case Qt::ImTextAfterCursor:
        return model_.LineText(line).mid(caret - start);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// ---------------------------------------------------------------------------------------
// Drawing

void TRichEdit::DrawLine(QPainter& painter, int line, const QRectF& visible) {
    const QString shown = ShownLine(line);
    const TRichEditLayout::TLine& geometry = layout_.Line(line, shown);
    const QPointF origin = geometry.Origin;
    const bool vertical = layout_.Vertical();

    // The selected part of this line, the line break included as a little box.
    QRectF selection;
    const int lineStart = model_.LineStart(line), lineEnd = model_.LineEnd(line);
    const int from = std::max(model_.SelectionStart(), lineStart);
    const int to = std::min(model_.SelectionEnd(), lineEnd);
    // A selection reaching past this line's end also covers the line break. That includes the case
    // from == to == lineEnd, where only the break box shows, a third of a cell wide.
    if (model_.HasSelection() && from <= to && (from < to || model_.SelectionEnd() > lineEnd)) {
        selection = layout_.SpanRect(line, shown, ShownIndex(from), ShownIndex(to));
        if (model_.SelectionEnd() > lineEnd) {
            const qreal gap = layout_.CellSize() / 3.0;
            selection = vertical ? selection.adjusted(0, 0, 0, gap) : selection.adjusted(0, 0, gap, 0);
        }
        painter.fillRect(selection, palette().color(QPalette::Highlight));
    }

    // The composition: clause backgrounds the input method asks for, then an underline
    // (a line at the right of the column in vertical writing).
    QRectF preeditSpan;
    if (!model_.Preedit().isEmpty() && line == model_.LineOf(model_.Caret())) {
        const int at = ShownIndex(model_.Caret());
        // Clause ranges are relative to the composition, so they are offset by its shown index.
        for (const QTextLayout::FormatRange& range : preeditFormats_)
            if (range.format.background().style() != Qt::NoBrush)
                painter.fillRect(layout_.SpanRect(line, shown, at + range.start, at + range.start + range.length),
                                 range.format.background());
        preeditSpan = layout_.SpanRect(line, shown, at, at + static_cast<int>(model_.Preedit().size()));
    }

    QFont drawing = layout_.Font();
    drawing.setFamily(FaceWithoutAt(drawing.family()));
    // A very long line is drawn only where it can be seen: shaping all of it at every
    // repaint would stall typing.
    int first = 0, last = static_cast<int>(shown.size());
    // Stops hold each index's offset along the line, and lower_bound finds the indexes at the
    // visible edges. One character is added on each side, and the range is widened so a surrogate
    // pair is never split.
    if (shown.size() > ShapedStopsLimit) {
        const qreal margin = 2.0 * layout_.CellSize();
        const qreal lo = (vertical ? visible.top() - origin.y() : visible.left() - origin.x()) - margin;
        const qreal hi = (vertical ? visible.bottom() - origin.y() : visible.right() - origin.x()) + margin;
        const auto& stops = geometry.Stops;
        first = static_cast<int>(std::lower_bound(stops.begin(), stops.end(), lo) - stops.begin());
        last = static_cast<int>(std::lower_bound(stops.begin(), stops.end(), hi) - stops.begin());
        first = std::clamp(first - 1, 0, static_cast<int>(shown.size()));
        last = std::clamp(last + 1, first, static_cast<int>(shown.size()));
        if (first > 0 && shown[first].isLowSurrogate())
            --first;
        if (last < shown.size() && shown[last].isLowSurrogate())
            ++last;
    }
    const QString part = shown.mid(first, last - first);
    // Places the drawn part where its first character sits in the full line.
    const qreal offset = geometry.Stops[static_cast<std::size_t>(first)];
    const auto drawText = [&](const QColor& color) {
        painter.setPen(color);
        if (vertical) {
            // Underline goes beside each column by hand, as the page draws it.
            QFont column = drawing;
            column.setUnderline(false);
            painter.setFont(column);
            TextOutVertical(painter, static_cast<int>(origin.x()), static_cast<int>(origin.y() + offset), part);
            // Draws the underline as a one-pixel line left of the column, along its whole length.
            if (drawing.underline() && !shown.isEmpty())
                painter.fillRect(QRectF(origin.x() - 1, origin.y(), 1, geometry.Stops.back()), color);
        } else {
            painter.setFont(drawing);
            painter.drawText(QPointF(origin.x() + offset, origin.y() + QFontMetrics(drawing).ascent()), part);
        }
    };
    // Draws in the text colour only if the line's band meets the visible area. Selected text is
    // then drawn again, clipped to the selection, in the highlight text colour.
    if (visible.intersects(vertical ? QRectF(origin.x() - layout_.LineStep(), visible.top(), layout_.LineStep() + 1,
                                             visible.height())
                                    : QRectF(visible.left(), origin.y(), visible.width(), layout_.CellSize())))
        drawText(textColor_);
    if (!selection.isEmpty()) {
        painter.save();
        painter.setClipRect(selection, Qt::IntersectClip);
        drawText(palette().color(QPalette::HighlightedText));
        painter.restore();
    }
    if (!preeditSpan.isEmpty()) {
        // The composition is marked by a one-pixel line under it, or to its right in vertical
        // writing.
        const QRectF mark = vertical ? QRectF(preeditSpan.right() - 1, preeditSpan.top(), 1, preeditSpan.height())
                                     : QRectF(preeditSpan.left(), preeditSpan.bottom() - 1, preeditSpan.width(), 1);
        painter.fillRect(mark, textColor_);
    }
}

void TRichEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    Relayout();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(scroll_);
    // The painter is translated by the scroll, so visible is expressed in layout coordinates.
    const QRectF visible = QRectF(rect()).translated(-scroll_);

    // Only the lines that can show.
    int first = 0, last = model_.LineCount() - 1;
    if (layout_.Vertical()) {
        // In vertical writing columns run right to left, so the first visible one is at the top
        // right. One extra line is drawn on each side.
        first = std::max(first, layout_.LineAt(visible.topRight()) - 1);
        last = std::min(last, layout_.LineAt(visible.topLeft()) + 1);
    } else {
        first = std::max(first, layout_.LineAt(visible.topLeft()) - 1);
        last = std::min(last, layout_.LineAt(visible.bottomLeft()) + 1);
    }
    for (int line = first; line <= last; ++line)
        DrawLine(painter, line, visible);

    // The caret is drawn only with focus, during the blink's on phase, and while enabled. It is
    // widened by one pixel.
    if (hasFocus() && caretShown_ && isEnabled()) {
        const int line = model_.LineOf(model_.Caret());
        QRectF caret = layout_.CaretRect(line, ShownLine(line), CaretShownIndex());
        caret = layout_.Vertical() ? caret.adjusted(0, 0, 0, 1) : caret.adjusted(0, 0, 1, 0);
        painter.fillRect(caret, textColor_);
    }
}
