#pragma once
// The rules of the figure dialog's fields, apart from the dialog: the outline width as
// typed into its list, the roundness as typed into its box, and the blend list's items.

#include "settings/layerlimits.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

inline const QString FigureWidthTooLargeMessage = QStringLiteral("数値が大きすぎます。");
inline const QString FigureWidthNegativeMessage = QStringLiteral("負の数に設定する事は出来ません。");
inline const QString FigureNumberInvalidMessage = QStringLiteral("不正な入力値です。");

// The outline widths the list offers, in millimetres.
QStringList FigurePenWidthItems();
// A width as the list shows it: one decimal, rounded half away from zero ("0.5").
QString FigurePenWidthText(double millimetres);

// What a typed width does (0 to MaxPenWidthMm millimetres): nothing yet (empty, or a lone minus sign on its way to a
// number), nothing at all (not a number), a message, or a new width.
struct TPenWidthInput {
    enum TResult { Pending, NotANumber, TooLarge, Negative, Accepted } Result = Pending;
    double Value = 0;
};
TPenWidthInput ReadFigurePenWidth(const QString& text);

// The roundness box's check: a whole number of 0 or more (32 bits). An empty text is no
// number and no mistake; anything else that is not such a number is reported through
// `report` with "不正な入力値です。".
std::optional<std::int32_t> CheckFigureNumberInput(const QString& text,
                                                   const std::function<void(const QString&)>& report);

// The blend list: items "通常", "乗算", "スクリーン" store BoxPaintOp 0, 3, 4.
QStringList FigurePaintOpItems();
std::int32_t PaintOpOfItem(int index);
// The item showing a BoxPaintOp, -1 for a value the list does not offer.
int ItemOfPaintOp(std::int32_t paintOp);
