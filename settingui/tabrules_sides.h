#ifndef TABRULES_SIDES_H
#define TABRULES_SIDES_H

#include <cstdint>

// The side-and-type byte: bits 0-2 front black-and-white, grey, colour;
// bits 3-5 the same for the rear; bit 6 front colour detection, bit 7 rear.
namespace tabrules {

enum SideBit : std::uint8_t {
    FrontBw = 0, FrontGray = 1, FrontColor = 2,
    RearBw = 3, RearGray = 4, RearColor = 5,
    FrontDetection = 6, RearDetection = 7
};

inline std::uint8_t frontSet(std::uint8_t bits) { return bits & 0x07; }
inline std::uint8_t rearSet(std::uint8_t bits) { return (bits >> 3) & 0x07; }

struct SideClick {
    std::uint8_t bits;  // the byte after the click
    int imageButton;    // side box id whose image button gets checked, or -1
};

// A user click on side box `id` (0-5) that left the box `checked`.
// `autoSource` is true while the scan source is the automatic choice,
// which keeps the front side from being switched off by a front box.
SideClick applySideClick(std::uint8_t bits, int id, bool checked, bool autoSource);

// What the flatbed source leaves of the byte: the rear types and the rear
// detection go; front types and front detection stay. A byte left without
// any side type falls back to front colour.
std::uint8_t flatbedBits(std::uint8_t bits);

} // namespace tabrules

#endif
