#include "pagestream.h"

#include "tonelookup.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// About what the acquisition thread reads at a time, in whole rows: reads
// that fill the window end on a row, and nothing is left to move.
constexpr int kReadRoom = 65536;

} // namespace

PageStream::PageStream(const QString &file, const SANE_Parameters &params, int quality, unsigned dotsPerMeter,
                       const unsigned char *lut)
    : m_file(file)
    , m_params(params)
{
    const bool colour = params.format == SANE_FRAME_RGB;
    if (params.depth != 8 || (!colour && params.format != SANE_FRAME_GRAY) || params.lines <= 0
        || params.pixels_per_line <= 0 || params.bytes_per_line < params.pixels_per_line * (colour ? 3 : 1))
        return;
    if (colour && lut) {
        std::memcpy(m_lut, lut, sizeof m_lut);
        m_useLut = true;
    }
    const int rows = std::max(1, (kReadRoom + params.bytes_per_line - 1) / params.bytes_per_line);
    m_window.resize(size_t(params.bytes_per_line) * rows);
    m_rowPointers.resize(size_t(rows));
    m_ok = m_jpeg.open(file, params.pixels_per_line, params.lines, colour ? 3 : 1, dotsPerMeter, dotsPerMeter,
                       quality);
}

PageStream::~PageStream()
{
    if (!m_file.isEmpty())
        QFile::remove(m_file);
}

unsigned char *PageStream::space(int *room)
{
    *room = int(m_window.size()) - m_held;
    return m_window.data() + m_held;
}

void PageStream::filled(int n)
{
    m_held += std::clamp(n, 0, int(m_window.size()) - m_held);
    const int line = m_params.bytes_per_line;
    const int rows = std::min(m_held / line, m_params.lines - m_rowsDone);
    if (rows > 0) {
        encodeRows(m_window.data(), rows, m_useLut);
        const int used = rows * line;
        // Less than a row is left: it starts the window again.
        std::memmove(m_window.data(), m_window.data() + used, size_t(m_held - used));
        m_held -= used;
    }
}

void PageStream::encodeRows(unsigned char *rows, int count, bool tone)
{
    m_rowsDone += count;
    if (!m_ok)
        return;
    const int line = m_params.bytes_per_line;
    if (tone)
        lookUp(rows, rows, size_t(count) * line, m_lut);
    for (int k = 0; k < count; ++k)
        m_rowPointers[size_t(k)] = rows + qint64(k) * line;
    m_ok = m_jpeg.writeRows(m_rowPointers.data(), count);
}

bool PageStream::finish()
{
    const int line = m_params.bytes_per_line;
    if (m_rowsDone < m_params.lines) {
        // A page that ended early: the rest of its last row and every row
        // after it are white.
        std::memset(m_window.data() + m_held, 0xFF, size_t(line - m_held));
        encodeRows(m_window.data(), 1, m_useLut);
        m_held = 0;
        // One white row through the table serves for all the others.
        std::memset(m_window.data(), 0xFF, size_t(line));
        if (m_useLut)
            lookUp(m_window.data(), m_window.data(), size_t(line), m_lut);
        while (m_rowsDone < m_params.lines)
            encodeRows(m_window.data(), 1, false);
    }
    m_ok = m_ok && m_jpeg.close();
    return m_ok;
}

QString PageStream::takeFile()
{
    QString file = m_file;
    m_file.clear();
    return file;
}
