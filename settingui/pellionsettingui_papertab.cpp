// The paper tab: paper sizes, orientation, the scan area and its limits,
// crop modes and long-paper scanning.

#include "pellionsettingui.h"

#include "tabrules_paper.h"
#include "ui_pellionsettingui.h"

using namespace tabrules;

// Keeps the scan area fields consistent while the user picks a paper, turns the page, centres it
// or types sizes. br_x and br_y hold a width and a height rather than a corner, so an offset has
// to stay within the size field's maximum minus its value. Code that writes several fields sets
// range_updating, which makes the br_x and br_y slots skip their clamping and their return to
// paper row 0; the tl_x and tl_y slots clamp regardless.
void PellionSettingUI::on_scanrange_setting_currentIndexChanged(int index)
{
    Q_UNUSED(index);
    range_updating = true;
    const PaperRow row = paperRowOf(ui->scanrange_setting->currentText());
    if (row.kind == PaperKind::Whole) {
        ui->vertical_range->setChecked(true);
        range_orientation = 1;
        ui->horizontal_range->setEnabled(false);
        ui->tl_x->setValue(0);
        ui->tl_y->setValue(0);
        ui->br_x->setValue(ui->br_x->maximum());
        ui->br_y->setValue(ui->br_y->maximum());
        range_updating = false;
        return;
    }
    if (row.kind == PaperKind::Sized) {
        const PaperPlacement p = placePaper(row.size, ui->horizontal_range->isChecked(), ui->br_x->maximum());
        if (p.forcePortrait) {
            ui->vertical_range->setChecked(true);
            range_orientation = 1;
            ui->horizontal_range->setEnabled(false);
        }
        ui->br_x->setValue(p.width);
        ui->br_y->setValue(p.height);
    }
    ui->tl_x->setValue(centredOffset(ui->br_x->maximum(), ui->br_x->value()));
    range_updating = false;
}

void PellionSettingUI::testGroup(int id)
{
    range_updating = true;
    // Asking for the orientation already in force must leave the sides alone, or each repeat would
    // turn the page again.
    if (id == range_orientation) {
        range_updating = false;
        return;
    }
    range_orientation = id != 0 ? 1 : 0;
    const double width = ui->br_x->value();
    const double height = ui->br_y->value();
    ui->br_x->setValue(height);
    ui->br_y->setValue(width);
    ui->tl_x->setValue(centredOffset(ui->br_x->maximum(), ui->br_x->value()));
    // With a br_y maximum of 420 and tl_y at 150, a new height of 297 leaves room for only 123, so
    // the area goes back to the top.
    if (ui->tl_y->value() > ui->br_y->maximum() - ui->br_y->value())
        ui->tl_y->setValue(0);
    range_updating = false;
}

void PellionSettingUI::on_center_alignment_toggled(bool checked)
{
    ui->tl_x->setValue(centredOffset(ui->br_x->maximum(), ui->br_x->value()));
    ui->tl_x_label->setEnabled(!checked);
    ui->tl_x->setEnabled(!checked);
}

void PellionSettingUI::on_tl_x_valueChanged(double value)
{
    const double room = ui->br_x->maximum() - ui->br_x->value();
    if (value >= room)
        ui->tl_x->setValue(room);
}

void PellionSettingUI::on_tl_y_valueChanged(double value)
{
    // An overrun re-enters this slot with the clamped value. The limit below reads tl_y again
    // instead of using value, so the outer call also works with the corrected offset.
    const double room = ui->br_y->maximum() - ui->br_y->value();
    if (value >= room)
        ui->tl_y->setValue(room);
    // The extra length that can be watched for is what lies below the area.
    ui->length_detection_value->setMaximum(ui->br_y->maximum() - ui->br_y->value() - ui->tl_y->value());
}

void PellionSettingUI::on_br_x_valueChanged(double value)
{
    if (range_updating)
        return;
    if (ui->center_alignment->isChecked()) {
        if (ui->scanrange_setting->currentIndex() != 0)
            ui->scanrange_setting->setCurrentIndex(0);
        ui->tl_x->setValue(centredOffset(ui->br_x->maximum(), ui->br_x->value()));
        return;
    }
    const double room = ui->br_x->maximum() - ui->tl_x->value();
    if (value >= room)
        ui->br_x->setValue(room);
}

void PellionSettingUI::on_br_y_valueChanged(double value)
{
    // This limit and the horizontal_range state are refreshed before the range_updating test
    // because presets and swaps change the height too.
    ui->length_detection_value->setMaximum(ui->br_y->maximum() - ui->tl_y->value() - value);
    // Longer than the device is wide: the page cannot be turned.
    ui->horizontal_range->setEnabled(value <= ui->br_x->maximum());
    if (range_updating)
        return;
    const double room = ui->br_y->maximum() - ui->tl_y->value();
    if (value >= room)
        ui->br_y->setValue(room);
    if (ui->scanrange_setting->currentIndex() != 0)
        ui->scanrange_setting->setCurrentIndex(0);
}

void PellionSettingUI::on_autocropdeskew_currentIndexChanged(int index)
{
    const bool fixed = index == 0;
    ui->fixed_sizesetting->setEnabled(fixed);
    ui->widget->setEnabled(fixed);
    ui->widget_3->setEnabled(fixed);
    ui->widget_4->setEnabled(fixed);
    ui->widget_length_detection->setEnabled(fixed);
    ui->autocropdeskew_widget->setEnabled(!fixed);
    if (!fixed) {
        // range_updating is not set here, so the preview tab's slots for these four fields run and
        // pass the zeros on to the selection box.
        ui->offset_x->setValue(0);
        ui->offset_y->setValue(0);
        ui->offset_w->setValue(0);
        ui->offset_h->setValue(0);
    }
}

void PellionSettingUI::on_long_paper_scan_toggled(bool checked)
{
    range_updating = true;
    // The limits are in 1/65536 mm: 23330816 gives 356. Lowering the maximum can cut the current
    // height and fire the br_y slot, which range_updating keeps from dropping the paper choice.
    ui->br_y->setMaximum((checked ? long_paper_max_on : long_paper_max_off) / 65536.0);
    const QString whole = paperWholeText();
    const int rows = qMin(ui->scanrange_setting->count(), 10);
    for (int row = 0; row < rows; ++row) {
        if (ui->scanrange_setting->itemText(row).compare(whole, Qt::CaseInsensitive) != 0)
            continue;
        ui->br_y->setValue(ui->br_y->maximum());
        ui->tl_y->setValue(0);
        // If the row changes, its slot clears range_updating before returning, so nothing that
        // relies on the flag may follow this call.
        ui->scanrange_setting->setCurrentIndex(row);
        break;
    }
    range_updating = false;
}
