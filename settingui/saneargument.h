#ifndef SANEARGUMENT_H
#define SANEARGUMENT_H

#include <sane/sane.h>

#include <cstring>
#include <vector>

namespace pellion {

// The argument for setting string option d to value: value in a zero-filled
// buffer of exactly the option's size, which the backend reads and may copy
// into a store of that size. False, and nothing to send, when d is no
// string option or value does not fit it with its terminator.
inline bool stringArgument(const SANE_Option_Descriptor *d, const char *value, std::vector<char> *buffer)
{
    if (!d || d->type != SANE_TYPE_STRING || !value || d->size <= 0)
        return false;
    const size_t len = std::strlen(value);
    if (len + 1 > size_t(d->size))
        return false;
    buffer->assign(size_t(d->size), '\0');
    std::memcpy(buffer->data(), value, len);
    return true;
}

} // namespace pellion

#endif
