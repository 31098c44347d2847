// Adapting the form to the bound device's option descriptors.

#include "pellionsettingui.h"

#include "previewboxui.h"
#include "saneargument.h"
#include "tabrules_paper.h"
#include "previewui.h"
#include "ui_pellionsettingui.h"
#include "valuetables.h"

#include <QByteArray>
#include <QDebug>
#include <QSignalBlocker>

#include <algorithm>
#include <iterator>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// The name must not be null, since strcasecmp would read through it; GetOptionByName checks this
// before it calls readOption. Letter case is ignored.
bool isName(const SANE_Option_Descriptor *d, const char *name)
{
    return strcasecmp(d->name, name) == 0;
}

// An inactive option still has a descriptor, but its value cannot be used at the moment. Several
// branches of readOption hide their controls in that case.
bool isActive(const SANE_Option_Descriptor *d)
{
    return !(d->cap & SANE_CAP_INACTIVE);
}

// SANE fixed-point words carry 16 fraction bits, so 65536 stands for 1.0 and 13926400 for 212.5.
// Options of integer type must not go through here.
double fromFixed(SANE_Word w)
{
    return w * (1.0 / 65536);
}

// The device's list of values: only a string-list constraint is one.
const SANE_String_Const *stringList(const SANE_Option_Descriptor *d)
{
    // The constraint is a union, so the type must be checked before a member is read; otherwise
    // the bytes of another kind of constraint would be taken for a pointer.
    return d->constraint_type == SANE_CONSTRAINT_STRING_LIST ? d->constraint.string_list : nullptr;
}

// SANE ends the list with a null pointer, which is not counted. A null list has length 0, so
// callers can pass the result of stringList unchecked.
int listLength(const SANE_String_Const *list)
{
    int n = 0;
    if (list)
        while (list[n])
            ++n;
    return n;
}

// The device's range: only a range constraint is one.
const SANE_Range *rangeOf(const SANE_Option_Descriptor *d)
{
    return d->constraint_type == SANE_CONSTRAINT_RANGE ? d->constraint.range : nullptr;
}

bool isWordType(const SANE_Option_Descriptor *d)
{
    return d->type == SANE_TYPE_BOOL || d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED;
}

// One value of at most one word; false when it was not read.
bool readWord(SANE_Handle h, int index, const SANE_Option_Descriptor *d, SANE_Word *value)
{
    // The backend writes as many bytes as the option's size, so an array option would run past the
    // single word below. Buttons, groups and strings are refused by their type.
    if (!isWordType(d) || d->size <= 0 || d->size > SANE_Int(sizeof(SANE_Word)))
        return false;
    // The result goes through a local word, so a failed read leaves the caller's variable as it
    // was. measureDeviceLimits relies on this for its default of 0.
    SANE_Word w = 0;
    if (sane_control_option(h, index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
        return false;
    *value = w;
    return true;
}

// A string value, read into a zeroed buffer one byte longer than the option
// so that it always ends; false when it was not read.
bool readString(SANE_Handle h, int index, const SANE_Option_Descriptor *d, QByteArray *value)
{
    if (d->type != SANE_TYPE_STRING || d->size <= 0)
        return false;
    std::vector<char> buffer(size_t(d->size) + 1, '\0');
    if (sane_control_option(h, index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD)
        return false;
    // The end is written again because the backend may have filled the whole buffer. The byte
    // array is then built up to the first null, so padding after the text does not become part of
    // the value and comparisons with literals work.
    buffer.back() = '\0';
    *value = QByteArray(buffer.data());
    return true;
}

// The descriptor is fetched at the moment of the call, because setting another option can change
// it. The size must be exactly one word, as one word is what the backend reads from here.
bool setWord(SANE_Handle h, int index, SANE_Word value)
{
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, index);
    if (!d || !isWordType(d) || d->size != SANE_Int(sizeof(SANE_Word)))
        return false;
    return sane_control_option(h, index, SANE_ACTION_SET_VALUE, &value, nullptr) == SANE_STATUS_GOOD;
}

// A string option set to `value`; a value that does not fit is not sent.
// The status of the set call, or INVAL when nothing was sent.
int setString(SANE_Handle h, int index, const char *value)
{
    // Option 0 is SANE's option count, and 0 is also what an index member holds when the device
    // lacks the option. No descriptor is looked up for it. The text is copied because the SANE
    // call takes a writable pointer.
    std::vector<char> buffer;
    if (!pellion::stringArgument(index > 0 ? sane_get_option_descriptor(h, index) : nullptr, value, &buffer))
        return SANE_STATUS_INVAL;
    return sane_control_option(h, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
}

// The maximum of an option's range as the device declares it now.
bool rangeMaximum(SANE_Handle h, int index, SANE_Word *maximum)
{
    // Asking for the descriptor again is the point of this function: measureDeviceLimits changes
    // the source or the long-paper switch and then needs the range that results from it.
    const SANE_Option_Descriptor *d = index > 0 ? sane_get_option_descriptor(h, index) : nullptr;
    const SANE_Range *range = d ? rangeOf(d) : nullptr;
    // Without a range the output is left untouched, so the caller keeps the limit it had before.
    if (!range)
        return false;
    *maximum = range->max;
    return true;
}

// Makes current the first row whose table entry equals the device's value,
// among as many entries as the device's own list has.
template<size_t N>
void selectTableRow(QComboBox *combo, const char *const (&table)[N], const SANE_Option_Descriptor *d,
                    const QByteArray &value, Qt::CaseSensitivity cs)
{
    // A table of five entries and a device list of three compares rows 0 to 2. A device without a
    // string list gives a length of 0, and no row is selected.
    const int k = std::min(listLength(stringList(d)), int(N));
    const QString text = QString::fromUtf8(value);
    for (int i = 0; i < k; ++i) {
        // The table's index is used as the combo's row, so the combo must list its entries in the
        // table's order. When nothing matches, the row that was current stays current.
        if (text.compare(QString::fromUtf8(table[i]), cs) == 0) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

} // namespace

// Binds the form to the open device. Option 0 holds the number of options including itself, which
// is why the loop starts at 1 and stops before the count. When the count cannot be read, the form
// is left as it was.
int PellionSettingUI::GetOptionByName()
{
    const SANE_Option_Descriptor *first = sane_get_option_descriptor(sane_handle, 0);
    SANE_Word count = 0;
    if (!first || !readWord(sane_handle, 0, first, &count) || count <= 0)
        return 0;

    // A new binding starts from no device facts, so binding again gives the
    // same rows and lines instead of appending them a second time.
    {
        // Clearing a combo changes its current row and would run the connected slots while the
        // state is half reset. The blockers end with this block, so filling the lists later does
        // send signals.
        const QSignalBlocker sourceBlocker(ui->source);
        const QSignalBlocker paperBlocker(ui->scanrange_setting);
        const QSignalBlocker previewBlocker(ui->preview_scanrange);
        ui->source->clear();
        ui->scanrange_setting->clear();
        ui->preview_scanrange->clear();
    }
    // readOption appends to this text, so it must start empty or a second binding would double the
    // lines.
    counter_text.clear();
    device_text.clear();
    // The value -1 means that no source has been recognised yet; readSourceList tests for it to
    // let the first recognised source decide.
    scanner_kind = -1;
    auto_source_offered = false;
    feeder_offered = false;
    multi_crop_offered = false;
    long_paper_offered = false;
    // An index of 0 means not found, since option 0 is the option count. setString and
    // rangeMaximum treat it that way.
    source_option_index = 0;
    br_y_option_index = 0;
    long_paper_option_index = 0;

    // SANE allows null descriptors and empty slots, and some descriptors have no name, so both are
    // checked before any name is compared.
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(sane_handle, i);
        if (d && d->name)
            readOption(i, d);
    }

    // Both calls depend on the loop: the limits need the option indices it stored, and the paper
    // rows need the maximum width and height it set on the area fields.
    measureDeviceLimits();
    fillPaperRows();
    ui->scanner_info->setPlainText(system_info_text + device_text + counter_text);

    firstRunConfig();
    firstTemplateSelection();
    return 0;
}

// Carries one option over to its control, chosen by name; names without a branch are ignored.
// Where a range is applied it goes in before the value, because a spin box clamps a value to the
// range it has at that time. A failed read leaves the control's value alone.
void PellionSettingUI::readOption(int index, const SANE_Option_Descriptor *d)
{
    SANE_Handle h = sane_handle;
    SANE_Word word = 0;
    QByteArray text;
    const SANE_Range *range = rangeOf(d);

    if (isName(d, "source")) {
        readSourceList(index, stringList(d));
    } else if (isName(d, "brightness")) {
        if (readWord(h, index, d, &word))
            ui->brightness_set->setValue(word);
    } else if (isName(d, "contrast")) {
        if (readWord(h, index, d, &word))
            ui->contrast_set->setValue(word);
    } else if (isName(d, "gray_doc_type") || isName(d, "gray-doc-type")) {
        if (readString(h, index, d, &text))
            selectTableRow(ui->gray_doc_type, gray_doc_type, d, text, Qt::CaseInsensitive);
    } else if (isName(d, "binarization")) {
        if (readString(h, index, d, &text))
            selectTableRow(ui->binarization, binarization_str, d, text, Qt::CaseSensitive);
    } else if (isName(d, "binarization-value")) {
        if (readWord(h, index, d, &word))
            ui->binarization_value->setValue(word);
    } else if (isName(d, "color-dropout")) {
        if (readString(h, index, d, &text))
            selectTableRow(ui->color_dropout, color_dropout, d, text, Qt::CaseInsensitive);
    } else if (isName(d, "adv-color-dropout")) {
        if (readWord(h, index, d, &word))
            ui->adv_color_dropout->setChecked(word != 0);
    } else if (isName(d, "autocropdeskew")) {
        // This list is not cleared by a new binding, so the count guards against adding the label
        // twice: it is added when just the first row is there.
        if (isActive(d) && ui->autocropdeskew->count() == 1)
            ui->autocropdeskew->addItem(QString::fromUtf8(crop_option_label[1]));
    } else if (isName(d, "flatbed-multi-crop")) {
        if (isActive(d)) {
            multi_crop_offered = true;
            const int rows = ui->autocropdeskew->count();
            if (rows == 1)
                ui->autocropdeskew->addItem(QString::fromUtf8(crop_option_label[1]));
            // The count was taken before the line above could add a row. With 1 row, labels 1 and
            // 2 are both added; with 2 rows, label 2 alone; with 3 rows, nothing. The last label
            // also depends on the source row that is current at this moment.
            if ((rows == 1 || rows == 2) && ui->source->currentText() != QString::fromUtf8(scanner_source[0]))
                ui->autocropdeskew->addItem(QString::fromUtf8(crop_option_label[2]));
        }
    } else if (isName(d, "br-x")) {
        // The value is read before the fields change, since setRange can clamp a field and signal
        // that. The width has a lower bound of its own so that the area cannot shrink to nothing,
        // while the preview's width field takes the device's minimum unchanged.
        const bool read = readWord(h, index, d, &word);
        if (range) {
            ui->br_x->setRange(qMax(fromFixed(range->min), tabrules::smallestAreaSide), fromFixed(range->max));
            ui->offset_w->setRange(fromFixed(range->min), fromFixed(range->max));
        }
        ui->offset_w->setValue(0);
        ui->offset_x->setValue(0);
        if (read)
            ui->br_x->setValue(fromFixed(word));
        ui->br_x->setSingleStep(0.1);
    } else if (isName(d, "br-y")) {
        // The index is stored even when the value cannot be read, because measureDeviceLimits
        // needs the option's range and not its value.
        br_y_option_index = index;
        const bool read = readWord(h, index, d, &word);
        if (range) {
            ui->br_y->setRange(qMax(fromFixed(range->min), tabrules::smallestAreaSide), fromFixed(range->max));
            ui->offset_h->setRange(fromFixed(range->min), fromFixed(range->max));
        }
        ui->offset_h->setValue(0);
        if (read)
            ui->br_y->setValue(fromFixed(word));
        // The length check is limited by the same range as the paper length, in millimetres.
        // setAllParam converts the field to inches when it sends it.
        if (range)
            ui->length_detection_value->setRange(fromFixed(range->min), fromFixed(range->max));
        ui->br_y->setSingleStep(0.1);
    } else if (isName(d, "long-paper-scan")) {
        // While the option is inactive its index stays 0 and the offered flag false, so
        // measureDeviceLimits does not switch it.
        long_paper_offered = isActive(d);
        if (long_paper_offered)
            long_paper_option_index = index;
        else
            ui->long_paper_scan->hide();
    } else if (isName(d, "tl-x")) {
        // The corner fields take the device's range as it stands, without the lower bound used for
        // width and height, because a corner may lie at 0.
        const bool read = readWord(h, index, d, &word);
        if (range) {
            ui->tl_x->setRange(fromFixed(range->min), fromFixed(range->max));
            ui->offset_x->setRange(fromFixed(range->min), fromFixed(range->max));
        }
        ui->offset_x->setValue(0);
        if (read)
            ui->tl_x->setValue(fromFixed(word));
        ui->tl_x->setSingleStep(0.1);
    } else if (isName(d, "tl-y")) {
        const bool read = readWord(h, index, d, &word);
        if (range) {
            ui->tl_y->setRange(fromFixed(range->min), fromFixed(range->max));
            ui->offset_y->setRange(fromFixed(range->min), fromFixed(range->max));
        }
        ui->offset_y->setValue(0);
        if (read)
            ui->tl_y->setValue(fromFixed(word));
        ui->tl_y->setSingleStep(0.1);
    } else if (isName(d, "crop-adjust-top") || isName(d, "crop-adjust-bottom") || isName(d, "crop-adjust-left")
               || isName(d, "crop-adjust-right")) {
        // The outer condition admits four names, so the last arm can stand for the right side
        // without a test of its own.
        QDoubleSpinBox *field = isName(d, "crop-adjust-top")      ? ui->crop_adjust_top
                                : isName(d, "crop-adjust-bottom") ? ui->crop_adjust_bottom
                                : isName(d, "crop-adjust-left")   ? ui->crop_adjust_left
                                                                  : ui->crop_adjust_right;
        const bool read = readWord(h, index, d, &word);
        if (range)
            field->setRange(fromFixed(range->min), fromFixed(range->max));
        if (read)
            field->setValue(fromFixed(word));
        field->setSingleStep(0.1);
    } else if (isName(d, "bg-color-setting")) {
        ui->background_setting_label->setVisible(isActive(d));
        ui->background_setting_combobox->setVisible(isActive(d));
    } else if (isName(d, "prefeed")) {
        // An inactive option hides the group. Otherwise the switch also decides whether the time
        // field can be edited, as a time has no effect without pre-feeding.
        if (!isActive(d)) {
            ui->groupBox_prefeed->hide();
        } else if (readWord(h, index, d, &word)) {
            ui->prefeed->setChecked(word != 0);
            ui->prefeed_time->setEnabled(word != 0);
        }
    } else if (isName(d, "prefeed-time")) {
        if (!isActive(d)) {
            ui->prefeed_widget->hide();
        } else if (readWord(h, index, d, &word)) {
            if (range)
                ui->prefeed_time->setRange(fromFixed(range->min), fromFixed(range->max));
            ui->prefeed_time->setValue(fromFixed(word));
            ui->prefeed_time->setSingleStep(0.1);
        }
    } else if (isName(d, "ultrasonic")) {
        if (readString(h, index, d, &text))
            ui->ultrasonic->setChecked(text == "Enable");
    } else if (isName(d, "rotate")) {
        if (readString(h, index, d, &text))
            selectTableRow(ui->rotate, rotate_mode, d, text, Qt::CaseInsensitive);
    } else if (isName(d, "auto-orientation-mode")) {
        if (readString(h, index, d, &text))
            selectTableRow(ui->auto_orientation_mode, auto_orientation_mode, d, text, Qt::CaseInsensitive);
    } else if (isName(d, "blank-page-removal")) {
        // The threshold field follows the switch here, so it cannot be edited while removal is
        // off. setAllParam likewise sends the threshold only when the box is checked.
        if (readWord(h, index, d, &word)) {
            ui->remove_blankpage->setChecked(word != 0);
            ui->blankpage_threshold->setEnabled(word != 0);
        }
    } else if (isName(d, "blank-page-threshold")) {
        if (readWord(h, index, d, &word))
            ui->blankpage_threshold->setValue(word);
    } else if (isName(d, "punch-hole-removal")) {
        if (readWord(h, index, d, &word))
            ui->punch_hole_removal->setChecked(word != 0);
    } else if (isName(d, "background-processing-sensitivity")) {
        // This takes over the limits and not the value. The range is in plain integers, so it is
        // not converted from fixed point.
        if (range) {
            ui->background_processing_sensitivity->setRange(range->min, range->max);
            ui->background_processing_sensitivity->setSingleStep(1);
        }
    } else if (isName(d, "background-processing-setting")) {
        // The rows are built from the device's list. An entry that is not recognised gets an empty
        // row, so later entries keep their position: Auto, X, Moire gives rows 0, 1 (empty) and 2.
        // setAllParam uses the row as a table index, so dropping one would shift the rest.
        ui->background_processing_setting->clear();
        if (const SANE_String_Const *list = stringList(d)) {
            for (int i = 0; list[i]; ++i) {
                const QString entry = QString::fromUtf8(list[i]);
                if (entry.compare(QLatin1String("Auto"), Qt::CaseInsensitive) == 0)
                    ui->background_processing_setting->addItem(QStringLiteral("自动"));
                else if (entry.compare(QLatin1String("Moire"), Qt::CaseInsensitive) == 0)
                    ui->background_processing_setting->addItem(QStringLiteral("网纹"));
                else
                    ui->background_processing_setting->addItem(QString());
            }
        }
    } else if (isName(d, "cachemode")) {
        if (readString(h, index, d, &text))
            selectTableRow(ui->cachemode, cachemode, d, text, Qt::CaseInsensitive);
    } else if (isName(d, "cachemode-use-default")) {
        // With the default in use, the whole group of cache fields is disabled, which is why the
        // flag is passed on to setDisabled without being inverted.
        if (readWord(h, index, d, &word)) {
            ui->cachemode_use_default->setChecked(word != 0);
            ui->cachemode_widget->setDisabled(word != 0);
        }
    } else if (isName(d, "cachemode-value")) {
        if (range) {
            ui->cachemode_value->setRange(range->min, range->max);
            ui->cachemode_value->setSingleStep(1);
        }
        if (readWord(h, index, d, &word))
            ui->cachemode_value->setValue(word);
    } else if (isName(d, "powersaving")) {
        if (readString(h, index, d, &text))
            ui->powersaving->setChecked(QString::fromUtf8(text).compare(QLatin1String("Enable"), Qt::CaseInsensitive) == 0);
    } else if (isName(d, "powersaving-time")) {
        if (readWord(h, index, d, &word)) {
            if (range)
                ui->powersaving_time->setRange(range->min, range->max);
            ui->powersaving_time->setSingleStep(1);
            ui->powersaving_time->setValue(word);
        }
    } else if (isName(d, "poweroff")) {
        if (readString(h, index, d, &text))
            ui->poweroff->setChecked(QString::fromUtf8(text).compare(QLatin1String("Enable"), Qt::CaseInsensitive) == 0);
    } else if (isName(d, "poweroff-time")) {
        // The lower bound is 1 whatever minimum the device declares, so a time of 0 cannot be
        // entered; the upper bound is the device's.
        if (range) {
            ui->poweroff_time->setRange(1, range->max);
            ui->poweroff_time->setSingleStep(1);
        }
    } else if (isName(d, "serial-number")) {
        // The text is assigned as a whole, so the model line appears only for devices whose serial
        // number could be read.
        if (readString(h, index, d, &text))
            device_text = QStringLiteral("扫描仪型号:  %1\n").arg(device_name)
                          + QStringLiteral("序列号:  %1\n").arg(QString::fromUtf8(text));
    } else if (isName(d, "device-info")) {
        if (readString(h, index, d, &text)) {
            device_info = QString::fromUtf8(text);
            // At least two parts are needed for the line: "1234:5678:x" gives "0x1234/0x5678" and
            // ignores the rest. A text without a colon adds no line but is still kept in
            // device_info.
            const QStringList parts = device_info.split(QLatin1Char(':'), Qt::KeepEmptyParts);
            if (parts.size() >= 2)
                counter_text += QStringLiteral("VID/PID   :    0x%1/0x%2\n").arg(parts.at(0), parts.at(1));
        }
    } else if (isName(d, "padscan-count")) {
        // The count is stored and also written to the counter text at once, so GetOptionByName can
        // show it without a call to setScannerInfo, which would rebuild that text.
        if (isActive(d) && readWord(h, index, d, &word)) {
            separation_count = word;
            counter_text += QStringLiteral("自动分纸滚轮/垫片次数：%1\n").arg(word);
        }
    } else if (isName(d, "roller-count")) {
        if (isActive(d) && readWord(h, index, d, &word)) {
            feed_roller_count = word;
            counter_text += QStringLiteral("自动进纸滚轮次数：%1\n").arg(word);
        }
    } else if (isName(d, "eject-paper-opposite-side")) {
        if (!isActive(d))
            ui->eject_paper_groupBox->hide();
    }
}

// Translates the device's sources into form rows and derives the scanner kind from them. Entries
// other than the three tested here get no row. Without a list the index stays 0, so no source is
// switched later.
void PellionSettingUI::readSourceList(int index, const SANE_String_Const *list)
{
    if (!list)
        return;
    source_option_index = index;
    QStringList rows;
    for (int i = 0; list[i]; ++i) {
        const QString entry = QString::fromUtf8(list[i]);
        // Automatic stands for the full set of sources, so rows gathered so far are dropped in
        // favour of the whole table. A list of Flatbed, Automatic first sets the kind to 0 and
        // then ends with 2.
        if (entry.compare(QLatin1String("Automatic"), Qt::CaseInsensitive) == 0) {
            rows.clear();
            for (const char *text : scanner_source)
                rows << QString::fromUtf8(text);
            scanner_kind = 2;
            auto_source_offered = true;
            feeder_offered = true;
            break;
        }
        // The kind changes only while it is still -1, so the first recognised entry decides it and
        // a later one merely adds its row.
        if (entry == QLatin1String("Flatbed")) {
            rows << QString::fromUtf8(scanner_source[1]);
            if (scanner_kind == -1)
                scanner_kind = 0;
        } else if (entry == QLatin1String("ADF Front")) {
            rows << QString::fromUtf8(scanner_source[0]);
            feeder_offered = true;
            if (scanner_kind == -1)
                scanner_kind = 1;
        }
    }
    // The combo was cleared before, so adding rows makes the first one current. The multi-crop
    // branch of readOption looks at that row.
    ui->source->addItems(rows);
}

// Finds limits that depend on other options by switching those options on the device and reading
// the range again. It must run after all options were read, and the device has to be open.
void PellionSettingUI::measureDeviceLimits()
{
    // The preview's height: the whole area, or the flatbed's length when the
    // device chooses its source by itself (the source is left on the flatbed).
    float height = float(ui->br_y->maximum());
    // With the source on the flatbed, the range read next is the flatbed's own. The conversion to
    // int drops the fraction, so 297.18 becomes 297. If no range can be read, the earlier height
    // stays in use.
    if (auto_source_offered) {
        const int status = setString(sane_handle, source_option_index, source[1]);
        qDebug() << "source option" << source_option_index << source[1] << "status" << status;
        SANE_Word maximum = 0;
        if (rangeMaximum(sane_handle, br_y_option_index, &maximum))
            flatbed_max_height = int(fromFixed(maximum));
        qDebug() << "flatbed maximum height" << flatbed_max_height;
        height = float(flatbed_max_height);
    }
    ui->widget_5->setMaxHeight(height);
    ui->preview_box->setMaxHeightAndStandrad(height, ui->widget_5->getStandard());

    // The longest area with long-paper scanning on and off. Both belong to
    // the feeder, which the paper tab's heights are for: a flatbed left as
    // the source would give its own, shorter length. The source is put back.
    if (long_paper_offered) {
        QByteArray sourceWas;
        const SANE_Option_Descriptor *s =
            feeder_offered ? sane_get_option_descriptor(sane_handle, source_option_index) : nullptr;
        // The tests run from left to right: the old source is saved before it is changed, and one
        // that cannot be read is not changed at all. The flag is true only after a successful
        // switch, so there is something to put back exactly when it is set.
        const bool toFeeder = s && readString(sane_handle, source_option_index, s, &sourceWas)
                              && sourceWas != source[2]
                              && setString(sane_handle, source_option_index, source[2]) == SANE_STATUS_GOOD;

        // The descriptor is fetched after the source switch, because changing the source can
        // change which options are active and how they are described.
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(sane_handle, long_paper_option_index);
        SANE_Word was = 0;
        if (d)
            readWord(sane_handle, long_paper_option_index, d, &was);
        // Each maximum must be read straight after its switch, since the device adjusts the range
        // to the setting. The two results stay raw SANE words, not millimetres.
        setWord(sane_handle, long_paper_option_index, 1);
        rangeMaximum(sane_handle, br_y_option_index, &long_paper_max_on);
        setWord(sane_handle, long_paper_option_index, 0);
        rangeMaximum(sane_handle, br_y_option_index, &long_paper_max_off);
        // The second measurement left the option at 0, so only another value needs to be written
        // back. A value that could not be read counts as 0.
        if (was != 0)
            setWord(sane_handle, long_paper_option_index, was);

        // The source goes back last, so that the long-paper switch is restored under the same
        // source it was read and changed under.
        if (toFeeder)
            setString(sane_handle, source_option_index, sourceWas.constData());
    }
}

// Fills both paper lists with the sizes the device can take, judged by the maxima of the area
// fields, so the br-x and br-y options must have been read. The lists must be empty on entry.
void PellionSettingUI::fillPaperRows()
{
    const double width = ui->br_x->maximum();
    const double height = ui->br_y->maximum();
    for (int i = 0; i < int(std::size(scanarea)); ++i) {
        // The comparisons are strict: a device of exactly 297 x 420 does not get row 3. Skipped
        // rows shift the ones after them: at 216 x 297 rows 1, 3 and 7 are left out and
        // scanarea[2] lands on combo row 1. A combo row is therefore not an index into the table.
        if ((i == 1 && !(width > 215.9 && height > 355.6)) || (i == 3 && !(width > 297.0 && height > 420.0))
            || (i == 7 && !(width > 257.0 && height > 364.0)))
            continue;
        ui->scanrange_setting->addItem(QString::fromUtf8(scanarea[i]));
        ui->preview_scanrange->addItem(QString::fromUtf8(scanarea[i]));
    }

    // The default is looked up by its text because its position depends on the rows skipped above.
    // If it is not found, the row that is current stays.
    const QString a4 = QStringLiteral("ISO A4 - 21.0 x 29.7 厘米");
    for (int i = 0; i < ui->scanrange_setting->count(); ++i) {
        if (ui->scanrange_setting->itemText(i).compare(a4, Qt::CaseInsensitive) == 0) {
            ui->scanrange_setting->setCurrentIndex(i);
            break;
        }
    }

    // Large devices start in landscape.
    if (width > 297.0 && height > 420.0) {
        // A4 lying on its side is 297 wide and 210 high. The values are set after the paper row
        // was chosen, so they replace any portrait size that choice may have put in.
        ui->horizontal_range->setChecked(true);
        range_orientation = 0;
        ui->br_x->setValue(297.0);
        ui->br_y->setValue(210.0);
    }
}
