#ifndef TONELOOKUP_H
#define TONELOOKUP_H

#include <cstddef>

// dst[i] = lut[src[i]] for n bytes; src and dst may be the same.
void lookUp(const unsigned char *src, unsigned char *dst, size_t n, const unsigned char *lut);

#endif
