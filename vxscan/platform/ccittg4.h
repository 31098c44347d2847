#ifndef CCITTG4_H
#define CCITTG4_H

#include <functional>
#include <string>

// CCITT group 4 coding of a black-and-white page through libtiff's encoder.
namespace CcittG4 {

// fillRow(y, row) fills row y (top first) with (width + 7) / 8 bytes, a set
// bit black, leftmost pixel in the high bit. Returns the coded data as a
// PDF CCITTFaxDecode filter with K -1 and BlackIs1 false reads it, or an
// empty string when libtiff fails.
std::string encode(int width, int height, const std::function<void(int, unsigned char *)> &fillRow);

} // namespace CcittG4

#endif
