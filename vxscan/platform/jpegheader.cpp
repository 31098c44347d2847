#include "jpegheader.h"

#include <cstdio>
#include <memory>

namespace {

struct FileCloser
{
    void operator()(FILE *f) const { std::fclose(f); }
};

int readByte(FILE *f)
{
    return std::fgetc(f);
}

int readWord(FILE *f)
{
    const int hi = std::fgetc(f);
    const int lo = std::fgetc(f);
    return hi < 0 || lo < 0 ? -1 : (hi << 8) | lo;
}

bool isFrameMarker(int m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

double toDpi(int units, int density)
{
    if (density <= 0)
        return 0;
    if (units == 1)
        return density;
    if (units == 2)
        return density * 2.54;
    return 0;
}

} // namespace

bool JpegHeader::read(const std::string &path)
{
    *this = JpegHeader();
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    FILE *f = file.get();
    if (!f || readByte(f) != 0xFF || readByte(f) != 0xD8)
        return false;
    for (;;) {
        int c = readByte(f);
        if (c != 0xFF)
            return false;
        while (c == 0xFF)
            c = readByte(f);
        if (c < 0)
            return false;
        const int marker = c;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD9 || marker == 0xDA)
            return false; // no frame before the image data
        const int length = readWord(f);
        if (length < 2)
            return false;
        unsigned char buf[64] = {};
        const int want = length - 2 < int(sizeof buf) ? length - 2 : int(sizeof buf);
        if (std::fread(buf, 1, size_t(want), f) != size_t(want))
            return false;
        if (marker == 0xE0 && want >= 12 && std::string(reinterpret_cast<char *>(buf), 5) == std::string("JFIF", 5)) {
            const int units = buf[7];
            dpiX = toDpi(units, (buf[8] << 8) | buf[9]);
            dpiY = toDpi(units, (buf[10] << 8) | buf[11]);
        } else if (marker == 0xEE && want >= 12 && std::string(reinterpret_cast<char *>(buf), 5) == "Adobe") {
            adobe = true;
            adobeTransform = buf[11];
        } else if (isFrameMarker(marker)) {
            if (want < 6)
                return false;
            frameMarker = marker;
            precision = buf[0];
            height = (buf[1] << 8) | buf[2];
            width = (buf[3] << 8) | buf[4];
            components = buf[5];
            if (width <= 0 || height <= 0 || components <= 0 || want < 6 + 3 * components)
                return false;
            lumaH = buf[7] >> 4;
            lumaV = buf[7] & 15;
            if (components > 1) {
                chromaH = buf[10] >> 4;
                chromaV = buf[10] & 15;
                for (int k = 2; k < components; ++k)
                    chromaUniform = chromaUniform && buf[7 + 3 * k] == buf[10];
            }
            return true;
        }
        if (std::fseek(f, long(length - 2 - want), SEEK_CUR) != 0)
            return false;
    }
}
