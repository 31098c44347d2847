/*
 * Converts between a resolution and its "custom-" row text, and decides what a reported custom
 * text does to the list. Row texts pass through the same digit and range check as typed input.
 */
#include "tabrules_resolution.h"

namespace tabrules {

QString customResolutionText(int dpi)
{
    return QStringLiteral("custom-%1").arg(dpi);
}

std::optional<int> typedResolution(const QString &typed)
{
    // The three-digit limit also keeps the sum below from overflowing.
    if (typed.isEmpty() || typed.size() > 3)
        return std::nullopt;
    int dpi = 0;
    for (QChar c : typed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        dpi = dpi * 10 + (c.unicode() - '0');
    }
    if (dpi < customDpiMinimum || dpi > customDpiMaximum)
        return std::nullopt;
    return dpi;
}

std::optional<int> customResolutionDpi(const QString &rowText)
{
    const QString prefix = QStringLiteral("custom-");
    if (!rowText.startsWith(prefix))
        return std::nullopt;
    const std::optional<int> dpi = typedResolution(rowText.mid(prefix.size()));
    // "custom-072" parses as 72 but is rebuilt as "custom-72", so it is refused.
    if (!dpi || customResolutionText(*dpi) != rowText)
        return std::nullopt;  // leading zeros
    return dpi;
}

CustomRowEdit customRowEdit(int rowCount, const QString &customRowText, const QString &reported)
{
    if (reported.isEmpty())
        return CustomRowEdit::Remove;
    if (!customResolutionDpi(reported))
        return CustomRowEdit::Refuse;
    // With eight rows the custom row counts as already there, so it is compared instead of
    // appended.
    if (rowCount == 8)
        return customRowText == reported ? CustomRowEdit::Nothing : CustomRowEdit::Replace;
    return CustomRowEdit::Append;
}

} // namespace tabrules
