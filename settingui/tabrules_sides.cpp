/*
 * Works out the side-and-type byte after a click and after a switch to the flatbed. A click is
 * applied first, undone if nothing is left, carried over to the other side when both are in use,
 * and last checked against the automatic source. The functions keep no state: bits go in and bits
 * come out.
 */
#include "tabrules_sides.h"

#include <initializer_list>

namespace tabrules {

namespace {
std::uint8_t withBit(std::uint8_t bits, int bit, bool on)
{
    const std::uint8_t mask = std::uint8_t(1u << bit);
    return on ? std::uint8_t(bits | mask) : std::uint8_t(bits & ~mask);
}
bool hasBit(std::uint8_t bits, int bit) { return bits & (1u << bit); }
}

SideClick applySideClick(std::uint8_t bits, int id, bool checked, bool autoSource)
{
    SideClick r{bits, -1};
    if (id < 0 || id > 5)
        return r;
    if (checked)
        r.imageButton = id;

    std::uint8_t b = withBit(bits, id, checked);
    if (b == 0) {
        // the last type of both sides: undo the click
        r.bits = withBit(b, id, true);
        return r;
    }

    const bool front = id < 3;
    const int type = id % 3;
    const int ownBase = front ? 0 : 3;
    const int otherBase = front ? 3 : 0;
    // Example: front 0b011, rear empty, box 5 gets checked. The rear becomes 0b100, the front
    // gains colour and is 0b111, and the loop then fills the rear to 0b111.
    if (frontSet(b) && rearSet(b) && frontSet(b) != rearSet(b)) {
        b = withBit(b, otherBase + type, checked);
        if (frontSet(b) != rearSet(b)) {
            // colour, grey, black-and-white: only adds types to this side
            for (int t : {FrontColor, FrontGray, FrontBw}) {
                if (t == type)
                    continue;
                if (hasBit(b, otherBase + t))
                    b = withBit(b, ownBase + t, true);
            }
        }
    }

    if (front && autoSource && frontSet(b) == 0)
        b = withBit(b, id, true);
    r.bits = b;
    return r;
}

std::uint8_t flatbedBits(std::uint8_t bits)
{
    std::uint8_t b = bits & ~((1u << RearBw) | (1u << RearGray) | (1u << RearColor) | (1u << RearDetection));
    // 0x78 loses its rear types and keeps front detection, 0x40; that is no side type, so front
    // colour is added and the result is 0x44.
    if ((b & 0x3F) == 0)
        b |= 1u << FrontColor;
    return b;
}

} // namespace tabrules
