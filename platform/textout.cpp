#include "platform/textout.h"

#include "platform/numeric.h"
#include "platform/textcodec.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStringView>
#include <QHash>
#include <QTextLayout>

#include <limits>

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

namespace {

// The caret positions along a run laid out as one horizontal line, from its start.
std::vector<qreal> LineStops(const QFont& font, const QString& text) {
    std::vector<qreal> stops(static_cast<std::size_t>(text.size()) + 1, 0);
    if (text.size() > ShapedStopsLimit) {
        const QFontMetricsF metrics(font);
        QHash<QString, qreal> advances; // a long line repeats its characters
        qreal x = 0;
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            for (qsizetype k = 0; k < length; ++k)
                stops[static_cast<std::size_t>(i + k)] = x;
            const QString ch = text.mid(i, length);
            auto it = advances.find(ch);
            if (it == advances.end())
                it = advances.insert(ch, metrics.horizontalAdvance(ch));
            x += *it;
            i += length;
        }
        stops.back() = x;
        return stops;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(std::numeric_limits<int>::max() / 256);
    layout.endLayout();
    if (!line.isValid())
        return stops;
    for (int i = 0; i <= text.size(); ++i)
        stops[static_cast<std::size_t>(i)] = line.cursorToX(i);
    return stops;
}

}  // namespace

std::vector<qreal> HorizontalStops(const QFont& font, const QString& line) {
    return LineStops(DrawingFont(font), line);
}

TVerticalColumnPlan PlanTextOutVertical(const QFont& font, int x, int y, const QString& text, bool withStops) {
    const QFont drawing = DrawingFont(font);
    const QFontMetrics metrics(drawing);
    const QFontMetricsF exact(drawing);
    TVerticalColumnPlan plan;
    plan.X = x;
    plan.Y = y;
    plan.Ascent = metrics.ascent();
    plan.CellWidth = metrics.ascent() + metrics.descent();
    // Each run with the UTF-16 index it starts at.
    std::vector<int> runStarts;
    // A long column's turned runs are measured character by character, like a long line.
    const bool summed = text.size() > ShapedStopsLimit;
    struct TKnown {
        TVerticalOrientation Orientation;
        int Advance;       // upright, in whole pixels as the canvas measures
        qreal TurnedAdvance; // along a turned run that is summed
    };
    QHash<char32_t, TKnown> known; // a long column repeats its characters
    const auto knownOf = [&](char32_t c) {
        auto it = known.find(c);
        if (it == known.end()) {
            const QString ch = QString::fromUcs4(&c, 1);
            it = known.insert(c, {VerticalOrientationOf(c), metrics.horizontalAdvance(ch), exact.horizontalAdvance(ch)});
        }
        return *it;
    };
    const auto closeRun = [&] {
        // Turned characters run together, so that they keep their kerning; the run is
        // measured once it is complete.
        if (!summed && !plan.Runs.empty() && plan.Runs.back().Orientation == TVerticalOrientation::Turned)
            plan.Runs.back().Advance = metrics.horizontalAdvance(plan.Runs.back().Text);
    };
    qreal top = 0;
    int index = 0;
    for (char32_t c : text.toUcs4()) {
        const QString ch = QString::fromUcs4(&c, 1);
        const TKnown k = knownOf(c);
        if (k.Orientation == TVerticalOrientation::Turned && !plan.Runs.empty() &&
            plan.Runs.back().Orientation == TVerticalOrientation::Turned) {
            plan.Runs.back().Text += ch;
            if (summed)
                plan.Runs.back().Advance += k.TurnedAdvance;
        } else {
            closeRun();
            if (!plan.Runs.empty())
                top = plan.Runs.back().Top + plan.Runs.back().Advance;
            const qreal advance = k.Orientation != TVerticalOrientation::Turned ? k.Advance
                                  : summed                                    ? k.TurnedAdvance
                                                                              : 0;
            plan.Runs.push_back({ch, k.Orientation, top, advance});
            runStarts.push_back(index);
        }
        index += static_cast<int>(ch.size());
    }
    closeRun();
    plan.Length = plan.Runs.empty() ? 0 : plan.Runs.back().Top + plan.Runs.back().Advance;
    if (withStops) {
        plan.Stops.assign(static_cast<std::size_t>(text.size()) + 1, plan.Length);
        for (std::size_t r = 0; r < plan.Runs.size(); ++r) {
            const TVerticalRun& run = plan.Runs[r];
            const int start = runStarts[r];
            if (run.Orientation == TVerticalOrientation::Turned && !summed) {
                const std::vector<qreal> along = LineStops(drawing, run.Text);
                for (int i = 0; i < run.Text.size(); ++i)
                    plan.Stops[static_cast<std::size_t>(start + i)] = run.Top + along[static_cast<std::size_t>(i)];
            } else if (run.Orientation == TVerticalOrientation::Turned) {
                qreal along = run.Top;
                for (int i = 0; i < run.Text.size();) {
                    const bool pair = run.Text[i].isHighSurrogate() && i + 1 < run.Text.size() &&
                                      run.Text[i + 1].isLowSurrogate();
                    const char32_t c = pair ? QChar::surrogateToUcs4(run.Text[i], run.Text[i + 1])
                                            : char32_t(run.Text[i].unicode());
                    const int length = pair ? 2 : 1;
                    for (int u = 0; u < length; ++u)
                        plan.Stops[static_cast<std::size_t>(start + i + u)] = along;
                    along += knownOf(c).TurnedAdvance;
                    i += length;
                }
            } else {
                for (int i = 0; i < run.Text.size(); ++i)
                    plan.Stops[static_cast<std::size_t>(start + i)] = run.Top;
            }
        }
    }
    return plan;
}

int VerticalTextWidth(const QFont& font, const QString& text) {
    return static_cast<int>(PlanTextOutVertical(font, 0, 0, text).Length);
}

bool SyntheticBold(const QFont& font) {
    if (!font.bold())
        return false;
    const QString family = QFontInfo(DrawingFont(font)).family();
    const QStringList styles = QFontDatabase::styles(family);
    for (const QString& style : styles)
        if (QFontDatabase::weight(family, style) >= QFont::DemiBold)
            return false;
    return !styles.isEmpty();
}

qreal ScreenEmboldening(int pixelSize) {
    return pixelSize > 0 && pixelSize < 64 ? pixelSize / 24.0 : 0;
}

void DrawTextRun(QPainter& painter, const QPointF& origin, const QString& text, qreal emboldening) {
    // The text itself first: a PDF keeps it as text.
    painter.drawText(origin, text);
    if (emboldening <= 0 || text.isEmpty())
        return;
    // Then its outline widened by the emboldening, moved so that the left and bottom edges
    // stay where they were.
    QPainterPath outline;
    outline.addText(origin, painter.font(), text);
    const QColor color = painter.pen().color();
    painter.save();
    painter.translate(emboldening / 2, -emboldening / 2);
    painter.setPen(QPen(color, emboldening, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(color);
    painter.drawPath(outline);
    painter.restore();
}

void TextOutVertical(QPainter& painter, int x, int y, const QString& text, qreal emboldening) {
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
            DrawTextRun(painter, QPointF(0, plan.Ascent), run.Text, emboldening);
            painter.restore();
            continue;
        }
        // Upright: the character's em box centred across the column, its top at `top`.
        QPointF origin(x - cell / 2 - run.Advance / 2, top + run.Advance * ascentShare);
        if (run.Orientation == TVerticalOrientation::Corner)
            origin += CornerOffset(run.Text.toUcs4().value(0), run.Advance);
        DrawTextRun(painter, origin, run.Text, emboldening);
    }
    painter.restore();
}

namespace {
// An underlined column moves left by this much, its underline drawn in the gap.
int UnderlineShift(const QFont& font) {
    return font.underline() ? CanvasTextHeight(font) / 15 + 1 : 0;
}
}  // namespace

int VerticalColumnRight(const QFont& font, int right, int index) {
    const int step = CanvasTextHeight(font);
    return right - (index + 1) * UnderlineShift(font) - index * step;
}

TVerticalLinesPlan PlanVerticalLines(const QFont& font, const QStringList& lines, int right) {
    TVerticalLinesPlan plan;
    if (lines.isEmpty())
        return plan;
    plan.LineStep = CanvasTextHeight(font);
    QFont columnFont = font;
    columnFont.setUnderline(false);
    const int y = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const int x = VerticalColumnRight(font, right, i);
        if (font.underline())
            plan.Underlines.emplace_back(x - 1, y, x - 1, VerticalTextWidth(columnFont, lines[i]));
        plan.Columns.emplace_back(x, y);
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

int HorizontalLineX(const QFont& font, const QString& line, int width, TTextAlignment alignment) {
    return HorizontalLineX(CanvasTextWidth(font, line), width, alignment);
}

int HorizontalLineX(int textWidth, int width, TTextAlignment alignment) {
    if (alignment == TTextAlignment::Right)
        return width - textWidth;
    if (alignment == TTextAlignment::Center)
        return Trunc(static_cast<Real>(width) / 2 - static_cast<Real>(textWidth) / 2);
    return 0;
}

std::vector<QPoint> PlanHorizontalLines(const QFont& font, const QStringList& lines, int width,
                                        TTextAlignment alignment, int lineStep) {
    std::vector<QPoint> points;
    int y = 0;
    for (const QString& line : lines) {
        points.emplace_back(HorizontalLineX(font, line, width, alignment), y);
        y += lineStep;
    }
    return points;
}

void DrawHorizontalLines(QPainter& painter, const QFont& font, const QStringList& lines, int width,
                         TTextAlignment alignment, int lineStep, const QColor& color, qreal emboldening) {
    const std::vector<QPoint> points = PlanHorizontalLines(font, lines, width, alignment, lineStep);
    const QFont drawing = DrawingFont(font);
    const int ascent = QFontMetrics(drawing).ascent();
    painter.save();
    painter.setFont(drawing);
    painter.setPen(color);
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (std::size_t i = 0; i < points.size(); ++i)
        DrawTextRun(painter, QPointF(points[i].x(), points[i].y() + ascent), lines[static_cast<int>(i)], emboldening);
    painter.restore();
}

qreal PointsFromWindowsHeight(std::int32_t height, qreal dotsPerInch) {
    return dotsPerInch > 0 ? std::abs(height) * 72.0 / dotsPerInch : 0;
}

std::int32_t WindowsHeightFromPoints(qreal points, qreal dotsPerInch) {
    const qreal pixels = points * dotsPerInch / 72.0;
    if (!std::isfinite(pixels) || pixels <= 0 || pixels > 100000)
        return 0;
    return -static_cast<std::int32_t>(std::floor(pixels + 0.5));
}
