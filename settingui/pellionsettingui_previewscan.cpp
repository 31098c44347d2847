// The preview scan behind the bottom-row button "预览".

#include "pellionsettingui.h"

#include "previewboxui.h"
#include "previewframe.h"
#include "ui_pellionsettingui.h"
#include "valuetables.h"

#include <QByteArray>
#include <QDebug>
#include <QImage>
#include <QMessageBox>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Makes a preview scan and hands the picture to the preview box. on_preview_clicked loads the
// preview options into the device, starts it, lets previewFrameSize decide whether the frame can
// be shown, reads it, and has RGB24TO32 expand it to four bytes a pixel. After a successful start,
// each way out ends in sane_cancel. Failed starts go through scanErrorText, where an empty text
// means that no message is shown. The converted buffer comes from malloc, so the caller releases
// it with free; null stands for bad sizes or no memory.
char *RGB24TO32(unsigned char *src, int width, int height)
{
    if (!src || width <= 0 || height <= 0)
        return nullptr;
    const quint64 pixels = quint64(width) * quint64(height);
    if (pixels > SIZE_MAX / 4)
        return nullptr;
    unsigned char *dst = static_cast<unsigned char *>(std::malloc(size_t(pixels) * 4));
    if (!dst)
        return nullptr;
    for (quint64 i = 0; i < pixels; ++i) {
        const unsigned char *s = src + i * 3;
        unsigned char *d = dst + i * 4;
        // Format_RGB32 is a native 32-bit word with blue in the lowest byte, so on a little-endian
        // machine blue comes first: 10 20 30 becomes 30 20 10 0.
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = 0;
    }
    return reinterpret_cast<char *>(dst);
}

namespace pellion {

int frameFormat(const SANE_Parameters &frame)
{
    // A backend may send a format outside the enumeration: read it as a number.
    int format = 0;
    static_assert(sizeof format == sizeof frame.format, "SANE_Frame is an int");
    std::memcpy(&format, &frame.format, sizeof format);
    return format;
}

qint64 previewFrameSize(const SANE_Parameters &frame)
{
    // SANE reports -1 lines when the length is not known in advance; such a frame has no size to
    // allocate and is turned down here.
    if (frameFormat(frame) != SANE_FRAME_RGB || frame.depth != 8 || frame.lines <= 0 || frame.pixels_per_line <= 0)
        return 0;
    // Widened to 64 bits so the products below cannot overflow before they are compared. At three
    // bytes a pixel, 600 million pixels make 1.8 billion raw bytes, under INT_MAX, but 2.4 billion
    // converted ones, hence the two tests.
    const qint64 lines = frame.lines;
    const qint64 pixels = frame.pixels_per_line;
    const qint64 lineBytes = frame.bytes_per_line;
    if (lineBytes < 3 * pixels)
        return 0;
    // The converted image must fit one QImage, the raw frame one read loop.
    if (lineBytes * lines > INT_MAX || 4 * pixels * lines > INT_MAX)
        return 0;
    return lineBytes * lines;
}

QString scanErrorText(int status)
{
    switch (status) {
    case SANE_STATUS_UNSUPPORTED:
    case SANE_STATUS_CANCELLED:
    case SANE_STATUS_EOF:
    case SANE_STATUS_NO_MEM:
        return QStringLiteral("扫描仪状态错误");
    case SANE_STATUS_DEVICE_BUSY:
        return QStringLiteral("扫描仪忙，请稍后再试");
    case SANE_STATUS_INVAL:
        return QStringLiteral("数据无效，没有打开的设备");
    case SANE_STATUS_JAMMED:
        return QStringLiteral("文档进纸器被卡住");
    case SANE_STATUS_NO_DOCS:
        return QStringLiteral("没有纸张");
    case SANE_STATUS_COVER_OPEN:
        return QStringLiteral("扫描仪的盖子被打开");
    case SANE_STATUS_IO_ERROR:
        return QStringLiteral("扫描仪输入输出错误，可能扫描仪已断开");
    case SANE_STATUS_ACCESS_DENIED:
        return QStringLiteral("对资源的访问已被拒绝");
    default:
        return QString();
    }
}

} // namespace pellion

namespace {

// Millimetres in the short form of "%g".
QByteArray mmText(double mm)
{
    // QByteArray::number writes a decimal point whatever the locale, which is the form
    // plx_SetParam parses: 215.9 becomes "215.9".
    return QByteArray::number(mm, 'g', 6);
}

} // namespace

void PellionSettingUI::setParamForPreview()
{
    if (ui->source->count() == 3) {
        const int row = ui->source->currentIndex();
        qDebug() << "preview source row" << row;
        // The combo rows run opposite to the source array: row 0 sends source[2], row 2 sends
        // source[0], and any other row source[1].
        plx_SetParam("source", row == 0 ? source[2] : row == 2 ? source[0] : source[1]);
    }
    plx_SetParam("mode", "Color");
    plx_SetParam("multistream-list", Multistream[0]);
    plx_SetParam("resolution", "75");
    plx_SetParam("brightness", "0");
    plx_SetParam("contrast", "0");
    plx_SetParam("autocropdeskew", "0");
    plx_SetParam("long-paper-scan", "0");
    plx_SetParam("center-alignment", "0");
    plx_SetParam("color-register", "0");
    // The preview asks for the full width whatever area the paper tab has selected. Only the
    // device is written to; the fields keep their values.
    plx_SetParam("br-x", mmText(ui->br_x->maximum()).constData());
    if (auto_source_offered)
        plx_SetParam("br-y", QByteArray::number(flatbed_max_height).constData());
    else
        plx_SetParam("br-y", mmText(ui->br_y->maximum()).constData());
    plx_SetParam("tl-x", mmText(ui->tl_x->minimum()).constData());
    plx_SetParam("tl-y", mmText(ui->tl_y->minimum()).constData());
    plx_SetParam("ultrasonic", "Disable");
    plx_SetParam("additional-length-detection", "Disable");
    plx_SetParam("rotate", rotate_mode[0]);
    plx_SetParam("eject-paper-opposite-side", "0");
    plx_SetParam("blank-page-removal", "0");
    plx_SetParam("punch-hole-removal", "0");
    plx_SetParam("invert", "0");
    plx_SetParam("split-image", splitimage[0]);
    plx_SetParam("book-scan-correction", "0");
    plx_SetParam("background-processing", backendground_processing[0]);
    plx_SetParam("cachemode", cachemode[0]);
    plx_SetParam("cachemode-value", "1");
    plx_SetParam("cachemode-use-default", "0");
    plx_SetParam("auto-scan-source-setting", auto_scan_source_setting[1]);
}

void PellionSettingUI::on_preview_clicked()
{
    setParamForPreview();
    if (!sane_handle)
        return;

    // Statuses stay ints: a backend may answer with a value outside the enumeration.
    const int started = sane_start(sane_handle);
    if (started != SANE_STATUS_GOOD) {
        if (!pellion::scanErrorText(started).isEmpty())
            scan_error(SANE_Status(started));
        return;
    }

    // Only a frame that can be shown is read; anything else keeps the old image.
    SANE_Parameters frame;
    // Zeroed so the log line below prints defined values when the query fails.
    std::memset(&frame, 0, sizeof frame);
    const int queried = sane_get_parameters(sane_handle, &frame);
    const qint64 total = queried == SANE_STATUS_GOOD ? pellion::previewFrameSize(frame) : 0;
    unsigned char *raw = total > 0 ? static_cast<unsigned char *>(std::calloc(size_t(total), 1)) : nullptr;
    if (!raw) {
        qDebug() << "preview frame not shown: status" << queried << "format" << pellion::frameFormat(frame) << "depth"
                 << frame.depth << "pixels" << frame.pixels_per_line << "bytes" << frame.bytes_per_line
                 << "lines" << frame.lines;
        sane_cancel(sane_handle);
        return;
    }

    // What the device does not deliver stays black.
    qint64 offset = 0;
    while (offset < total) {
        // previewFrameSize caps total at INT_MAX, so the narrowing loses nothing.
        const SANE_Int room = SANE_Int(total - offset);
        SANE_Int len = 0;
        const int status = sane_read(sane_handle, raw + offset, room, &len);
        // Bytes that arrive together with EOF are still kept; a following read with len 0 ends the
        // loop. A len above room would push offset past total, so it ends the loop too.
        if ((status != SANE_STATUS_GOOD && status != SANE_STATUS_EOF) || len <= 0 || len > room)
            break;
        offset += len;
    }

    char *converted = RGB24TO32(raw, frame.pixels_per_line, frame.lines);
    std::free(raw);
    // QImage wraps this buffer without copying it, so image has to go out of scope before the free
    // below.
    if (converted) {
        // The preview box keeps its own copy.
        QImage image(reinterpret_cast<uchar *>(converted), frame.pixels_per_line, frame.lines,
                     QImage::Format_RGB32);
        ui->preview_box->setImage(image);
    }
    std::free(converted);
    sane_cancel(sane_handle);
}

void PellionSettingUI::scan_error(SANE_Status status)
{
    const QString text = pellion::scanErrorText(status);
    if (text.isEmpty())
        return;
    usleep(5000);
    QMessageBox::critical(nullptr, QStringLiteral("提示"), text, QMessageBox::Ok);
    // Tested after the message box closes, because its event loop can run other code while it is
    // open.
    if (sane_handle)
        sane_cancel(sane_handle);
}
