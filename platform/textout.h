#pragma once
// Text output as the page draws it: horizontal lines placed by alignment, and vertical
// writing in columns from right to left. Windows writes vertical text with the face's
// "@" variant turned by 270 degrees: double-byte (full-width) characters then stand
// upright, single-byte ones lie turned a quarter clockwise, and the characters that
// have vertical forms (brackets, the long-vowel mark, dashes, the small punctuation)
// take them. Qt has no "@" faces, so the columns are laid out here character by
// character; the plans are plain data so that the page, printing and the vertical
// editor place text identically and tests can check positions without glyph pixels.

#include <QColor>
#include <QFont>
#include <QLine>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QPainter;

// How a character sits in a vertical column.
enum class TVerticalOrientation {
    Upright,  // drawn as in horizontal text, centred across the column
    Turned,   // turned a quarter clockwise: the top of the glyph faces right
    Corner,   // upright, moved to the upper right of its cell (、。，． and small kana)
};

TVerticalOrientation VerticalOrientationOf(char32_t c);

// One run of a column: consecutive characters of one orientation.
struct TVerticalRun {
    QString Text;
    TVerticalOrientation Orientation = TVerticalOrientation::Upright;
    qreal Top = 0;      // where the run starts down the column
    qreal Advance = 0;  // its length down the column
};

// A column written at (X, Y): the column's right edge is X (the top of the turned
// text faces right), its cell is CellWidth wide to the left, and it runs down from Y.
struct TVerticalColumnPlan {
    int X = 0;
    int Y = 0;
    qreal CellWidth = 0;  // the font's ascent plus descent
    qreal Ascent = 0;
    qreal Length = 0;     // the text width of the column (its extent down the page)
    std::vector<TVerticalRun> Runs;
    // Asked for only: where each caret position of the text (UTF-16 index 0 .. length)
    // lies down the column; the inside of a surrogate pair takes its start.
    std::vector<qreal> Stops;
};

// "@Face" and "Face" name the same face here; the "@" only asks for vertical writing.
QString FaceWithoutAt(const QString& face);
bool IsVerticalFaceName(const QString& face);

TVerticalColumnPlan PlanTextOutVertical(const QFont& font, int x, int y, const QString& text,
                                        bool withStops = false);
int VerticalTextWidth(const QFont& font, const QString& text);

// Writes Text at (X, Y) with the painter's font turned by 270 degrees, in the painter's
// pen colour; emboldening as for DrawTextRun.
void TextOutVertical(QPainter& painter, int x, int y, const QString& text, qreal emboldening = 0);

// Bold that a face has no glyphs for is made by thickening its regular glyphs. The screen
// (FreeType under Qt's raster painter) thickens them by a 24th of the pixel size, to the
// right and upwards, left and bottom edges kept, and draws glyphs of 64 pixels and more
// as outlines, not thickened at all; Qt's PDF writer instead strikes the glyphs twice, half
// an underline's thickness apart and to the left. Printing thickens them itself so that
// paper shows what the screen shows.
bool SyntheticBold(const QFont& font);
// How many pixels the screen thickens a synthetic bold of that pixel size.
qreal ScreenEmboldening(int pixelSize);
// Writes text with the painter's font at `origin` (its baseline), in the pen's colour;
// emboldening > 0 thickens the glyphs by that many pixels of the painter's coordinates to
// the right and upwards, as the screen does (the font then being the regular face).
void DrawTextRun(QPainter& painter, const QPointF& origin, const QString& text, qreal emboldening = 0);

// The vertical lines of a text layer: columns from the right edge leftwards, each the
// text height of the first line apart; an underlined font has its underline drawn by
// hand at the right of each column, the column moved left by LineStep div 15 + 1.
struct TVerticalLinesPlan {
    int LineStep = 0;
    std::vector<QPoint> Columns;     // where each line is written (TextOutVertical's X, Y)
    std::vector<QLine> Underlines;   // from and to, the end point not drawn (as LineTo)
};

TVerticalLinesPlan PlanVerticalLines(const QFont& font, const QStringList& lines, int right);
// Where column `index` (0 = the first line) is written: its right edge.
int VerticalColumnRight(const QFont& font, int right, int index);
void DrawVerticalLines(QPainter& painter, const QFont& font, const QStringList& lines, int right,
                       const QColor& color);

// Horizontal lines: left at 0, right at width - text width, centre at
// Trunc(width / 2 - text width / 2); each line LineStep below the previous one. The
// points are the top-left corners of the lines' cells, as Windows' TextOut takes them.
enum class TTextAlignment { Left = 0, Right = 1, Center = 2 };
// Where a line starts across the width for the alignment.
int HorizontalLineX(const QFont& font, const QString& line, int width, TTextAlignment alignment);
int HorizontalLineX(int textWidth, int width, TTextAlignment alignment);
std::vector<QPoint> PlanHorizontalLines(const QFont& font, const QStringList& lines, int width,
                                        TTextAlignment alignment, int lineStep);
void DrawHorizontalLines(QPainter& painter, const QFont& font, const QStringList& lines, int width,
                         TTextAlignment alignment, int lineStep, const QColor& color, qreal emboldening = 0);

// Beyond this many UTF-16 units a line is measured by summing its characters' own
// advances: exact positions from the shaped line cost time growing with the square of its
// length, and a pasted text may be one line of a megabyte.
inline constexpr qsizetype ShapedStopsLimit = 2000;

// Horizontal caret positions of one line, in pixels from the line's start, for UTF-16
// indexes 0 .. length, measured as the line is drawn.
std::vector<qreal> HorizontalStops(const QFont& font, const QString& line);

// Text width and height as a Windows canvas measures them (whole pixels; the height is
// the font's ascent plus descent).
int CanvasTextWidth(const QFont& font, const QString& text);
int CanvasTextHeight(const QFont& font);

// A font whose size is given as Windows gives it: a negative height is the character
// (em) height in pixels, a positive one the cell height (ascent plus descent).
QFont FontWithWindowsHeight(QFont font, std::int32_t height);

// A Windows font height in points at a screen's dots per inch, and back as the font
// dialog gives it (a negative height: the character height, rounded as MulDiv rounds).
qreal PointsFromWindowsHeight(std::int32_t height, qreal dotsPerInch);
std::int32_t WindowsHeightFromPoints(qreal points, qreal dotsPerInch);
