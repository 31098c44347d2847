#ifndef ABOUT_H
#define ABOUT_H

#include <QDialog>

namespace Ui {
class about;
}

// The about box: product name and rights notice. Created once by the main
// window and shown again on each request.
class about : public QDialog
{
    Q_OBJECT
public:
    explicit about(QWidget *parent = nullptr);
    ~about() override;

private slots:
    void on_pushButton_clicked();

private:
    Ui::about *ui;
};

#endif
