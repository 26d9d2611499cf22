#pragma once
// Where the rich edit control shows its lines, by the rules the page draws a text layer
// with (platform/textout): horizontal lines one line step apart, each placed across the
// box by the paragraph alignment; in vertical writing, columns from the right edge
// leftwards with the characters turned or moved as the page turns or moves them. Lines
// are never wrapped: the box shows the lines that the layer will show.
//
// Coordinates are the box's own, before scrolling. Each line's geometry is worked out
// when it is first asked for and kept until its text, the font or the mode changes, so a
// long text costs only the lines that are looked at.

#include "platform/textout.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <unordered_map>
#include <vector>

class TRichEditLayout {
public:
    // Clears what was worked out when anything changes.
    void Configure(const QFont& font, bool vertical, TTextAlignment alignment, int width);

    bool Vertical() const { return vertical_; }
    const QFont& Font() const { return font_; }
    // The distance from one line (or column) to the next.
    int LineStep() const { return lineStep_; }
    // The glyph cell across a line: its height in horizontal writing, its width in
    // vertical writing.
    int CellSize() const { return cell_; }

    struct TLine {
        QString Text;
        // Horizontal: the line's top-left corner. Vertical: the column's top-right corner
        // (the right edge TextOutVertical writes at).
        QPointF Origin;
        // Distance of each caret position (UTF-16 index 0 .. length) from the origin, along
        // the line or down the column.
        std::vector<qreal> Stops;
    };
    // Line `line` (0-based) showing `text`.
    const TLine& Line(int line, const QString& text);

    // The caret before character `index` of a line, one pixel thick.
    QRectF CaretRect(int line, const QString& text, int index);
    // The boxes that characters [from, to) of a line cover.
    QRectF SpanRect(int line, const QString& text, int from, int to);
    // The line a point lies on (not clamped: below 0 or past the last line when outside).
    int LineAt(QPointF point) const;
    // The caret position of a line nearest to a point.
    int IndexAt(int line, const QString& text, QPointF point);

private:
    QPointF OriginOf(int line, const QString& text, const std::vector<qreal>& stops) const;

    QFont font_;
    bool vertical_ = false;
    TTextAlignment alignment_ = TTextAlignment::Left;
    int width_ = 0;
    int lineStep_ = 1;
    int cell_ = 1;
    std::unordered_map<int, TLine> lines_;
};
