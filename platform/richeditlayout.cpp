#include "platform/richeditlayout.h"

#include <algorithm>
#include <cmath>

void TRichEditLayout::Configure(const QFont& font, bool vertical, TTextAlignment alignment, int width) {
    if (font == font_ && vertical == vertical_ && alignment == alignment_ && width == width_ && !lines_.empty())
        return;
    font_ = font;
    vertical_ = vertical;
    alignment_ = alignment;
    width_ = width;
    cell_ = std::max(CanvasTextHeight(font), 1);
    // The page steps horizontal lines by the character height of the font, vertical
    // columns by the text height.
    const int em = font.pixelSize() > 0 ? font.pixelSize() : cell_;
    lineStep_ = std::max(vertical ? cell_ : em, 1);
    lines_.clear();
}

QPointF TRichEditLayout::OriginOf(int line, const QString& text, const std::vector<qreal>& stops) const {
    if (vertical_)
        return QPointF(VerticalColumnRight(font_, width_, line), 0);
    // A very long line is measured by its caret stops rather than shaped once more.
    const int x = text.size() > ShapedStopsLimit ? HorizontalLineX(static_cast<int>(stops.back()), width_, alignment_)
                                     : HorizontalLineX(font_, text, width_, alignment_);
    return QPointF(x, static_cast<qreal>(line) * lineStep_);
}

const TRichEditLayout::TLine& TRichEditLayout::Line(int line, const QString& text) {
    // A long text is looked at a screenful at a time; what scrolled away is dropped.
    if (lines_.size() > 4096)
        lines_.clear();
    TLine& entry = lines_[line];
    if (entry.Stops.empty() || entry.Text != text) {
        entry.Text = text;
        entry.Stops = vertical_ ? PlanTextOutVertical(font_, 0, 0, text, true).Stops : HorizontalStops(font_, text);
        if (entry.Stops.empty())
            entry.Stops.assign(static_cast<std::size_t>(text.size()) + 1, 0);
        entry.Origin = OriginOf(line, text, entry.Stops);
    }
    return entry;
}

QRectF TRichEditLayout::CaretRect(int line, const QString& text, int index) {
    const TLine& l = Line(line, text);
    const qreal along = l.Stops[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(text.size())))];
    if (vertical_)
        return QRectF(l.Origin.x() - cell_, l.Origin.y() + along, cell_, 1);
    return QRectF(l.Origin.x() + along, l.Origin.y(), 1, cell_);
}

QRectF TRichEditLayout::SpanRect(int line, const QString& text, int from, int to) {
    const TLine& l = Line(line, text);
    const int size = static_cast<int>(text.size());
    const qreal a = l.Stops[static_cast<std::size_t>(std::clamp(from, 0, size))];
    const qreal b = l.Stops[static_cast<std::size_t>(std::clamp(to, 0, size))];
    const qreal start = std::min(a, b), length = std::abs(b - a);
    if (vertical_)
        return QRectF(l.Origin.x() - cell_, l.Origin.y() + start, cell_, length);
    return QRectF(l.Origin.x() + start, l.Origin.y(), length, cell_);
}

int TRichEditLayout::LineAt(QPointF point) const {
    if (vertical_) {
        // Column i covers (right(i) - step, right(i)]; the first column's right edge is
        // where the underline shift leaves it.
        const int first = VerticalColumnRight(font_, width_, 0);
        const int step = first - VerticalColumnRight(font_, width_, 1);
        return static_cast<int>(std::floor((first - point.x()) / std::max(step, 1)));
    }
    return static_cast<int>(std::floor(point.y() / lineStep_));
}

int TRichEditLayout::IndexAt(int line, const QString& text, QPointF point) {
    const TLine& l = Line(line, text);
    const qreal along = vertical_ ? point.y() - l.Origin.y() : point.x() - l.Origin.x();
    // The nearest stop (the first of equal ones, so never the inside of a surrogate pair).
    std::size_t best = 0;
    for (std::size_t i = 1; i < l.Stops.size(); ++i)
        if (std::abs(l.Stops[i] - along) < std::abs(l.Stops[best] - along))
            best = i;
    return static_cast<int>(best);
}
