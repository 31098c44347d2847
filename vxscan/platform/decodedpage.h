#ifndef DECODEDPAGE_H
#define DECODEDPAGE_H

#include <string>

struct FIBITMAP;

// A page file decoded through FreeImage into one of the three layouts the
// PDF and TIFF writers store: black and white (1 bit, a set bit is black,
// leftmost pixel in the high bit), 8-bit grey, or 8-bit red, green, blue.
class DecodedPage
{
public:
    enum Kind { Bilevel, Gray, Rgb };

    DecodedPage() = default;
    ~DecodedPage();
    DecodedPage(const DecodedPage &) = delete;
    DecodedPage &operator=(const DecodedPage &) = delete;

    // Reads only the header when headerOnly is set (no rows then). The path
    // is in the local 8-bit encoding. False when FreeImage cannot read it.
    bool load(const std::string &path, bool headerOnly = false);

    Kind kind() const { return m_kind; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // 0 when the file states no resolution.
    double dpiX() const { return m_dpiX; }
    double dpiY() const { return m_dpiY; }
    int rowBytes() const;
    // Copies row y, counted from the top, into out (rowBytes() bytes).
    void row(int y, unsigned char *out) const;

private:
    void release();

    FIBITMAP *m_bitmap = nullptr;
    Kind m_kind = Rgb;
    int m_width = 0;
    int m_height = 0;
    double m_dpiX = 0;
    double m_dpiY = 0;
    bool m_invertBits = false;
};

#endif
