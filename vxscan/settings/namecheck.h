#ifndef NAMECHECK_H
#define NAMECHECK_H

#include <QString>

// Checks a name typed by the user against a length and a set of forbidden
// characters; on refusal writes the reason (at most 128 bytes) to message.
bool checkNameText(const QString &name, const char *forbidden, char *message, int maxlength);

#endif
