#ifndef JPEGHEADER_H
#define JPEGHEADER_H

#include <string>

// What a JPEG file's header says about it, read by libjpeg without decoding:
// enough to embed the file's bytes unchanged in a PDF or a TIFF.
struct JpegHeader
{
    int width = 0;
    int height = 0;
    int components = 0;
    int precision = 0;
    bool progressive = false;
    bool arithmetic = false;
    // Sampling factors of the first and second component.
    int lumaH = 0, lumaV = 0, chromaH = 0, chromaV = 0;
    // Chroma components sample alike (what TIFF's YCbCrSubsampling can say).
    bool chromaUniform = true;
    bool adobe = false;
    int adobeTransform = -1;
    // Dots per inch from the JFIF header; 0 when the file states none.
    double dpiX = 0;
    double dpiY = 0;

    // Reads the header of the file at path (local 8-bit encoding); false
    // when the file cannot be read or is no JPEG libjpeg can decode.
    bool read(const std::string &path);

    // Sequential 8-bit Huffman frames: what PDF viewers all decode.
    bool isHuffman8() const { return !arithmetic && precision == 8; }
    // Baseline or extended sequential as well: what TIFF readers decode.
    bool isPlainHuffman() const { return isHuffman8() && !progressive; }
    // Three components stored as YCbCr (JFIF or Adobe transform 1).
    bool isYCbCr() const { return components == 3 && (!adobe || adobeTransform == 1); }
};

#endif
