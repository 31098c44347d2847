#ifndef WAITINGDIALOG_H
#define WAITINGDIALOG_H

#include <QDialog>

namespace Ui {
class WaitingDialog;
}

// Busy note shown while the page list reorders pages. It blocks the program
// and only mshow(false) takes it away.
class WaitingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit WaitingDialog(QWidget *parent = nullptr);
    ~WaitingDialog() override;

public slots:
    void mshow(bool b);
    // Escape and window closes reach here; the note stays.
    void reject() override;

private:
    Ui::WaitingDialog *ui;
};

#endif
