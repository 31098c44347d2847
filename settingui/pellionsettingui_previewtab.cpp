// The preview tab: the selection box, the paper-size presets, the
// orientation and the four millimetre fields.

#include "pellionsettingui.h"

#include "previewboxui.h"
#include "tabrules_preview.h"
#include "ui_pellionsettingui.h"

using namespace tabrules;

// Keeps the preview's selection box and its four millimetre fields in step. A selection rectangle
// is written into the fields, whose slots clamp it and send size or position to the box; a typed
// value takes the same route. Presets, swaps and raisePreviewArea set range_updating to mute those
// slots, write the fields, then pass the finished rectangle to setRect in one go. Offsets are
// bounded through the maxima of offset_w and offset_h, not their own.
void PellionSettingUI::getSelectedRect(QRect rect, int standard)
{
    // Each field runs its own rule; only their clamping reaches a box that
    // is being dragged.
    const MillimetreArea area = selectionToMillimetres(rect, standard);
    ui->offset_x->setValue(area.x);
    ui->offset_y->setValue(area.y);
    ui->offset_w->setValue(area.width);
    ui->offset_h->setValue(area.height);
}

void PellionSettingUI::setSelectedRect()
{
    ui->preview_box->setSelectedRect(ui->offset_w->value(), ui->offset_h->value());
}

void PellionSettingUI::setMoveRect()
{
    ui->preview_box->setMoveRect(ui->offset_x->value(), ui->offset_y->value());
}

void PellionSettingUI::previewRangeGroup(int id)
{
    // Every click swaps, also one on the button that is already checked.
    Q_UNUSED(id);
    // With the slots active, the first write would be clamped against the old offset: at a maximum
    // of 216 and offset_x 50, a new width of 180 would be cut to 166. Muted, it stays 180 and
    // offset_x becomes 18.
    range_updating = true;
    const double width = ui->offset_w->value();
    ui->offset_w->setValue(ui->offset_h->value());
    ui->offset_h->setValue(width);
    ui->offset_x->setValue((ui->offset_w->maximum() - ui->offset_w->value()) * 0.5);
    if (ui->offset_y->value() > ui->offset_h->maximum() - ui->offset_h->value())
        ui->offset_y->setValue(0);
    ui->preview_box->setRect(ui->offset_x->value(), ui->offset_y->value(), ui->offset_w->value(),
                             ui->offset_h->value());
    range_updating = false;
}

void PellionSettingUI::on_offset_x_valueChanged(double value)
{
    if (range_updating)
        return;
    // Too large an offset is not sent to the box; setValue re-enters this slot with the clamped
    // value, and that call moves it.
    const double room = ui->offset_w->maximum() - ui->offset_w->value();
    if (value <= room)
        setMoveRect();
    else
        ui->offset_x->setValue(room);
}

void PellionSettingUI::on_offset_y_valueChanged(double value)
{
    if (range_updating)
        return;
    const double room = ui->offset_h->maximum() - ui->offset_h->value();
    if (value <= room)
        setMoveRect();
    else
        ui->offset_y->setValue(room);
}

void PellionSettingUI::on_offset_w_valueChanged(double value)
{
    if (range_updating)
        return;
    // Here the offset stays and the size gives way: with a maximum of 216 and offset_x at 30, the
    // width stops at 186.
    const double room = ui->offset_w->maximum() - ui->offset_x->value();
    if (value <= room)
        setSelectedRect();
    else
        ui->offset_w->setValue(room);
}

void PellionSettingUI::on_offset_h_valueChanged(double value)
{
    if (range_updating)
        return;
    const double room = ui->offset_h->maximum() - ui->offset_y->value();
    if (value <= room)
        setSelectedRect();
    else
        ui->offset_h->setValue(room);
}

void PellionSettingUI::on_preview_scanrange_currentIndexChanged(int index)
{
    Q_UNUSED(index);
    range_updating = true;
    const PreviewPaperChoice choice =
        previewPaperChoice(ui->preview_scanrange->currentText(), ui->horizontal_range_preview->isChecked(),
                           ui->offset_w->maximum(), ui->offset_h->maximum());
    if (choice.landscape != Toggle::Keep)
        ui->horizontal_range_preview->setEnabled(choice.landscape == Toggle::Enable);
    if (choice.checkPortrait)
        ui->vertical_range_preview->setChecked(true);
    if (choice.wholeArea) {
        ui->offset_x->setValue(0);
        ui->offset_y->setValue(0);
    }
    if (choice.setSize) {
        ui->offset_w->setValue(choice.width);
        ui->offset_h->setValue(choice.height);
    }
    // Has to follow the size, since the margin depends on the new width: 148 within 216 gives 34.
    if (choice.centre)
        ui->offset_x->setValue((ui->offset_w->maximum() - ui->offset_w->value()) * 0.5);
    ui->offset_y->setValue(0);
    ui->preview_box->setRect(ui->offset_x->value(), ui->offset_y->value(), ui->offset_w->value(),
                             ui->offset_h->value());
    range_updating = false;
}

void PellionSettingUI::raisePreviewArea(double mm)
{
    range_updating = true;
    if (ui->offset_w->value() < mm) {
        // The offset moves back first so the enlarged area still fits: with a maximum of 216,
        // offset_x 200 and mm 50, it becomes 166. If mm exceeds the maximum, qMax holds the offset
        // at 0 and the field itself caps the width.
        ui->offset_x->setValue(qMin(ui->offset_x->value(), qMax(0.0, ui->offset_w->maximum() - mm)));
        ui->offset_w->setValue(mm);
    }
    if (ui->offset_h->value() < mm) {
        ui->offset_y->setValue(qMin(ui->offset_y->value(), qMax(0.0, ui->offset_h->maximum() - mm)));
        ui->offset_h->setValue(mm);
    }
    ui->preview_box->setRect(ui->offset_x->value(), ui->offset_y->value(), ui->offset_w->value(),
                             ui->offset_h->value());
    range_updating = false;
}
