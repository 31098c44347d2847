/*
 * Shows or hides a busy note through one slot and ignores reject requests.
 */
#include "waitingdialog.h"

#include "ui_waitingdialog.h"

WaitingDialog::WaitingDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::WaitingDialog)
{
    ui->setupUi(this);
    // No close button: only mshow(false) removes the note.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
}

WaitingDialog::~WaitingDialog()
{
    delete ui;
}

void WaitingDialog::mshow(bool b)
{
    // Unlike exec(), show() returns at once, so the caller keeps running.
    if (b)
        show();
    else
        hide();
}

// Empty because QDialog::reject() would hide the dialog.
void WaitingDialog::reject()
{
}
