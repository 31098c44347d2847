// Writing the settings to the device as SANE options, the blank-page switch
// and the gamma table.

#include "pellionsettingui.h"

#include "tabrules_image.h"
#include "ui_pellionsettingui.h"
#include "valuetables.h"

#include <QByteArray>

#include <cmath>

namespace {

// Side sets of the sides-and-types byte.
constexpr unsigned frontSet(unsigned char bits) { return bits & 0x07u; }
// Bits 3 to 5 hold the rear side's set, shifted down so that it compares with the front's bits 0
// to 2. For 0x28 the rear set is 5 and the front set is 0.
constexpr unsigned rearSet(unsigned char bits) { return (bits >> 3) & 0x07u; }
// Bits 6 and 7 switch on colour detection for the front and the rear. They lie outside both sets,
// so a set can be filled while its detection bit is on.
constexpr bool frontDetection(unsigned char bits) { return bits & 0x40u; }
constexpr bool rearDetection(unsigned char bits) { return bits & 0x80u; }

// Both sides are scanned: both detections, or no detection and both sets.
bool bothSides(unsigned char bits)
{
    // As soon as one detection is on, the sets are not consulted: 0x48 has front detection and a
    // rear set, yet counts as one side. Without detection, 0x09 has a bit in each set and gives
    // both.
    const bool a = frontDetection(bits), b = rearDetection(bits);
    if (a || b)
        return a && b;
    return frontSet(bits) && rearSet(bits);
}

// Duplex is ruled out first, so the second test only has to tell the rear from the front. 0x08
// gives the back and 0x01 the front; an empty byte also ends at the front, so there is always a
// source to send.
const char *feederSource(unsigned char bits)
{
    if (bothSides(bits))
        return "ADF Duplex";
    const bool a = frontDetection(bits), b = rearDetection(bits);
    if ((b && !a) || (!a && !b && rearSet(bits) && !frontSet(bits)))
        return "ADF Back";
    return "ADF Front";
}

const char *modeValue(unsigned char bits, const QString &backend)
{
    // Detection is tested before the sets because the device then chooses the mode itself. The
    // wording of the value differs for one backend.
    if (frontDetection(bits) || rearDetection(bits))
        return backend == QLatin1String("orbelle_adv") ? "Auto Color Detection" : "Auto Detection";
    // The masks cover the same bit on both sides: 0x24 is the highest bit of each set and 0x12 the
    // middle one. The richest type on either side wins, so 0x0A gives Gray and 0x21 gives Color.
    // An empty byte gives Lineart.
    if (bits & 0x24u)
        return "Color";
    if (!(bits & 0x12u))
        return "Lineart";
    return "Gray";
}

const char *multistreamValue(unsigned char bits)
{
    // Only a set with two or three types needs several streams: 3, 5 and 6 are the pairs and 7 is
    // all three. A match on either side is enough, and the first test that matches decides. Single
    // types such as 1, 2 or 4 fall through to entry 0.
    const unsigned f = frontSet(bits), r = rearSet(bits);
    if (f == 3 || r == 3)
        return Multistream[1];
    if (f == 5 || r == 5)
        return Multistream[3];
    if (f == 6 || r == 6)
        return Multistream[2];
    if (f == 7 || r == 7)
        return Multistream[4];
    return Multistream[0];
}

// Millimetres and seconds in printf's short %g form, always with a point.
QByteArray length(double v)
{
    // Six significant digits are kept: 215.9 stays "215.9" and 11.6929133 becomes "11.6929". The
    // user's locale has no influence, so a decimal comma cannot reach the device.
    return QByteArray::number(v, 'g', 6);
}

QByteArray number(int v)
{
    return QByteArray::number(v);
}

const char *check(bool on)
{
    return on ? "1" : "0";
}

// Some options take these words as strings, while switches sent through check take a digit. The
// two helpers are not interchangeable.
const char *onOff(bool on)
{
    return on ? "Enable" : "Disable";
}

} // namespace

// Sends the form's present state, option by option, as text. The source goes first, since the
// limits of the scan area depend on it. Settings that have no meaning in the chosen state are left
// out, so the device keeps its earlier value for them.
void PellionSettingUI::setAllParam()
{
    // A table value is sent only for a row the table has.
    auto sendEntry = [this](const char *option, const char *entry) {
        if (entry)
            plx_SetParam(option, entry);
    };
    const unsigned char bits = multistreamBits;
    const bool a = frontDetection(bits), b = rearDetection(bits);

    const QByteArray sourceText = ui->source->currentText().toUtf8();
    // The rows are recognised by text and not by position, because the source list holds only what
    // the device offers.
    if (sourceText == scanner_source[0]) {
        const char *value = feederSource(bits);
        plx_SetParam("source", value);
        duplex_selected = qstrcmp(value, "ADF Duplex") == 0;
    } else if (sourceText == scanner_source[2]) {
        plx_SetParam("source", "Automatic");
        // The device picks the source itself here, so whether both sides are scanned is passed in
        // a separate option, and the flag comes from the bits instead of the source name.
        duplex_selected = bothSides(bits);
        plx_SetParam("auto-scan-source-setting", duplex_selected ? auto_scan_source_setting[0]
                                                                 : auto_scan_source_setting[1]);
    } else if (sourceText == scanner_source[1]) {
        plx_SetParam("source", "Flatbed");
        duplex_selected = false;
    }

    plx_SetParam("mode", modeValue(bits, backend_name));
    // A list of streams applies only to types picked by hand. With detection on either side the
    // types are left to the device.
    if (!a && !b)
        plx_SetParam("multistream-list", multistreamValue(bits));

    plx_SetParam("brightness", number(ui->brightness_set->value()));
    plx_SetParam("contrast", number(ui->contrast_set->value()));
    plx_SetParam("gamma-table", "");
    sendEntry("gray_doc_type", pellion::tableEntry(gray_doc_type, ui->gray_doc_type->currentIndex()));
    sendEntry("binarization", pellion::tableEntry(binarization_str, ui->binarization->currentIndex()));
    // Row 2 is the one method for which the fixed value is not sent.
    if (ui->binarization->currentIndex() != 2)
        plx_SetParam("binarization-value", number(ui->binarization_value->value()));
    plx_SetParam("invert", number(ui->invert->currentIndex()));

    const QString resolution = ui->resolution_gengel_slide->currentText();
    // Row 7 is the custom entry. The prefix is seven characters long, so "custom-240" sends "240".
    if (ui->resolution_gengel_slide->currentIndex() == 7) {
        // A custom row that is not "custom-<dpi>" names no resolution.
        if (resolution.startsWith(QLatin1String("custom-")))
            plx_SetParam("resolution", resolution.mid(7).toUtf8());
    } else {
        plx_SetParam("resolution", resolution.toUtf8());
    }
    plx_SetParam("color-register", check(ui->redhead->isChecked()));

    // Each side's detection settings are sent only when that side's bit is on, so the two blocks
    // are independent and may both run.
    if (a) {
        sendEntry("auto-color-front-noncolor-mode",
                  pellion::tableEntry(auto_nocolor_mode, ui->acd_nocolor_mode_front->currentIndex()));
        plx_SetParam("auto-color-front-sensitivity", number(ui->acd_sensitivity_front->value()));
        sendEntry("auto-color-front-mode",
                  pellion::tableEntry(auto_color_detection_mode, ui->acd_mode_front->currentIndex()));
    }
    if (b) {
        sendEntry("auto-color-back-noncolor-mode",
                  pellion::tableEntry(auto_nocolor_mode, ui->acd_nocolor_mode_back->currentIndex()));
        plx_SetParam("auto-color-back-sensitivity", number(ui->acd_sensitivity_back->value()));
        sendEntry("auto-color-back-mode",
                  pellion::tableEntry(auto_color_detection_mode, ui->acd_mode_back->currentIndex()));
    }

    sendEntry("color-dropout", pellion::tableEntry(color_dropout, ui->color_dropout->currentIndex()));
    plx_SetParam("adv-color-dropout", check(ui->adv_color_dropout->isChecked()));
    plx_SetParam("long-paper-scan", check(ui->long_paper_scan->isChecked()));
    // The rows match those readOption adds: 1 is automatic cropping and 2 adds the division into
    // several images. Row 2 therefore switches on both options, and any other row switches both
    // off.
    const int crop = ui->autocropdeskew->currentIndex();
    plx_SetParam("autocropdeskew", check(crop == 1 || crop == 2));
    plx_SetParam("flatbed-multi-crop", check(crop == 2));

    // The area is given in one of three ways. With automatic cropping the device finds the edges,
    // so only the margins are sent; otherwise the area comes from the preview selection or from
    // the paper fields.
    if (crop == 1 || crop == 2) {
        plx_SetParam("crop-adjust-top", length(ui->crop_adjust_top->value()));
        plx_SetParam("crop-adjust-bottom", length(ui->crop_adjust_bottom->value()));
        plx_SetParam("crop-adjust-left", length(ui->crop_adjust_left->value()));
        plx_SetParam("crop-adjust-right", length(ui->crop_adjust_right->value()));
    } else if (use_preview_area) {
        // The form holds a corner and a size while the device expects two corners, so the size is
        // added: x 10 and width 100 give a br-x of 110. Centring is switched off because the
        // selection has a definite place.
        const double x = ui->offset_x->value(), y = ui->offset_y->value();
        plx_SetParam("center-alignment", "0");
        plx_SetParam("tl-x", length(x));
        plx_SetParam("br-x", length(x + ui->offset_w->value()));
        plx_SetParam("br-y", length(y + ui->offset_h->value()));
        plx_SetParam("tl-y", length(y));
    } else {
        const bool centred = ui->center_alignment->isChecked();
        const double x = ui->tl_x->value(), y = ui->tl_y->value();
        plx_SetParam("center-alignment", check(centred));
        // A centred page has no left offset, so the width alone is the right edge: 100 gives 0 and
        // 100. Uncentred with a left edge of 10 it gives 10 and 110. The vertical position is not
        // affected and is added in both cases.
        if (centred) {
            plx_SetParam("tl-x", "0");
            plx_SetParam("br-x", length(ui->br_x->value()));
        } else {
            plx_SetParam("tl-x", length(x));
            plx_SetParam("br-x", length(x + ui->br_x->value()));
        }
        plx_SetParam("br-y", length(y + ui->br_y->value()));
        plx_SetParam("tl-y", length(y));
    }

    sendEntry("bg-color-setting",
              pellion::tableEntry(bg_color_setting, ui->background_setting_combobox->currentIndex()));
    plx_SetParam("prefeed", check(ui->prefeed->isChecked()));
    plx_SetParam("prefeed-time", length(ui->prefeed_time->value()));

    plx_SetParam("ultrasonic", onOff(ui->ultrasonic->isChecked()));
    plx_SetParam("additional-length-detection", onOff(ui->length_detection->isChecked()));
    // The panel is switched off by the automatic crop modes; whether the
    // dialog is on screen does not matter (it is closed when the host asks).
    const bool lengthDetection = ui->length_detection->isChecked() && ui->widget_length_detection->isEnabled();
    // The field is in millimetres and the option takes inches, so 254 is sent as "10".
    if (lengthDetection)
        plx_SetParam("additional-length-detection-length", length(ui->length_detection_value->value() / 25.4));
    // Stopping applies to a multifeed found by either method, so one of them being on is enough
    // for this to be sent.
    if (lengthDetection || ui->ultrasonic->isChecked())
        plx_SetParam("stop-scanning-after-multifeed", check(ui->stop_scanning_after_multifeed->isChecked()));

    sendEntry("rotate", pellion::tableEntry(rotate_mode, ui->rotate->currentIndex()));
    // Row 4 is the one rotation for which the orientation mode has a use.
    if (ui->rotate->currentIndex() == 4)
        sendEntry("auto-orientation-mode",
                  pellion::tableEntry(auto_orientation_mode, ui->auto_orientation_mode->currentIndex()));
    plx_SetParam("blank-page-removal", check(ui->remove_blankpage->isChecked()));
    if (ui->remove_blankpage->isChecked())
        plx_SetParam("blank-page-threshold", number(ui->blankpage_threshold->value()));
    sendEntry("split-image", pellion::tableEntry(splitimage, ui->split_image->currentIndex()));
    plx_SetParam("punch-hole-removal", check(ui->punch_hole_removal->isChecked()));

    const int background = ui->background_processing->currentIndex();
    sendEntry("background-processing", pellion::tableEntry(backendground_processing, background));
    // Both rows share one settings list in the form, but its rows mean different values for each,
    // so the table is chosen by the processing row.
    if (background == 1 || background == 2) {
        plx_SetParam("background-processing-sensitivity", number(ui->background_processing_sensitivity->value()));
        const int row = ui->background_processing_setting->currentIndex();
        sendEntry("background-processing-setting", background == 1
                                                       ? pellion::tableEntry(backendground_setting, row)
                                                       : pellion::tableEntry(backendground_removal, row));
    }

    plx_SetParam("despeckle", check(ui->despeckle->isChecked()));
    if (ui->despeckle->isChecked()) {
        plx_SetParam("despeckle-ratio", number(ui->despeckle_ratios->value()));
        plx_SetParam("despeckle-dotsnumber", number(ui->despeckle_dotsnumber->value()));
    }

    const int cache = ui->cachemode->currentIndex();
    sendEntry("cachemode", pellion::tableEntry(cachemode, cache));
    // One option takes its number from a different field for each cache row. A missing selection
    // matches none of them and sends no number.
    if (cache == 0)
        plx_SetParam("cachemode-value", number(ui->cachemode_image_num->value()));
    else if (cache == 1)
        plx_SetParam("cachemode-value", number(ui->cachemode_page_num->value()));
    else if (cache == 2)
        plx_SetParam("cachemode-value", number(ui->cachemode_value->value()));
    // Row 1 has no default switch in the form, so nothing is sent for it.
    if (cache == 0)
        plx_SetParam("cachemode-use-default", check(ui->cachemode_image_num_default->isChecked()));
    else if (cache == 2)
        plx_SetParam("cachemode-use-default", check(ui->cachemode_use_default->isChecked()));

    plx_SetParam("powersaving", onOff(ui->powersaving->isChecked()));
    if (ui->powersaving->isChecked())
        plx_SetParam("powersaving-time", number(ui->powersaving_time->value()));
    plx_SetParam("poweroff", onOff(ui->poweroff->isChecked()));
    if (ui->poweroff->isChecked())
        plx_SetParam("poweroff-time", number(ui->poweroff_time->value()));
    plx_SetParam("eject-paper-opposite-side", check(ui->eject_paper_opposite_side->isChecked()));
}

// Returns true only when the setting changed. An unchanged state returns early without sending
// anything, so a caller can repeat the call at no cost.
bool PellionSettingUI::set_blank_page_func(bool on)
{
    if (ui->remove_blankpage->isChecked() == on)
        return false;
    ui->remove_blankpage->setChecked(on);
    plx_SetParam("blank-page-removal", check(ui->remove_blankpage->isChecked()));
    return true;
}

// Fills 256 entries with a power curve scaled so that its peak is 255; the caller's table must
// have room for all of them. With an exponent of 1 each entry equals its index. With 0.5, entry 64
// is 8 / 15.97 * 255, about 127.7, and is rounded to 128.
int PellionSettingUI::SetupGammaTable1(int *table, double exponent)
{
    double v[256];
    double m = 0;
    for (int i = 0; i < 256; ++i) {
        // The largest value is found first because the scaling needs it. For a positive exponent
        // that is the value at 255, and the entry at 0 is 0.
        v[i] = std::pow(double(i), exponent);
        if (v[i] > m)
            m = v[i];
    }
    for (int i = 0; i < 256; ++i) {
        // std::round rounds halves away from zero
        const double t = m > 0 ? std::round(v[i] / m * 255) : 0;
        table[i] = t > 255 ? 255 : int(t);
    }
    return 1;
}

// The gamma comes in hundredths: 100 gives an exponent of 1 and a straight line, 200 gives 0.5 and
// a brighter curve, 50 gives 2 and a darker one.
void PellionSettingUI::rebuildGammaTable(int gamma)
{
    // No exponent exists for a gamma of 0 or less: the table stays.
    if (gamma <= 0)
        return;
    const float exponent = float(1.0 / (gamma / 100.0));
    SetupGammaTable1(gamma_table, exponent);
}

void PellionSettingUI::on_gamma_set_valueChanged(int value)
{
    // A field that already shows this gamma is left alone: it may be in the
    // middle of being typed, and writing it would rewrite its text.
    if (tabrules::gammaSliderPosition(ui->gamma_value->value()) != value)
        ui->gamma_value->setValue(value / 100.0);
    // The table follows the slider's value even when the field was left alone, so typing a gamma
    // that moves the slider updates the table as well.
    rebuildGammaTable(value);
}
