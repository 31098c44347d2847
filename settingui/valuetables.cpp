/*
 * Defines the string tables that are indexed by combo-box row, so the position in a table is the
 * mapping and reordering entries changes what a row means. The header has to be included here: its
 * extern declarations give these const arrays external linkage, which const objects at namespace
 * scope otherwise lack in C++. The bounds are repeated there, so a new size must be entered in
 * both places.
 */
#include "valuetables.h"

const char *const scanner_source[3] = {"文档进纸器", "平板", "自动选择纸张来源"};
const char *const source[5] = {"Automatic", "Flatbed", "ADF Front", "ADF Back", "ADF Duplex"};
const char *const auto_scan_source_setting[2] = {"ADF Duplex", "ADF Front"};
const char *const Multistream[5] = {"No Multi-Stream", "Gray + BW", "Color + Gray", "Color + BW",
                                    "Color + Gray + BW"};
const char *const gray_doc_type[3] = {"Document", "Photo", "Normal"};
const char *const binarization_str[3] = {"Dynamic Threshold", "Fixed Processing", "Diffusion"};
const char *const color_dropout[4] = {"No color dropout", "Red", "Green", "Blue"};
const char *const auto_nocolor_mode[2] = {"BW", "Gray"};
const char *const auto_color_detection_mode[2] = {"Normal", "Ignore Paper Color"};
const char *const bg_color_setting[3] = {"No processing", "Black", "White"};
// The angles are text like the other entries, not numbers.
const char *const rotate_mode[5] = {"None", "90", "180", "270", "Auto Orientation"};
const char *const auto_orientation_mode[3] = {"Quick", "Full text", "Complexity"};
const char *const splitimage[3] = {"None", "Horizontal", "Vertical"};
const char *const backendground_processing[3] = {"None", "Smooth", "Removal"};
const char *const backendground_setting[2] = {"Auto", "Moire"};
const char *const backendground_removal[2] = {"White", "Auto"};
const char *const cachemode[3] = {"None", "Page Number", "Memory Size"};
const char *const crop_option_label[3] = {"固定尺寸", "原稿尺寸", "自动多张图像-平台"};
// Row 0 is the custom size and row 9 the largest scan area; the named paper sizes lie between
// them.
const char *const scanarea[10] = {"自定义尺寸",
                                  "US Legal - 8.5 x 14 英寸",
                                  "US Letter - 8.5 x 11 英寸",
                                  "ISO A3 - 29.7 x 42.0 厘米",
                                  "ISO A4 - 21.0 x 29.7 厘米",
                                  "ISO A5 - 14.8 x 21.0 厘米",
                                  "ISO A6 - 10.5 x 14.8 厘米",
                                  "JIS B4 - 25.7 x 36.4 厘米",
                                  "JIS B5 - 18.2 x 25.7 厘米",
                                  "最大扫描范围"};
