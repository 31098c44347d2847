// The image tab: sides and image types, resolution (with the custom
// resolution dialog), tone and source.

#include "pellionsettingui.h"

#include "customresolution.h"
#include "tabrules_image.h"
#include "tabrules_resolution.h"
#include "tabrules_sides.h"
#include "ui_pellionsettingui.h"

#include <QButtonGroup>
#include <QMessageBox>

using namespace tabrules;

namespace {
bool bitSet(unsigned char bits, int bit) { return bits & (1u << bit); }
unsigned char withBit(unsigned char bits, int bit, bool on)
{
    // The complement is computed as an int with all its high bits set; returning it as unsigned
    // char keeps the low byte. Clearing bit 6 of 0x44 gives 0x04.
    return on ? (bits | (1u << bit)) : (bits & ~(1u << bit));
}
void uncheckIfChecked(QAbstractButton *button)
{
    if (button->isChecked())
        button->setChecked(false);
}
}

// Handles a click on a side box. The id is both the button's id in the group and its bit number in
// multistreamBits; an id without a button is ignored. applySideClick works out the resulting bits,
// which are then written back to the boxes.
void PellionSettingUI::setMultistream(int id)
{
    QAbstractButton *box = ui->buttonGroup_multistream->button(id);
    if (!box)
        return;
    const bool autoSource = ui->source->currentText() == sourceAutomaticText();
    const SideClick click = applySideClick(multistreamBits, id, box->isChecked(), autoSource);

    // The image button of the clicked type selects its tone panel.
    QAbstractButton *const imageButtons[6] = {
        ui->lineart_front_image, ui->gray_front_image, ui->color_front_image,
        ui->lineart_back_image, ui->gray_back_image, ui->color_back_image};
    // The index follows the array's order, front before rear and each as black-and-white, gray,
    // colour. A negative one leaves the tone panel as it is.
    if (click.imageButton >= 0)
        imageButtons[click.imageButton]->setChecked(true);

    multistreamBits = click.bits;
    // All six boxes are set again, as one click can change others too. The group needs a button
    // for every id from FrontBw to RearColor, since the result is used without a null check.
    for (int bit = FrontBw; bit <= RearColor; ++bit)
        ui->buttonGroup_multistream->button(bit)->setChecked(bitSet(click.bits, bit));
}

// Only the detection bit changes here; the side bits stay for color_detection_image to restore.
void PellionSettingUI::on_color_detection_image_front_toggled(bool checked)
{
    multistreamBits = withBit(multistreamBits, FrontDetection, checked);
    color_detection_image();
}

void PellionSettingUI::on_color_detection_image_back_toggled(bool checked)
{
    multistreamBits = withBit(multistreamBits, RearDetection, checked);
    color_detection_image();
}

// Brings tabs, panels and side boxes in line with the two detection buttons. Checking the front
// button here runs this method once more through its toggled slot; the inner run finds it checked,
// so the recursion stops there.
void PellionSettingUI::color_detection_image()
{
    // With the automatic source, rear detection implies front detection.
    if (ui->source->currentText() == sourceAutomaticText() && ui->color_detection_image_back->isChecked())
        ui->color_detection_image_front->setChecked(true);

    const bool front = ui->color_detection_image_front->isChecked();
    const bool rear = ui->color_detection_image_back->isChecked();
    const bool on = front || rear;
    // Colour dropout and colour detection exclude each other, so exactly one of the two tabs is
    // enabled.
    ui->tab_colordrop->setEnabled(!on);
    ui->tab_color_detection->setEnabled(on);
    ui->groupBox_front_autodetection->setEnabled(front);
    ui->groupBox_back_autodetection->setEnabled(rear);

    if (!on) {
        ui->front_widget->setEnabled(true);
        ui->rear_widget->setEnabled(true);
        ui->color_front_image->setChecked(true);
        // The boxes were cleared while detection was on, so their state comes from the bits: 0x24
        // checks front and rear colour again.
        ui->front_color->setChecked(bitSet(multistreamBits, FrontColor));
        ui->front_gray->setChecked(bitSet(multistreamBits, FrontGray));
        ui->front_bw->setChecked(bitSet(multistreamBits, FrontBw));
        ui->rear_color->setChecked(bitSet(multistreamBits, RearColor));
        ui->rear_gray->setChecked(bitSet(multistreamBits, RearGray));
        ui->rear_bw->setChecked(bitSet(multistreamBits, RearBw));
        return;
    }
    // The side bits stay, so switching detection off brings the boxes back.
    ui->test_button->setChecked(true);
    ui->front_widget->setEnabled(false);
    ui->rear_widget->setEnabled(false);
    uncheckIfChecked(ui->front_color);
    uncheckIfChecked(ui->front_gray);
    uncheckIfChecked(ui->front_bw);
    uncheckIfChecked(ui->rear_color);
    uncheckIfChecked(ui->rear_gray);
    uncheckIfChecked(ui->rear_bw);
}

// Works from the row's text, not its index. An unrecognised text still updates the rear panel and
// the crop rows, but leaves source_kind and the sides untouched.
void PellionSettingUI::on_source_currentIndexChanged(int index)
{
    Q_UNUSED(index);
    const QString text = ui->source->currentText();
    const SourceKind kind = sourceKindOf(text);

    ui->widget_rear->setEnabled(kind != SourceFlatbed);
    switch (cropRowsForSource(text, multi_crop_offered, ui->autocropdeskew->count())) {
    case CropRowChange::AppendMultiCrop:
        ui->autocropdeskew->addItem(multiCropRowText());
        break;
    case CropRowChange::DropMultiCrop:
        // The selection moves first; removing the current row would leave the choice of a new one
        // to the combo box.
        ui->autocropdeskew->setCurrentIndex(0);
        ui->autocropdeskew->removeItem(2);
        break;
    case CropRowChange::None:
        break;
    }

    if (kind == SourceUnknown)
        return;
    source_kind = kind;
    ui->scan_waitingjob_widget->setEnabled(kind == SourceFlatbed);
    ui->paper_detection->setEnabled(kind != SourceFlatbed);

    if (kind == SourceFlatbed) {
        // Detection goes before the side boxes: switching it off can run the rule that checks the
        // rear boxes again from their bits, which the next three lines then undo.
        uncheckIfChecked(ui->color_detection_image_back);
        uncheckIfChecked(ui->rear_color);
        uncheckIfChecked(ui->rear_gray);
        uncheckIfChecked(ui->rear_bw);
        // Front detection stays as its button shows; only the rear goes.
        const bool noSideLeft = (multistreamBits & 0x07) == 0;
        // noSideLeft has to be taken from the old bits. With only rear colour, 0x20, the front
        // bits are 0, so front colour is checked below to keep one side selected.
        multistreamBits = flatbedBits(multistreamBits);
        // Under detection the side boxes stay clear; the rule brings
        // front colour back when detection is switched off.
        if (noSideLeft && !bitSet(multistreamBits, FrontDetection))
            ui->front_color->setChecked(true);
        return;
    }
    if (kind == SourceAutomatic && ui->color_detection_image_back->isChecked())
        ui->color_detection_image_front->setChecked(true);
    if (multistreamBits == 0) {
        ui->front_color->setChecked(true);
        // The box and the bit are set separately, so that an empty selection cannot remain in
        // either.
        multistreamBits = withBit(multistreamBits, FrontColor, true);
    }
}

void PellionSettingUI::on_binarization_currentIndexChanged(int index)
{
    // A row the rule does not know changes nothing; a known one may also only enable or disable
    // the value without setting a range.
    const BinarizationRange r = binarizationRangeFor(index);
    if (!r.known)
        return;
    ui->binarization_value_widget->setEnabled(r.enabled);
    if (!r.setRange)
        return;
    // The scroll bar first: its clamped value reaches the spin box before
    // the spin box narrows.
    ui->binarization_value->setRange(r.minimum, r.maximum);
    ui->spinBox_9->setRange(r.minimum, r.maximum);
    // Set last, so the mode's preset replaces whatever the narrowed ranges clamped the old value
    // to.
    ui->binarization_value->setValue(r.value);
}

void PellionSettingUI::on_gamma_value_valueChanged(double value)
{
    // The settings file stores this slider position, not the decimal value typed here.
    ui->gamma_set->setValue(gammaSliderPosition(value));
}

void PellionSettingUI::on_customresolution_clicked()
{
    QComboBox *combo = ui->resolution_gengel_slide;
    // The dialog is filled before exec, which blocks until it closes; an empty text tells it that
    // there is no custom row.
    custom_resolution_dialog->setCustomResolution(combo->count() == 8 ? combo->itemText(7) : QString());
    custom_resolution_dialog->exec();
}

void PellionSettingUI::getCustomResolution(QString text)
{
    QComboBox *combo = ui->resolution_gengel_slide;
    const QString customRow = combo->count() == 8 ? combo->itemText(7) : QString();
    switch (customRowEdit(combo->count(), customRow, text)) {
    case CustomRowEdit::Remove: {
        // Read before the removal, which changes the current index. Only a selected custom row
        // moves the selection, to row 3; any other choice stays.
        const int current = combo->currentIndex();
        combo->removeItem(7);
        if (current == 7)
            combo->setCurrentIndex(3);
        break;
    }
    case CustomRowEdit::Replace:
        // The row keeps its position, so a selected custom resolution stays selected under its new
        // text.
        combo->setItemText(7, text);
        break;
    case CustomRowEdit::Append:
        // Adding the row does not select it; the current resolution stays.
        combo->addItem(text);
        break;
    case CustomRowEdit::Refuse:
        CustomResolution::refuse();
        break;
    case CustomRowEdit::Nothing:
        break;
    }
}
