#pragma once
// The text held by the rich edit control and the editing on it, without any drawing:
// plain text with "\n" between the lines, a caret and a selection anchor (UTF-16
// positions, always on a character boundary: a surrogate pair or a base character with
// its combining marks moves as one), the input method's pre-edit text shown at the caret,
// and an undo history. The control draws and lays it out; tests drive it directly.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <deque>
#include <vector>

class TRichEditModel {
public:
    TRichEditModel();

    const QString& Text() const { return text_; }
    // Replaces the whole text; the caret goes to the start and the undo history is
    // emptied, as when the control is given new lines.
    void SetText(const QString& text);
    QStringList Lines() const;

    int Caret() const { return caret_; }
    int Anchor() const { return anchor_; }
    bool HasSelection() const { return caret_ != anchor_; }
    int SelectionStart() const { return std::min(caret_, anchor_); }
    int SelectionEnd() const { return std::max(caret_, anchor_); }
    QString SelectedText() const;
    // Moves the caret (clamped, and snapped back to a character boundary); the anchor
    // follows unless the selection is being extended.
    void SetCaret(int position, bool extendSelection = false);
    void Select(int anchor, int caret);
    void SelectAll();

    // The editing commands; each answers whether the text changed. Inserted text replaces
    // the selection and is taken as plain text (see PlainText).
    bool Insert(const QString& text);
    bool DeleteSelection();
    bool Backspace();     // the selection, else the character before the caret
    bool DeleteForward(); // the selection, else the character after the caret
    bool Undo();
    bool Redo();
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }

    // Neighbouring caret positions: by character, and by word (the start of the next or
    // previous word, as the word-wise arrow keys move).
    int NextPosition(int position) const;
    int PreviousPosition(int position) const;
    int NextWordPosition(int position) const;
    int PreviousWordPosition(int position) const;
    // The word around a position (for a double click), as [start, end).
    std::pair<int, int> WordAt(int position) const;

    // Lines: 0-based; a line's end is the position of its "\n" (or the text's end).
    int LineCount() const { return static_cast<int>(lineStarts_.size()); }
    int LineOf(int position) const;
    int LineStart(int line) const;
    int LineEnd(int line) const;
    QString LineText(int line) const;

    // The input method's composition, shown at the caret and not part of the text.
    const QString& Preedit() const { return preedit_; }
    int PreeditCursor() const { return preeditCursor_; }
    void SetPreedit(const QString& text, int cursor);

    // Text from outside (the clipboard, the input method) as this control holds it: every
    // kind of line break becomes "\n" and control characters other than tab are dropped.
    static QString PlainText(const QString& text);

    // How many edits the history keeps.
    static constexpr std::size_t UndoDepth = 100;

private:
    struct TEdit {
        int Position = 0;
        QString Removed;
        QString Inserted;
        int CaretBefore = 0, AnchorBefore = 0;
    };
    // Replaces [from, to) by text, records it for undo (merging runs of typing) and
    // leaves the caret after the inserted text.
    void Replace(int from, int to, const QString& text, bool mergeTyping);
    void Apply(int from, int removedLength, const QString& inserted);
    void RebuildLines();
    int Boundary(int position) const;

    QString text_;
    int caret_ = 0;
    int anchor_ = 0;
    std::vector<int> lineStarts_;
    QString preedit_;
    int preeditCursor_ = 0;
    std::deque<TEdit> undo_;
    std::deque<TEdit> redo_;
    bool lastWasTyping_ = false;
};
