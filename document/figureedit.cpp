/*
 * Translates between the figure dialog's field texts and the element's attributes. It supplies the
 * fixed width and blend lists, formats a stored width the way the list shows it, sorts a typed
 * width into pending, ignored, refused or accepted, checks a typed roundness, and maps blend list
 * rows to stored BoxPaintOp codes and back. Every function is stateless.
 */
#include "document/figureedit.h"

#include "platform/numeric.h"

#include <cmath>

QStringList FigurePenWidthItems() {
    return {QStringLiteral("0.1"), QStringLiteral("0.2"),  QStringLiteral("0.3"),  QStringLiteral("0.5"),
            QStringLiteral("0.7"), QStringLiteral("1.0"),  QStringLiteral("1.5"),  QStringLiteral("2.0"),
            QStringLiteral("2.5"), QStringLiteral("3.0"),  QStringLiteral("4.0"),  QStringLiteral("5.0"),
            QStringLiteral("6.0"), QStringLiteral("8.0"),  QStringLiteral("10.0"), QStringLiteral("12.5"),
            QStringLiteral("15.0"), QStringLiteral("17.5"), QStringLiteral("20.0")};
}

QString FigurePenWidthText(double millimetres) {
    // A NaN or infinite width gives an empty text, which matches no list item.
    if (!std::isfinite(millimetres))
        return QString();
    // Half away from zero, as the class library's formatting rounds.
    return QString::number(std::round(millimetres * 10) / 10, 'f', 1);
}

TPenWidthInput ReadFigurePenWidth(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-"))
        return {TPenWidthInput::Pending, 0};
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return {TPenWidthInput::NotANumber, 0};
    // MaxPenWidthMm itself and 0 are accepted. "-0" parses to negative zero, which is not below 0,
    // so it is accepted as well.
    if (value > MaxPenWidthMm)
        return {TPenWidthInput::TooLarge, value};
    if (value < 0)
        return {TPenWidthInput::Negative, value};
    return {TPenWidthInput::Accepted, value};
}

std::optional<std::int32_t> CheckFigureNumberInput(const QString& text,
                                                   const std::function<void(const QString&)>& report) {
    // An empty box is left as it is and nothing is reported.
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<std::int32_t> value = TryStrToInt(text);
    // A negative roundness has no meaning for the corner ellipse: refused like any other
    // text that is not a roundness.
    if (!value || *value < 0) {
        if (report)
            report(FigureNumberInvalidMessage);
        return std::nullopt;
    }
    return value;
}

QStringList FigurePaintOpItems() {
    return {QStringLiteral("通常"), QStringLiteral("乗算"), QStringLiteral("スクリーン")};
}

std::int32_t PaintOpOfItem(int index) {
    // A row of -1 (no selection) or any unknown row falls back to code 0.
    switch (index) {
    case 1:
        return 3;
    case 2:
        return 4;
    default:
        return 0;
    }
}

int ItemOfPaintOp(std::int32_t paintOp) {
    switch (paintOp) {
    case 0:
        return 0;
    case 3:
        return 1;
    case 4:
        return 2;
    default:
        return -1;
    }
}
