#ifndef TABRULES_RESOLUTION_H
#define TABRULES_RESOLUTION_H

#include <QString>

#include <optional>

namespace tabrules {

constexpr int customDpiMinimum = 72;
constexpr int customDpiMaximum = 600;

// "custom-" followed by the dots per inch.
QString customResolutionText(int dpi);

// The dots per inch of a custom row text, when it is exactly the text that
// customResolutionText gives for a resolution in range.
std::optional<int> customResolutionDpi(const QString &rowText);

// A resolution typed by the user: plain decimal digits in range.
std::optional<int> typedResolution(const QString &typed);

enum class CustomRowEdit { Nothing, Remove, Replace, Append, Refuse };

// What a reported custom resolution does to the resolution list.
CustomRowEdit customRowEdit(int rowCount, const QString &customRowText, const QString &reported);

} // namespace tabrules

#endif
