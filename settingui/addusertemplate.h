#ifndef ADDUSERTEMPLATE_H
#define ADDUSERTEMPLATE_H

#include <QDialog>
#include <QString>

class Ui_AddUserTemplate;

// Asks for the name of a user template. Only a name confirmed with OK, and
// therefore valid, stays in the field; every other way out empties it.
class AddUserTemplate : public QDialog
{
    Q_OBJECT

public:
    explicit AddUserTemplate(QWidget *parent = nullptr);
    ~AddUserTemplate() override;

    QString getTemplateName();
    void clearLineEdit();
    void setLineEdit(QString text);
    void setLineEditFocus();

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    Ui_AddUserTemplate *ui;
};

#endif
