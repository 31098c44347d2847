#ifndef PREVIEWFRAME_H
#define PREVIEWFRAME_H

#include <QString>
#include <QtGlobal>

#include <sane/sane.h>

// Packed RGB lines (3 * width bytes each) to 32-bit pixels blue, green, red,
// 0: the layout of QImage::Format_RGB32. A new malloc buffer, or null.
char *RGB24TO32(unsigned char *src, int width, int height);

namespace pellion {

// The frame's format as the number the backend sent.
int frameFormat(const SANE_Parameters &frame);

// Bytes of the raw frame when the preview can show it (8-bit RGB, at least
// one line and pixel, at least 3 bytes per pixel in a line, small enough for
// one image); otherwise 0.
qint64 previewFrameSize(const SANE_Parameters &frame);

// The message for a scan that could not start; empty for a status that has
// none.
QString scanErrorText(int status);

} // namespace pellion

#endif
