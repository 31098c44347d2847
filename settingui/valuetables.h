#ifndef VALUETABLES_H
#define VALUETABLES_H

// Tables that map the rows of the dialog's combo boxes to the backend's
// option values, and the texts of the lists the rules recognise rows by.
// They are plain globals of the library, as hosts of this family expect.

#include <cstddef>

extern const char *const scanner_source[3];
extern const char *const source[5];
extern const char *const auto_scan_source_setting[2];
extern const char *const Multistream[5];
extern const char *const gray_doc_type[3];
extern const char *const binarization_str[3];
extern const char *const color_dropout[4];
extern const char *const auto_nocolor_mode[2];
extern const char *const auto_color_detection_mode[2];
extern const char *const bg_color_setting[3];
extern const char *const rotate_mode[5];
extern const char *const auto_orientation_mode[3];
extern const char *const splitimage[3];
extern const char *const backendground_processing[3];
extern const char *const backendground_setting[2];
extern const char *const backendground_removal[2];
extern const char *const cachemode[3];
extern const char *const crop_option_label[3];
extern const char *const scanarea[10];

namespace pellion {

// Entry `row` of a table, or null when the row has no entry (no current
// row, or a list the device made longer than the table).
template<std::size_t N>
const char *tableEntry(const char *const (&table)[N], int row)
{
    return row >= 0 && std::size_t(row) < N ? table[row] : nullptr;
}

} // namespace pellion

#endif
