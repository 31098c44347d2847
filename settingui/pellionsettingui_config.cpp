// The per-device settings file: storing the widgets into a group, loading a
// group into the widgets, and the first-run check of a binding. Nothing here
// touches a store while the dialog is unbound (settings is null then).
//
// Numbers are written and read in the C form whatever the host's locale.
// A row the combo box does not have leaves it as it is, and a number that
// is not one is taken from the device's defaults, so a damaged file cannot
// put the dialog in a state it cannot store or send.

#include "pellionsettingui.h"

#include "devicename.h"
#include "ui_pellionsettingui.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSettings>

#include <cmath>
#include <limits>

namespace {

// firstRunConfig writes this text but compares the stored version with the integer 102, so the two
// must change together. If they differed, each start would count as a first run and overwrite the
// stored groups.
const char kConfigVersion[] = "102";

// A combo box without a current row yields "-1", which applyIndex ignores on loading.
QString index(const QComboBox *w)
{
    return QString::number(w->currentIndex());
}

// Read back by checkKey, which takes 1 as checked; keys written with onOff need switchKey instead.
QString check(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString onOff(bool on)
{
    return on ? QStringLiteral("Enable") : QStringLiteral("Disable");
}

// Six significant digits, not six decimals: 215.9 stays "215.9" and 1234.567 becomes "1234.57".
QString length(double v)
{
    return QString::number(v, 'g', 6);
}

// The integer of a text, 0 when it is not one.
int toInt(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

// The double of a text, 0 when it is not a finite number.
double toDouble(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Stricter than isRealText: "12.5", an empty text and a number beyond the range of int all fail,
// which sends the loader to the fallback group.
bool isIntegerText(const QString &text)
{
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

bool isRealText(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v);
}

// Whether a text is a size or offset the field holds as it is: outside its
// reach the field would clamp it to an edge, to no width or height at worst.
bool isWithinField(const QString &text, const QDoubleSpinBox *w)
{
    if (!isRealText(text))
        return false;
    // Compared as the field rounds, to its decimals.
    const double v = QString::number(text.toDouble(), 'f', w->decimals()).toDouble();
    // Both edges count as inside. With two decimals and a maximum of 215.90, the text "215.904"
    // rounds to 215.90 and passes, while "215.906" rounds to 215.91 and fails.
    return v >= w->minimum() && v <= w->maximum();
}

// Text that is no integer would select row 0 through toInt, so callers pass only text that has
// been through integerText and is not empty.
void applyIndex(QComboBox *w, const QString &text)
{
    // A row the combo box does not have would leave it without a current
    // row, which neither the option writer nor the next store can use.
    const int row = toInt(text);
    if (row >= 0 && row < w->count())
        w->setCurrentIndex(row);
}

// Accepts "custom-" followed by a whole number from 72 to 600, both included, in its plain form.
bool isCustomResolutionText(const QString &text)
{
    if (!text.startsWith(QLatin1String("custom-")))
        return false;
    const QString digits = text.mid(7);
    bool ok = false;
    const int dpi = digits.toInt(&ok);
    // Writing the number out again and comparing rejects other spellings of it: "custom-0300"
    // parses as 300, but "0300" differs from "300".
    return ok && digits == QString::number(dpi) && dpi >= 72 && dpi <= 600;
}

} // namespace

// Stores what the widgets hold now, the two power times included.
void PellionSettingUI::writeConfig(QString group)
{
    writeSettingsGroup(group, false);
}

// The defaults are also a snapshot of the widgets; only the power-saving and power-off times are
// fixed values. It therefore has to run while the widgets still hold what should count as default.
void PellionSettingUI::writeDefaultConfig(QString group)
{
    writeSettingsGroup(group, true);
}

// Common to both writers. An unbound dialog or an unusable group name ends it before anything is
// read or stored. Keys in the group that formValues does not produce stay as they are.
void PellionSettingUI::writeSettingsGroup(const QString &group, bool defaults)
{
    if (!settings || !pellion::isUsableGroupName(group))
        return;
    const SettingsValues values = formValues(defaults);
    settings->beginGroup(group);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings->setValue(it.key(), it.value());
    // Every beginGroup needs its endGroup, or the next group opened on the shared settings object
    // would nest inside this one.
    settings->endGroup();
    settings->sync();
}

// Collects the whole form as key and text without touching the store. The keys and text forms are
// a contract with applySettingsValues: a key added here also has to be read there, with the
// matching helper, or it is saved but not restored.
PellionSettingUI::SettingsValues PellionSettingUI::formValues(bool defaults) const
{
    SettingsValues s;

    // The bit set is stored rather than the side boxes, because the boxes are cleared under colour
    // detection while their bits remain. Front colour (4) with front detection (64) gives "68".
    s.insert(QStringLiteral("multistream"), QString::number(unsigned(multistreamBits)));
    s.insert(QStringLiteral("source"), index(ui->source));
    // Eight rows mean that row 7 is the custom one. Without it the key is stored empty, which
    // makes the loader remove a custom row left in the combo box.
    s.insert(QStringLiteral("custom_resolution"),
             ui->resolution_gengel_slide->count() == 8 ? ui->resolution_gengel_slide->itemText(7) : QString());
    s.insert(QStringLiteral("resolution"), index(ui->resolution_gengel_slide));
    s.insert(QStringLiteral("brightness"), QString::number(ui->brightness_set->value()));
    s.insert(QStringLiteral("contrast"), QString::number(ui->contrast_set->value()));
    s.insert(QStringLiteral("gamma"), QString::number(ui->gamma_set->value()));
    s.insert(QStringLiteral("gray_doc_type"), index(ui->gray_doc_type));
    s.insert(QStringLiteral("binarization"), index(ui->binarization));
    s.insert(QStringLiteral("binarization_value"), QString::number(ui->binarization_value->value()));
    s.insert(QStringLiteral("invert"), index(ui->invert));
    s.insert(QStringLiteral("color_register"), index(ui->color_correction));
    s.insert(QStringLiteral("redhead"), check(ui->redhead->isChecked()));

    s.insert(QStringLiteral("acd_nocolor_mode_front"), index(ui->acd_nocolor_mode_front));
    s.insert(QStringLiteral("acd_sensitivity_front"), QString::number(ui->acd_sensitivity_front->value()));
    s.insert(QStringLiteral("acd_mode_front"), index(ui->acd_mode_front));
    s.insert(QStringLiteral("acd_nocolor_mode_back"), index(ui->acd_nocolor_mode_back));
    s.insert(QStringLiteral("acd_sensitivity_back"), QString::number(ui->acd_sensitivity_back->value()));
    s.insert(QStringLiteral("acd_mode_back"), index(ui->acd_mode_back));

    s.insert(QStringLiteral("color_dropout"), index(ui->color_dropout));
    s.insert(QStringLiteral("adv_color_dropout"), check(ui->adv_color_dropout->isChecked()));

    s.insert(QStringLiteral("autocropdeskew"), index(ui->autocropdeskew));
    s.insert(QStringLiteral("long_paper_scan"), check(ui->long_paper_scan->isChecked()));
    // One key covers the pair of orientation buttons: any value but 1 selects the horizontal one
    // on loading.
    s.insert(QStringLiteral("vertical_range"), check(ui->vertical_range->isChecked()));
    s.insert(QStringLiteral("scanrange_setting"), index(ui->scanrange_setting));
    s.insert(QStringLiteral("center_alignment"), check(ui->center_alignment->isChecked()));
    s.insert(QStringLiteral("br_x"), length(ui->br_x->value()));
    s.insert(QStringLiteral("br_y"), length(ui->br_y->value()));
    s.insert(QStringLiteral("tl_x"), length(ui->tl_x->value()));
    s.insert(QStringLiteral("tl_y"), length(ui->tl_y->value()));
    s.insert(QStringLiteral("crop_adjust_top"), length(ui->crop_adjust_top->value()));
    s.insert(QStringLiteral("crop_adjust_bottom"), length(ui->crop_adjust_bottom->value()));
    s.insert(QStringLiteral("crop_adjust_left"), length(ui->crop_adjust_left->value()));
    s.insert(QStringLiteral("crop_adjust_right"), length(ui->crop_adjust_right->value()));
    s.insert(QStringLiteral("background_setting_combobox"), index(ui->background_setting_combobox));
    s.insert(QStringLiteral("prefeed"), check(ui->prefeed->isChecked()));
    s.insert(QStringLiteral("prefeed_time"), length(ui->prefeed_time->value()));
    s.insert(QStringLiteral("waitingjob_time"), QString::number(ui->waitingjob_time->value()));

    s.insert(QStringLiteral("ultrasonic"), onOff(ui->ultrasonic->isChecked()));
    s.insert(QStringLiteral("additional_length_detection"), onOff(ui->length_detection->isChecked()));
    s.insert(QStringLiteral("additional_length_detection_length"), length(ui->length_detection_value->value()));
    s.insert(QStringLiteral("stop_scanning_after_multifeed"),
             check(ui->stop_scanning_after_multifeed->isChecked()));

    s.insert(QStringLiteral("rotate"), index(ui->rotate));
    s.insert(QStringLiteral("auto_orientation_mode"), index(ui->auto_orientation_mode));
    s.insert(QStringLiteral("split_image"), index(ui->split_image));
    s.insert(QStringLiteral("remove_blankpage"), check(ui->remove_blankpage->isChecked()));
    s.insert(QStringLiteral("blankpage_threshold"), QString::number(ui->blankpage_threshold->value()));

    s.insert(QStringLiteral("punch_hole_removal"), check(ui->punch_hole_removal->isChecked()));
    s.insert(QStringLiteral("despeckle"), check(ui->despeckle->isChecked()));
    s.insert(QStringLiteral("despeckle_ratios"), QString::number(ui->despeckle_ratios->value()));
    s.insert(QStringLiteral("despeckle_dotsnumber"), QString::number(ui->despeckle_dotsnumber->value()));
    s.insert(QStringLiteral("background_processing"), index(ui->background_processing));
    s.insert(QStringLiteral("background_processing_sensitivity"),
             QString::number(ui->background_processing_sensitivity->value()));
    s.insert(QStringLiteral("background_processing_setting"), index(ui->background_processing_setting));

    s.insert(QStringLiteral("cachemode"), index(ui->cachemode));
    s.insert(QStringLiteral("cachemode_value"), QString::number(ui->cachemode_value->value()));
    s.insert(QStringLiteral("cachemode_use_default"), check(ui->cachemode_use_default->isChecked()));
    s.insert(QStringLiteral("powersaving"), onOff(ui->powersaving->isChecked()));
    // The default group gets 15 here and 240 for power-off whatever the sliders show; a device
    // group gets the sliders' values.
    s.insert(QStringLiteral("powersaving_time"),
             defaults ? QStringLiteral("15") : QString::number(ui->powersaving_time->value()));
    s.insert(QStringLiteral("poweroff"), onOff(ui->poweroff->isChecked()));
    s.insert(QStringLiteral("poweroff_time"),
             defaults ? QStringLiteral("240") : QString::number(ui->poweroff_time->value()));
    s.insert(QStringLiteral("eject_paper_opposite_side"), check(ui->eject_paper_opposite_side->isChecked()));

    return s;
}

// Both groups are read completely before the first widget changes, so rules fired by the setters
// cannot run inside an open settings group. A group that does not exist gives an empty map and
// leaves the widgets alone.
void PellionSettingUI::loadConfig(QString group)
{
    if (!settings)
        return;
    // A number the file holds as junk is taken from the device's defaults.
    applySettingsValues(groupValues(group), groupValues(device_name + QStringLiteral("default")));
}

// Copies only the keys directly in the group, each as text. Unbound, the map is empty, which
// applySettingsValues treats as nothing to apply.
PellionSettingUI::SettingsValues PellionSettingUI::groupValues(const QString &group) const
{
    SettingsValues values;
    if (!settings)
        return values;
    settings->beginGroup(group);
    for (const QString &key : settings->childKeys())
        values.insert(key, settings->value(key).toString());
    settings->endGroup();
    return values;
}

// Applies the keys one by one. A missing or empty key leaves its widget as it is and does not draw
// on the fallback; only a text that fails its number test does. The calls below must keep their
// order, since several setters fire slots that change ranges, rows or values of widgets set later.
void PellionSettingUI::applySettingsValues(const SettingsValues &values, const SettingsValues &fallback)
{
    auto text = [&values](const char *key) { return values.value(QLatin1String(key)); };
    // The text of a numeric key; one that is not a number gives way to the
    // fallback's, or to nothing when that one is no number either.
    auto number = [&](const char *key, auto isNumber) {
        // With "abc" stored and "50" in the fallback the result is "50"; with junk in both it is
        // empty, and the widget keeps its value.
        const QString t = text(key);
        if (t.isEmpty() || isNumber(t))
            return t;
        const QString other = fallback.value(QLatin1String(key));
        return isNumber(other) ? other : QString();
    };
    auto integerText = [&](const char *key) { return number(key, isIntegerText); };
    auto realText = [&](const char *key) { return number(key, isRealText); };
    // The scan area's values count only within their fields' reach.
    auto areaText = [&](const char *key, const QDoubleSpinBox *w) {
        // A stored width of 0 below the field's minimum is a valid number but still fails here, so
        // the default's width is tried instead.
        return number(key, [w](const QString &t) { return isWithinField(t, w); });
    };
    // Each widget is set through its ordinary setter, so the rules of the
    // tabs run before the next key is applied; hence the fixed order.
    auto level = [&](const char *key, auto *w) {
        // A whole number outside the widget's range is not replaced by the default: setValue
        // clamps it to the nearest edge.
        const QString t = integerText(key);
        if (!t.isEmpty())
            w->setValue(toInt(t));
    };
    auto lengthKey = [&](const char *key, QDoubleSpinBox *w) {
        const QString t = realText(key);
        if (!t.isEmpty())
            w->setValue(toDouble(t));
    };
    auto indexKey = [&](const char *key, QComboBox *w) {
        // A row number the combo box lacks is an integer, so it passes this test and is dropped by
        // applyIndex, without trying the fallback.
        const QString t = integerText(key);
        if (!t.isEmpty())
            applyIndex(w, t);
    };
    // No number test and no fallback here: any text that is present but does not read as 1, such
    // as "yes", clears the button.
    auto checkKey = [&](const char *key, QAbstractButton *w) {
        const QString t = text(key);
        if (!t.isEmpty())
            w->setChecked(toInt(t) == 1);
    };
    // The comparison is exact, so "enable" or "1" switches the button off just as "Disable" does.
    auto switchKey = [&](const char *key, QAbstractButton *w) {
        const QString t = text(key);
        if (!t.isEmpty())
            w->setChecked(t == QLatin1String("Enable"));
    };

    const QString multistream = text("multistream");
    if (!multistream.isEmpty())
        applyMultistream(multistream);
    // Sides come before the source, because a change to the flatbed source runs a rule that drops
    // the rear sides just loaded. The source in turn comes before autocropdeskew, whose multi-crop
    // row that rule can add or remove.
    indexKey("source", ui->source);

    QString custom = text("custom_resolution");
    // Only a row the custom resolution dialog could have made is kept.
    if (!custom.isEmpty() && !isCustomResolutionText(custom))
        custom.clear();
    // The custom row must be settled before the resolution index. With "custom-350" and index 7
    // stored, the row is appended first and 7 is then valid; the other way round applyIndex would
    // find seven rows and ignore the index.
    QComboBox *resolution = ui->resolution_gengel_slide;
    if (!custom.isEmpty()) {
        if (resolution->count() == 8) {
            if (resolution->itemText(7) != custom)
                resolution->setItemText(7, custom);
        } else {
            resolution->addItem(custom);
        }
    } else if (resolution->count() == 8) {
        resolution->removeItem(7);
    }
    indexKey("resolution", resolution);

    level("brightness", ui->brightness_set);
    level("contrast", ui->contrast_set);
    const QString gamma = integerText("gamma");
    if (!gamma.isEmpty()) {
        const int g = toInt(gamma);
        ui->gamma_set->setValue(g);
        // Called directly, because a widget set to the value it already holds emits no change
        // signal that could trigger a rebuild.
        rebuildGammaTable(g);
    }
    indexKey("gray_doc_type", ui->gray_doc_type);
    indexKey("binarization", ui->binarization);
    // Must follow the binarization mode: a change of mode sets a new range and its own preset
    // value, which would overwrite a value loaded earlier.
    level("binarization_value", ui->binarization_value);
    indexKey("invert", ui->invert);
    indexKey("color_register", ui->color_correction);
    checkKey("redhead", ui->redhead);

    indexKey("acd_nocolor_mode_front", ui->acd_nocolor_mode_front);
    level("acd_sensitivity_front", ui->acd_sensitivity_front);
    indexKey("acd_mode_front", ui->acd_mode_front);
    indexKey("acd_nocolor_mode_back", ui->acd_nocolor_mode_back);
    level("acd_sensitivity_back", ui->acd_sensitivity_back);
    indexKey("acd_mode_back", ui->acd_mode_back);

    indexKey("color_dropout", ui->color_dropout);
    checkKey("adv_color_dropout", ui->adv_color_dropout);

    indexKey("autocropdeskew", ui->autocropdeskew);
    checkKey("long_paper_scan", ui->long_paper_scan);
    // The button of the stored orientation is checked, rather than the other one cleared, and
    // range_orientation is set with it so that the field and the buttons agree.
    const QString vertical = text("vertical_range");
    if (!vertical.isEmpty()) {
        if (toInt(vertical) == 1) {
            ui->vertical_range->setChecked(true);
            range_orientation = 1;
        } else {
            ui->horizontal_range->setChecked(true);
            range_orientation = 0;
        }
    }
    // The text is kept in a variable because the paper-size test further down needs it again.
    const QString scanrange = integerText("scanrange_setting");
    if (!scanrange.isEmpty())
        applyIndex(ui->scanrange_setting, scanrange);
    const QString centre = text("center_alignment");
    if (!centre.isEmpty()) {
        const bool centred = toInt(centre) == 1;
        ui->center_alignment->setChecked(centred);
        // Centres the area in the widest possible one: a maximum of 300 and a width of 200 give an
        // offset of 50. A usable stored tl_x replaces this value below.
        if (centred)
            ui->tl_x->setValue((ui->br_x->maximum() - ui->br_x->value()) * 0.5);
        ui->tl_x_label->setEnabled(!centred);
        ui->tl_x->setEnabled(!centred);
    }
    // The stored size counts only for the custom paper size; a standard
    // size keeps what its rule set.
    if (toInt(scanrange) == 0) {
        // An absent paper size also gets here, since toInt of an empty text is 0, the row of the
        // custom size. Each value passes through areaText, so one beyond the field's reach gives
        // way to the default's instead of being clamped.
        for (auto [key, w] : {std::pair{"br_x", ui->br_x}, std::pair{"br_y", ui->br_y}}) {
            const QString t = areaText(key, w);
            if (!t.isEmpty())
                w->setValue(toDouble(t));
        }
    }
    // Unlike the size, the offsets are loaded for every paper size, and also when centring has
    // disabled the tl_x field.
    for (auto [key, w] : {std::pair{"tl_x", ui->tl_x}, std::pair{"tl_y", ui->tl_y}}) {
        const QString t = areaText(key, w);
        if (!t.isEmpty()) {
            bool ok = false;
            const float v = t.toFloat(&ok);
            // The detour through float leaves a tiny error, 12.7 becoming about 12.6999998, which
            // the spin box removes when it rounds to its decimals.
            w->setValue(ok && std::isfinite(v) ? double(v) : 0.0);
        }
    }
    lengthKey("crop_adjust_top", ui->crop_adjust_top);
    lengthKey("crop_adjust_bottom", ui->crop_adjust_bottom);
    lengthKey("crop_adjust_left", ui->crop_adjust_left);
    lengthKey("crop_adjust_right", ui->crop_adjust_right);
    indexKey("background_setting_combobox", ui->background_setting_combobox);
    checkKey("prefeed", ui->prefeed);
    lengthKey("prefeed_time", ui->prefeed_time);
    // Stored as a whole number but read as a real one, so "3.7" gives 3 instead of falling back to
    // the default.
    const QString waiting = realText("waitingjob_time");
    if (!waiting.isEmpty()) {
        // Truncated toward zero, within the slider's reach.
        const double v = toDouble(waiting);
        // Converting a double outside the range of int is undefined, so the value is bounded
        // first: 1e12 becomes 2147483647, which the widget then clamps to its own maximum.
        const double bounded = qBound(double(std::numeric_limits<int>::min()), v,
                                      double(std::numeric_limits<int>::max()));
        ui->waitingjob_time->setValue(int(bounded));
    }

    switchKey("ultrasonic", ui->ultrasonic);
    switchKey("additional_length_detection", ui->length_detection);
    lengthKey("additional_length_detection_length", ui->length_detection_value);
    checkKey("stop_scanning_after_multifeed", ui->stop_scanning_after_multifeed);

    indexKey("rotate", ui->rotate);
    indexKey("auto_orientation_mode", ui->auto_orientation_mode);
    indexKey("split_image", ui->split_image);
    checkKey("remove_blankpage", ui->remove_blankpage);
    level("blankpage_threshold", ui->blankpage_threshold);

    checkKey("punch_hole_removal", ui->punch_hole_removal);
    checkKey("despeckle", ui->despeckle);
    level("despeckle_ratios", ui->despeckle_ratios);
    level("despeckle_dotsnumber", ui->despeckle_dotsnumber);
    indexKey("background_processing", ui->background_processing);
    level("background_processing_sensitivity", ui->background_processing_sensitivity);
    // Must follow background_processing, whose slot clears and refills this list; a row chosen
    // earlier would be lost with the old items.
    indexKey("background_processing_setting", ui->background_processing_setting);

    indexKey("cachemode", ui->cachemode);
    level("cachemode_value", ui->cachemode_value);
    checkKey("cachemode_use_default", ui->cachemode_use_default);
    switchKey("powersaving", ui->powersaving);
    level("powersaving_time", ui->powersaving_time);
    switchKey("poweroff", ui->poweroff);
    // Loaded after the power-saving time, because the power-off slot couples a new value to the
    // power-saving time it finds, which should be the loaded one and not the previous one.
    level("poweroff_time", ui->poweroff_time);
    checkKey("eject_paper_opposite_side", ui->eject_paper_opposite_side);
}

// Turns the stored number into multistreamBits and the buttons. Only the low byte counts: "256"
// leaves 0 and so gives front colour, as does a text that is no number or exceeds 65535.
void PellionSettingUI::applyMultistream(const QString &text)
{
    bool ok = false;
    const ushort value = text.toUShort(&ok);
    // 0 and a low byte of 0 would mean no side at all: front colour then.
    const unsigned char bits = ok ? static_cast<unsigned char>(value & 0xffu) : 0;
    if (bits == 0) {
        multistreamBits = 4;
    } else {
        multistreamBits = bits;
        // The top two bits are the detection switches, 0x40 front and 0x80 rear. For "68", which
        // is 0x44, front detection goes on and the colour bit 0x04 waits in multistreamBits until
        // detection ends.
        if (bits & 0xc0u) {
            const bool front = bits & 0x40u, back = bits & 0x80u;
            ui->color_detection_image_front->setChecked(front);
            ui->color_detection_image_back->setChecked(back);
            // The state is read back from the buttons because rear detection with the automatic
            // source also checks the front one. It is set here as well since a button that does
            // not change fires no toggled slot.
            ui->groupBox_front_autodetection->setEnabled(ui->color_detection_image_front->isChecked());
            ui->groupBox_back_autodetection->setEnabled(ui->color_detection_image_back->isChecked());
            return;
        }
    }
    // Copied because the detection buttons' slots write multistreamBits while the buttons below
    // are being set.
    const unsigned char b = multistreamBits;
    // The rear first: with the automatic source a checked rear button
    // checks the front one again.
    ui->color_detection_image_back->setChecked(false);
    ui->color_detection_image_front->setChecked(false);
    ui->groupBox_front_autodetection->setEnabled(false);
    ui->groupBox_back_autodetection->setEnabled(false);
    // The low six bits are the sides: 1, 2 and 4 for front black-and-white, gray and colour, then
    // 8, 16 and 32 for the rear. A value of 36 checks colour on both.
    ui->front_color->setChecked(b & 0x04u);
    ui->front_gray->setChecked(b & 0x02u);
    ui->front_bw->setChecked(b & 0x01u);
    ui->rear_color->setChecked(b & 0x20u);
    ui->rear_gray->setChecked(b & 0x10u);
    ui->rear_bw->setChecked(b & 0x08u);
}

// Seeds the store for a device whose version entry is missing or is not 102, whether lower or
// higher. Both groups are then written from the widgets, replacing what the device's group held,
// so this has to run before a stored group is loaded into the form. With a matching version no
// group is rewritten.
void PellionSettingUI::firstRunConfig()
{
    if (!settings)
        return;
    const QString versionGroup = device_name + QStringLiteral("config_version");
    settings->beginGroup(versionGroup);
    const QString version = settings->value(QStringLiteral("config_version")).toString();
    const bool fresh = version.isEmpty() || toInt(version) != 102;
    if (fresh)
        settings->setValue(QStringLiteral("config_version"), QLatin1String(kConfigVersion));
    // Closed before the writers run, since they open groups of their own, which would otherwise
    // land inside the version group.
    settings->endGroup();
    settings->sync();
    if (fresh) {
        writeDefaultConfig(device_name + QStringLiteral("default"));
        writeConfig(device_name);
    }
}
