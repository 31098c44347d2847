#ifndef JPEGHEADER_H
#define JPEGHEADER_H

#include <string>

// What a JPEG file's markers say about it, read without decoding: enough to
// embed the file's bytes unchanged in a PDF or a TIFF.
struct JpegHeader
{
    int width = 0;
    int height = 0;
    int components = 0;
    int precision = 0;
    // Start-of-frame marker (0xC0 baseline, 0xC1 extended, 0xC2 progressive...).
    int frameMarker = 0;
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
    // when the file cannot be read or is no JPEG with a usable frame.
    bool read(const std::string &path);

    // Baseline or extended 8-bit Huffman frames: what TIFF readers and PDF
    // viewers all decode.
    bool isPlainHuffman() const { return (frameMarker == 0xC0 || frameMarker == 0xC1) && precision == 8; }
    // Three components stored as YCbCr (JFIF or Adobe transform 1).
    bool isYCbCr() const { return components == 3 && (!adobe || adobeTransform == 1); }
};

#endif
