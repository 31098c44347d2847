#ifndef REMAINTIME_H
#define REMAINTIME_H

#include <QtGlobal>

#include <limits>

// The progress protocol's remaining time: the time the last item took times
// the items still to come, in microseconds. The product can pass 32 bits in
// a long job; it is worked out in 64 and held at the protocol's limit.
inline int remainTimeMicros(qint64 itemMicros, qint64 itemsLeft)
{
    if (itemMicros <= 0 || itemsLeft <= 0)
        return 0;
    const qint64 limit = std::numeric_limits<int>::max();
    if (itemMicros > limit / itemsLeft)
        return int(limit);
    return int(itemMicros * itemsLeft);
}

#endif
