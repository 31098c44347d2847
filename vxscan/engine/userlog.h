#ifndef USERLOG_H
#define USERLOG_H

#include <QString>

// Appends one line for a user-visible event to the user log. The event text
// is data, never a format. A log that cannot be opened costs the line.
void appendUserLog(const QString &event);

#endif
