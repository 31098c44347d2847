#ifndef JPEGPAGEWRITER_H
#define JPEGPAGEWRITER_H

#include <QString>

#include <functional>
#include <memory>

// Writes a page as JPEG straight through libjpeg, producing the same bytes as
// FreeImage's JPEG save of the same pixels, flags and dots per metre, but
// without a whole-page bitmap and FreeImage's per-row copy and channel swap.
//
// One page at a time: open(), the rows top first with writeRows(), close().
// A failure (the file, the disk) makes every later call return false.
class JpegPageWriter
{
public:
    JpegPageWriter();
    ~JpegPageWriter();
    JpegPageWriter(const JpegPageWriter &) = delete;
    JpegPageWriter &operator=(const JpegPageWriter &) = delete;

    // libjpeg quality for FreeImage's JPEG save flags, or -1 for flags this
    // writer does not reproduce (subsampling, progressive, optimised, baseline).
    static int qualityOfFlags(int flags);

    // components: 1 (grey) or 3 (red, green, blue). rowAt(y, row) gives
    // scanned row y (top first), width * components bytes: either row,
    // filled, or a row of the caller's that needs no change (read only,
    // never copied).
    static bool write(const QString &filename, int width, int height, int components, unsigned dotsPerMeterX,
                      unsigned dotsPerMeterY, int quality,
                      const std::function<const unsigned char *(int, unsigned char *)> &rowAt);

    bool open(const QString &filename, int width, int height, int components, unsigned dotsPerMeterX,
              unsigned dotsPerMeterY, int quality);
    // count rows of width * components bytes, read only.
    bool writeRows(const unsigned char *const *rows, int count);
    // Once every row is written: the file complete and closed.
    bool close();

private:
    struct State;
    std::unique_ptr<State> m;
};

#endif
