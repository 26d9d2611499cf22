/*
 * Holds the control's plain text, an index of where each line starts, the caret and anchor, the
 * pre-edit text and two stacks of edits. Every edit goes through Replace, which records it for
 * undo and then calls Apply, or through Undo and Redo, which call Apply directly; Apply rebuilds
 * the line index, so LineOf, LineStart and LineEnd always describe the current text. Caret steps
 * by character and by word run QTextBoundaryFinder over one line's text only, and the "\n" between
 * lines counts as one step of its own. Text from outside is passed through PlainText before it is
 * stored, so text_ holds no other break or control character.
 */
#include "platform/richeditmodel.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// The characters taken as a line break: LF, CR, line and paragraph separator, vertical tab, form
// feed and NEL; PlainText turns each into one "\n".
bool IsLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029) ||
           c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85);
}

} // namespace

// On the empty text this leaves lineStarts_ as {0}, so LineCount is 1 and the clamps in LineStart
// and LineEnd have a valid range from the start.
TRichEditModel::TRichEditModel() { RebuildLines(); }

// Example: "a\r\nb" followed by U+0001, a tab and "c" gives "a\nb\tc": the CR is skipped because
// an LF follows, the LF becomes "\n", U+0001 is dropped and the tab is kept. A CR on its own also
// becomes "\n", and DEL is dropped.
QString TRichEditModel::PlainText(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            continue; // CR LF is one break
        if (IsLineBreak(c))
            plain += QLatin1Char('\n');
        else if (c == QLatin1Char('\t') || !(c.unicode() < 0x20 || c.unicode() == 0x7F))
            plain += c;
    }
    return plain;
}

// The pre-edit and both histories are cleared because their positions belong to the old text.
void TRichEditModel::SetText(const QString& text) {
    text_ = PlainText(text);
    caret_ = anchor_ = 0;
    preedit_.clear();
    preeditCursor_ = 0;
    undo_.clear();
    redo_.clear();
    lastWasTyping_ = false;
    RebuildLines();
}

// Splitting on "\n" gives one more entry than there are breaks, so an empty text gives one empty
// line, matching LineCount.
QStringList TRichEditModel::Lines() const { return text_.split(QLatin1Char('\n')); }

QString TRichEditModel::SelectedText() const { return text_.mid(SelectionStart(), SelectionEnd() - SelectionStart()); }

// lineStarts_ holds 0 and then the position after each "\n", in ascending order, which LineOf's
// binary search needs; "ab\nc\n" gives {0, 3, 5}, three lines with the last one empty.
void TRichEditModel::RebuildLines() {
    lineStarts_.clear();
    lineStarts_.push_back(0);
    const QChar* data = text_.constData();
    for (qsizetype i = 0; i < text_.size(); ++i)
        if (data[i] == QLatin1Char('\n'))
            lineStarts_.push_back(static_cast<int>(i + 1));
}

int TRichEditModel::LineOf(int position) const {
    const auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
    return static_cast<int>(it - lineStarts_.begin()) - 1;
}

int TRichEditModel::LineStart(int line) const {
    return lineStarts_[static_cast<std::size_t>(std::clamp(line, 0, LineCount() - 1))];
}

int TRichEditModel::LineEnd(int line) const {
    const int l = std::clamp(line, 0, LineCount() - 1);
    return l + 1 < LineCount() ? lineStarts_[static_cast<std::size_t>(l + 1)] - 1 : static_cast<int>(text_.size());
}

QString TRichEditModel::LineText(int line) const {
    const int start = LineStart(line);
    return text_.mid(start, LineEnd(line) - start);
}

// Snaps a position back to the start of the grapheme it falls in. Line starts and ends are
// boundaries by definition, so the finder only runs inside a line; every caret setter goes through
// here, so the caret never sits inside a surrogate pair or before a combining mark.
int TRichEditModel::Boundary(int position) const {
    position = std::clamp(position, 0, static_cast<int>(text_.size()));
    const int line = LineOf(position);
    const int start = LineStart(line);
    if (position == start || position == LineEnd(line))
        return position;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, LineText(line));
    finder.setPosition(position - start);
    if (finder.isAtBoundary())
        return position;
    // The finder counts within the line's text, so the line start is added back.
    return start + static_cast<int>(finder.toPreviousBoundary());
}

// At a line's end the step is one unit, over the "\n"; at the text's end it stays put. Otherwise
// it is the next grapheme boundary in the line.
int TRichEditModel::NextPosition(int position) const {
    position = Boundary(position);
    const int line = LineOf(position);
    if (position >= LineEnd(line))
        return std::min(position + 1, static_cast<int>(text_.size())); // over the line break
    const int start = LineStart(line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, LineText(line));
    finder.setPosition(position - start);
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? LineEnd(line) : start + static_cast<int>(next);
}

// At a line start the step goes back over the previous line's "\n" to that line's end; at 0 it
// stays at 0.
int TRichEditModel::PreviousPosition(int position) const {
    position = Boundary(position);
    const int line = LineOf(position);
    const int start = LineStart(line);
    if (position <= start)
        return std::max(position - 1, 0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, LineText(line));
    finder.setPosition(position - start);
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? start : start + static_cast<int>(previous);
}

// At a line's end this moves like NextPosition, so the line break is a step of its own.
int TRichEditModel::NextWordPosition(int position) const {
    position = Boundary(position);
    const int line = LineOf(position);
    if (position >= LineEnd(line))
        return NextPosition(position);
    const int start = LineStart(line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, LineText(line));
    finder.setPosition(position - start);
    // The start of the next word: skip the rest of this one and any blanks after it.
    while (finder.toNextBoundary() >= 0)
        if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            return start + static_cast<int>(finder.position());
    // No word starts later in the line: the caret goes to its end.
    return LineEnd(line);
}

// Walks back through the boundaries until one starts a word; with none, the line start is the
// answer.
int TRichEditModel::PreviousWordPosition(int position) const {
    position = Boundary(position);
    const int line = LineOf(position);
    const int start = LineStart(line);
    if (position <= start)
        return PreviousPosition(position);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, LineText(line));
    finder.setPosition(position - start);
    while (finder.toPreviousBoundary() >= 0)
        if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            return start + static_cast<int>(finder.position());
    return start;
}

// Gives the word segment around a position for a double click; on an empty line the range is
// empty, at the position.
std::pair<int, int> TRichEditModel::WordAt(int position) const {
    position = Boundary(position);
    const int line = LineOf(position);
    const int start = LineStart(line);
    const QString text = LineText(line);
    if (text.isEmpty())
        return {position, position};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    // At the line's end the finder sits on the last character, so a click after the last word
    // still selects it: in "ab cd", position 5 looks at 4.
    int at = std::min(position - start, static_cast<int>(text.size()) - 1);
    finder.setPosition(at);
    int from = at;
    // When `at` is not a boundary that starts a word, the range begins at the previous boundary;
    // in "ab cd" position 1 backs up to 0 and the next boundary gives [0, 2).
    if (!(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem) || !finder.isAtBoundary()) {
        const qsizetype p = finder.toPreviousBoundary();
        from = p < 0 ? 0 : static_cast<int>(p);
    }
    finder.setPosition(from);
    const qsizetype to = finder.toNextBoundary();
    return {start + from, start + (to < 0 ? static_cast<int>(text.size()) : static_cast<int>(to))};
}

// Any caret move ends a run of typing, so the next typed character starts its own undo record.
void TRichEditModel::SetCaret(int position, bool extendSelection) {
    caret_ = Boundary(position);
    if (!extendSelection)
        anchor_ = caret_;
    lastWasTyping_ = false;
}

void TRichEditModel::Select(int anchor, int caret) {
    anchor_ = Boundary(anchor);
    caret_ = Boundary(caret);
    lastWasTyping_ = false;
}

void TRichEditModel::SelectAll() { Select(0, static_cast<int>(text_.size())); }

// The pre-edit cursor is kept within [0, size of the pre-edit].
void TRichEditModel::SetPreedit(const QString& text, int cursor) {
    preedit_ = text;
    preeditCursor_ = std::clamp(cursor, 0, static_cast<int>(text.size()));
}

// Apart from SetText, the only place text_ changes; the line index is rebuilt in full each time,
// at a cost linear in the text's length.
void TRichEditModel::Apply(int from, int removedLength, const QString& inserted) {
    text_.replace(from, removedLength, inserted);
    RebuildLines();
}

// Each record keeps what was removed and inserted at Position, and the caret and anchor before the
// edit, so Undo can put Removed back in place of Inserted.
void TRichEditModel::Replace(int from, int to, const QString& text, bool mergeTyping) {
    TEdit edit;
    edit.Position = from;
    edit.Removed = text_.mid(from, to - from);
    edit.Inserted = text;
    edit.CaretBefore = caret_;
    edit.AnchorBefore = anchor_;
    TEdit* last = undo_.empty() ? nullptr : &undo_.back();
    // Typing joins the last record only when nothing is removed, it begins where that record's
    // insertion ended, and it is not a line break. Example: "a" typed at 5 and "b" at 6 make one
    // record "ab"; a following "\n" starts a new one.
    const bool merge = mergeTyping && lastWasTyping_ && last && edit.Removed.isEmpty() &&
                       last->Position + last->Inserted.size() == from && text != QLatin1String("\n");
    Apply(from, to - from, text);
    if (merge) {
        // The joined record keeps its first caret and anchor, so one Undo takes back the whole
        // run.
        last->Inserted += text;
    } else {
        undo_.push_back(std::move(edit));
        // Past UndoDepth (100) records the oldest one is dropped.
        if (undo_.size() > UndoDepth)
            undo_.pop_front();
    }
    // A new edit empties the redo stack.
    redo_.clear();
    caret_ = anchor_ = from + static_cast<int>(text.size());
    lastWasTyping_ = mergeTyping;
}

bool TRichEditModel::Insert(const QString& text) {
    const QString plain = PlainText(text);
    // Text that filters to nothing changes nothing unless a selection is there to be removed.
    if (plain.isEmpty() && !HasSelection())
        return false;
    // Up to two units with no selection counts as typing, which covers a surrogate pair; a longer
    // insertion or one over a selection gets its own record.
    const bool typing = plain.size() <= 2 && !HasSelection();
    Replace(SelectionStart(), SelectionEnd(), plain, typing);
    return true;
}

bool TRichEditModel::DeleteSelection() {
    if (!HasSelection())
        return false;
    Replace(SelectionStart(), SelectionEnd(), QString(), false);
    return true;
}

bool TRichEditModel::Backspace() {
    if (HasSelection())
        return DeleteSelection();
    if (caret_ == 0)
        return false;
    // Removes a whole grapheme, or the line break before a line start.
    Replace(PreviousPosition(caret_), caret_, QString(), false);
    return true;
}

bool TRichEditModel::DeleteForward() {
    if (HasSelection())
        return DeleteSelection();
    // At the text's end there is nothing after the caret.
    if (caret_ >= text_.size())
        return false;
    Replace(caret_, NextPosition(caret_), QString(), false);
    return true;
}

bool TRichEditModel::Undo() {
    if (undo_.empty())
        return false;
    TEdit edit = std::move(undo_.back());
    undo_.pop_back();
    // Replaces the inserted text by the removed text at the same position, then restores the caret
    // and anchor from before the edit.
    Apply(edit.Position, static_cast<int>(edit.Inserted.size()), edit.Removed);
    caret_ = edit.CaretBefore;
    anchor_ = edit.AnchorBefore;
    redo_.push_back(std::move(edit));
    lastWasTyping_ = false;
    return true;
}

bool TRichEditModel::Redo() {
    if (redo_.empty())
        return false;
    TEdit edit = std::move(redo_.back());
    redo_.pop_back();
    Apply(edit.Position, static_cast<int>(edit.Removed.size()), edit.Inserted);
    // After a redo the caret sits after the reinserted text with nothing selected.
    caret_ = anchor_ = edit.Position + static_cast<int>(edit.Inserted.size());
    undo_.push_back(std::move(edit));
    lastWasTyping_ = false;
    return true;
}
