#ifndef CUSTOMRESOLUTION_H
#define CUSTOMRESOLUTION_H

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QSpinBox;

// The dialog that adds, changes or removes the custom resolution row.
class CustomResolution : public QDialog
{
    Q_OBJECT

public:
    explicit CustomResolution(QWidget *parent = nullptr);
    ~CustomResolution() override;

    // Shows "添加" for an empty text, else "修改" with "删除" enabled.
    void setCustomResolution(QString text);

    // Tells the user that a custom resolution was not taken.
    static void refuse();

signals:
    void getCustomResolution(QString text);

private slots:
    void on_add_clicked();
    void on_modify_clicked();
    void on_remove_clicked();
    void on_cancel_clicked();

private:
    struct Form {
        QLabel *label;
        QSpinBox *spinBox_resolution;
        QPushButton *add;
        QPushButton *remove;
        QPushButton *cancel;
        QPushButton *modify;
    };
    Form *form;
    // The user's last typing was no resolution (the spin box silently puts
    // its last good value back when it loses the focus, so it cannot tell).
    bool typedNoResolution = false;
};

#endif
