/*
 * Tests the length first, then each forbidden character in list order, and words only the first
 * failure; an empty name passes both.
 */
#include "namecheck.h"

#include <cstdio>

bool checkNameText(const QString &name, const char *forbidden, char *message, int maxlength)
{
    if (name.length() > maxlength) {
        std::snprintf(message, 128, "文件命名长度不能超过%d个字符", maxlength);
        return false;
    }
    for (const char *c = forbidden; *c; ++c) {
        if (name.contains(QLatin1Char(*c))) {
            std::snprintf(message, 128, "文件名字不能含有\"%c\"", *c);
            return false;
        }
    }
    return true;
}
