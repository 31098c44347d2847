#ifndef SEARCHWARRING_H
#define SEARCHWARRING_H

#include <QDialog>

namespace Ui {
class SearchWarring;
}

// The notice shown while the scanners are searched, and when none is found.
class SearchWarring : public QDialog
{
    Q_OBJECT
public:
    explicit SearchWarring(QWidget *parent = nullptr);
    ~SearchWarring() override;

public slots:
    void searchdev_or_error(bool searchingdev, bool hasdev);

private slots:
    void on_error_sure_clicked();
    void on_help_clicked();

private:
    Ui::SearchWarring *ui;
};

#endif
