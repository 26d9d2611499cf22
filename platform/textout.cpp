#include "platform/textout.h"

#include "platform/numeric.h"
#include "platform/textcodec.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringView>

#include <cmath>

namespace {

struct Range {
    char32_t from, to;
};

// Characters with a vertical form that is the horizontal glyph turned a quarter:
// brackets, the long-vowel mark, dashes, waves, ellipses, equals and colons.
constexpr Range kTurnedForms[] = {
    {0x2010, 0x2015}, {0x2025, 0x2026}, {0x2212, 0x2212}, {0x2500, 0x2501}, {0x3008, 0x3011},
    {0x3014, 0x301C}, {0x30A0, 0x30A0}, {0x30FC, 0x30FC}, {0xFF08, 0xFF09}, {0xFF0D, 0xFF0D},
    {0xFF1A, 0xFF1B}, {0xFF1C, 0xFF1E}, {0xFF3B, 0xFF3B}, {0xFF3D, 0xFF3D}, {0xFF3F, 0xFF3F},
    {0xFF5B, 0xFF5E}, {0xFFE3, 0xFFE3},
};

// Small punctuation that moves to the upper right of its cell.
constexpr char32_t kCornerPunctuation[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E};

// Small kana, which sit a little up and right in vertical writing.
constexpr char32_t kSmallKana[] = {0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087,
                                   0x308E, 0x3095, 0x3096, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3,
                                   0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6};

// East Asian wide and full-width blocks: upright even where the Windows code page has
// no double-byte form for them (hangul, rarer ideographs).
constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD},
};

template <std::size_t N>
bool InRanges(char32_t c, const Range (&ranges)[N]) {
    for (const Range& r : ranges)
        if (c >= r.from && c <= r.to)
            return true;
    return false;
}

template <std::size_t N>
bool OneOf(char32_t c, const char32_t (&set)[N]) {
    for (char32_t s : set)
        if (s == c)
            return true;
    return false;
}

// A character that the Windows Japanese code page writes in two bytes is full-width
// there, and an "@" face stands it upright.
bool IsDoubleByte(char32_t c) {
    if (c < 0x80)
        return false;
    const std::optional<QByteArray> bytes = ToCp932(QString::fromUcs4(&c, 1));
    return bytes && bytes->size() == 2;
}

QFont DrawingFont(QFont font) {
    font.setFamily(FaceWithoutAt(font.family()));
    return font;
}

// Where a corner character moves, in ems: punctuation to the upper right quadrant,
// small kana a little up and right.
QPointF CornerOffset(char32_t c, qreal em) {
    if (OneOf(c, kCornerPunctuation))
        return {0.6 * em, -0.6 * em};
    return {0.1 * em, -0.1 * em};
}

}  // namespace

TVerticalOrientation VerticalOrientationOf(char32_t c) {
    if (OneOf(c, kCornerPunctuation) || OneOf(c, kSmallKana) || (c >= 0x31F0 && c <= 0x31FF))
        return TVerticalOrientation::Corner;
    if (InRanges(c, kTurnedForms))
        return TVerticalOrientation::Turned;
    if (InRanges(c, kWide) || IsDoubleByte(c))
        return TVerticalOrientation::Upright;
    return TVerticalOrientation::Turned;
}

QString FaceWithoutAt(const QString& face) {
    return face.startsWith(QLatin1Char('@')) ? face.mid(1) : face;
}

bool IsVerticalFaceName(const QString& face) {
    return face.startsWith(QLatin1Char('@'));
}

int CanvasTextWidth(const QFont& font, const QString& text) {
    return QFontMetrics(DrawingFont(font)).horizontalAdvance(text);
}

int CanvasTextHeight(const QFont& font) {
    const QFontMetrics metrics(DrawingFont(font));
    return metrics.ascent() + metrics.descent();
}

QFont FontWithWindowsHeight(QFont font, std::int32_t height) {
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height > 0) {
        // The cell height includes the internal leading: find the em size whose ascent
        // plus descent is the height asked for.
        QFont probe = DrawingFont(font);
        probe.setPixelSize(1000);
        const QFontMetricsF metrics(probe);
        const qreal cell = metrics.ascent() + metrics.descent();
        const int em = cell > 0 ? static_cast<int>(std::floor(height * 1000.0 / cell + 0.5)) : height;
        font.setPixelSize(std::max(1, em));
    }
    return font;
}

TVerticalColumnPlan PlanTextOutVertical(const QFont& font, int x, int y, const QString& text) {
    const QFont drawing = DrawingFont(font);
    const QFontMetrics metrics(drawing);
    TVerticalColumnPlan plan;
    plan.X = x;
    plan.Y = y;
    plan.Ascent = metrics.ascent();
    plan.CellWidth = metrics.ascent() + metrics.descent();
    qreal top = 0;
    // Turned characters run together, so that they keep their kerning; a run is measured
    // once, when it ends, so a long run costs its length and not its length squared.
    bool runOpen = false;
    auto endRun = [&] {
        if (!runOpen)
            return;
        TVerticalRun& run = plan.Runs.back();
        run.Advance = metrics.horizontalAdvance(run.Text);
        top = run.Top + run.Advance;
        runOpen = false;
    };
    for (char32_t c : text.toUcs4()) {
        const QString ch = QString::fromUcs4(&c, 1);
        const TVerticalOrientation o = VerticalOrientationOf(c);
        if (o == TVerticalOrientation::Turned && runOpen) {
            plan.Runs.back().Text += ch;
            continue;
        }
        endRun();
        const qreal advance = metrics.horizontalAdvance(ch);
        plan.Runs.push_back({ch, o, top, advance});
        if (o == TVerticalOrientation::Turned)
            runOpen = true;
        else
            top += advance;
    }
    endRun();
    plan.Length = top;
    return plan;
}

int VerticalTextWidth(const QFont& font, const QString& text) {
    return static_cast<int>(PlanTextOutVertical(font, 0, 0, text).Length);
}

void TextOutVertical(QPainter& painter, int x, int y, const QString& text) {
    const QFont original = painter.font();
    const QFont drawing = DrawingFont(original);
    const TVerticalColumnPlan plan = PlanTextOutVertical(drawing, x, y, text);
    const QFontMetrics metrics(drawing);
    const qreal cell = plan.CellWidth;
    const qreal ascentShare = cell > 0 ? plan.Ascent / cell : 0.8;
    painter.save();
    painter.setFont(drawing);
    for (const TVerticalRun& run : plan.Runs) {
        const qreal top = y + run.Top;
        if (run.Orientation == TVerticalOrientation::Turned) {
            // Turned a quarter clockwise about the column's top right: the glyphs'
            // tops face right and their baseline lies Ascent left of the edge.
            painter.save();
            painter.translate(x, top);
            painter.rotate(90);
            painter.drawText(QPointF(0, plan.Ascent), run.Text);
            painter.restore();
            continue;
        }
        // Upright: the character's em box centred across the column, its top at `top`.
        QPointF origin(x - cell / 2 - run.Advance / 2, top + run.Advance * ascentShare);
        if (run.Orientation == TVerticalOrientation::Corner)
            origin += CornerOffset(run.Text.toUcs4().value(0), run.Advance);
        painter.drawText(origin, run.Text);
    }
    painter.restore();
}

TVerticalLinesPlan PlanVerticalLines(const QFont& font, const QStringList& lines, int right) {
    TVerticalLinesPlan plan;
    if (lines.isEmpty())
        return plan;
    plan.LineStep = CanvasTextHeight(font);
    const int step = plan.LineStep;
    const bool underline = font.underline();
    QFont columnFont = font;
    columnFont.setUnderline(false);
    int x = right;
    const int y = 0;
    for (const QString& line : lines) {
        if (underline) {
            x -= step / 15 + 1;
            plan.Underlines.emplace_back(x - 1, y, x - 1, VerticalTextWidth(columnFont, line));
        }
        plan.Columns.emplace_back(x, y);
        x -= step;
    }
    return plan;
}

void DrawVerticalLines(QPainter& painter, const QFont& font, const QStringList& lines, int right,
                       const QColor& color) {
    const TVerticalLinesPlan plan = PlanVerticalLines(font, lines, right);
    // Underline is drawn by hand beside each column; bold, italic and strike-out stay
    // with the font.
    QFont columnFont = DrawingFont(font);
    columnFont.setUnderline(false);
    painter.save();
    painter.setFont(columnFont);
    painter.setPen(color);
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (const QLine& u : plan.Underlines) {
        // A one-pixel line whose end point is not drawn.
        if (u.y2() > u.y1())
            painter.fillRect(QRect(u.x1(), u.y1(), 1, u.y2() - u.y1()), color);
    }
    for (int i = 0; i < static_cast<int>(plan.Columns.size()); ++i)
        TextOutVertical(painter, plan.Columns[i].x(), plan.Columns[i].y(), lines[i]);
    painter.restore();
}

std::vector<QPoint> PlanHorizontalLines(const QFont& font, const QStringList& lines, int width,
                                        TTextAlignment alignment, int lineStep) {
    std::vector<QPoint> points;
    int y = 0;
    for (const QString& line : lines) {
        const int textWidth = CanvasTextWidth(font, line);
        int x = 0;
        if (alignment == TTextAlignment::Right)
            x = width - textWidth;
        else if (alignment == TTextAlignment::Center)
            x = Trunc(static_cast<Real>(width) / 2 - static_cast<Real>(textWidth) / 2);
        points.emplace_back(x, y);
        y += lineStep;
    }
    return points;
}

void DrawHorizontalLines(QPainter& painter, const QFont& font, const QStringList& lines, int width,
                         TTextAlignment alignment, int lineStep, const QColor& color) {
    const std::vector<QPoint> points = PlanHorizontalLines(font, lines, width, alignment, lineStep);
    const QFont drawing = DrawingFont(font);
    const int ascent = QFontMetrics(drawing).ascent();
    painter.save();
    painter.setFont(drawing);
    painter.setPen(color);
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (std::size_t i = 0; i < points.size(); ++i)
        painter.drawText(QPoint(points[i].x(), points[i].y() + ascent), lines[static_cast<int>(i)]);
    painter.restore();
}
