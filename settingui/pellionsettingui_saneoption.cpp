// Setting one option of the bound device by name, from text.

#include "pellionsettingui.h"

#include "saneargument.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>
#include <vector>

namespace {

bool isGammaTableName(const char *name)
{
    static const char *const names[] = {"gamma-table", "red-gamma-table", "green-gamma-table", "blue-gamma-table"};
    for (const char *n : names)
        if (strcasecmp(name, n) == 0)
            return true;
    return false;
}

// strtod's reading of a leading number, but always with a decimal point
// whatever the locale of the host process.
double leadingDouble(const char *text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    if (*text == '+')
        ++text;
    double v = 0;
    std::from_chars(text, text + std::strlen(text), v);
    return v;
}

SANE_Word toFixed(double mm)
{
    const double w = mm * 65536.0;
    if (!(w == w))
        return 0;
    if (w >= double(std::numeric_limits<SANE_Word>::max()))
        return std::numeric_limits<SANE_Word>::max();
    if (w <= double(std::numeric_limits<SANE_Word>::min()))
        return std::numeric_limits<SANE_Word>::min();
    return SANE_Word(w); // truncation toward zero
}

} // namespace

SANE_Status PellionSettingUI::plx_SetParam(const char *name, const char *value)
{
    if (!sane_handle)
        return SANE_STATUS_GOOD;

    const SANE_Option_Descriptor *count = sane_get_option_descriptor(sane_handle, 0);
    if (!count || count->type != SANE_TYPE_INT || count->size != SANE_Int(sizeof(SANE_Word)))
        return SANE_STATUS_GOOD;
    SANE_Word n = 0;
    const SANE_Status s = sane_control_option(sane_handle, 0, SANE_ACTION_GET_VALUE, &n, nullptr);
    if (n <= 0)
        return s;

    const SANE_Option_Descriptor *desc = nullptr;
    SANE_Int index = 0;
    for (SANE_Int i = 1; i < n; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(sane_handle, i);
        if (!d || !d->name)
            continue;
        if (strcasecmp(d->name, name) == 0) {
            desc = d;
            index = i;
            break;
        }
    }
    if (!desc)
        return s;

    // The backend reads desc->size bytes from what we pass: every value
    // below is exactly that large, and what does not fit the option's type
    // and size is not sent at all.
    const bool oneWord = desc->size == SANE_Int(sizeof(SANE_Word));
    SANE_Word word = 0;
    std::vector<char> text;
    void *arg = nullptr;

    switch (desc->type) {
    case SANE_TYPE_BOOL:
        if (!oneWord || !value)
            return s;
        word = SANE_Word(std::strtol(value, nullptr, 10));
        arg = &word;
        break;
    case SANE_TYPE_INT:
        if (isGammaTableName(name)) {
            if (desc->size != SANE_Int(sizeof gamma_table))
                return s;
            arg = gamma_table;
        } else {
            if (!oneWord || !value)
                return s;
            word = SANE_Word(std::strtol(value, nullptr, 10));
            arg = &word;
        }
        break;
    case SANE_TYPE_FIXED:
        if (!oneWord || !value)
            return s;
        word = toFixed(leadingDouble(value));
        arg = &word;
        break;
    case SANE_TYPE_STRING:
        if (!pellion::stringArgument(desc, value, &text))
            return s;
        arg = text.data();
        break;
    case SANE_TYPE_BUTTON:
        break;
    default:
        return s;
    }
    return sane_control_option(sane_handle, index, SANE_ACTION_SET_VALUE, arg, nullptr);
}
