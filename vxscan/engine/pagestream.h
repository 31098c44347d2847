#ifndef PAGESTREAM_H
#define PAGESTREAM_H

#include "jpegpagewriter.h"

#include <QString>

#include <sane/sane.h>

#include <vector>

// A page encoded while the scanner delivers it. The acquisition thread reads
// straight into the stream's window; every row that is complete goes through
// the tone table and into libjpeg while it is still in the cache, so the page
// is never held whole nor read back from memory. The file's bytes are those
// the page writer makes of the same page held whole.
class PageStream
{
public:
    // file: an empty file of the writer's, removed with the stream unless
    // taken. lut: the colour page's tone table; null writes grey rows as
    // scanned. 8-bit grey or single-frame RGB only.
    PageStream(const QString &file, const SANE_Parameters &params, int quality, unsigned dotsPerMeter,
               const unsigned char *lut);
    ~PageStream();
    PageStream(const PageStream &) = delete;
    PageStream &operator=(const PageStream &) = delete;

    // Where the next bytes of the page go, and how many fit there.
    unsigned char *space(int *room);
    // n bytes were put at space().
    void filled(int n);
    // The page ended: the rows it did not deliver are white, as those of a
    // page held whole. True when the file is complete.
    bool finish();
    // False once the file cannot be written; the page is still read to its
    // end.
    bool ok() const { return m_ok; }
    // The file, now the caller's to rename or remove.
    QString takeFile();

private:
    // tone: the rows go through the table first (in place).
    void encodeRows(unsigned char *rows, int count, bool tone);

    QString m_file;
    SANE_Parameters m_params;
    JpegPageWriter m_jpeg;
    std::vector<unsigned char> m_window;
    std::vector<const unsigned char *> m_rowPointers;
    int m_held = 0;
    int m_rowsDone = 0;
    bool m_ok = false;
    bool m_useLut = false;
    unsigned char m_lut[256] = {};
};

#endif
