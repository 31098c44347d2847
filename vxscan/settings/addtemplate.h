#ifndef ADDTEMPLATE_H
#define ADDTEMPLATE_H

#include <QDialog>
#include <QString>

namespace Ui {
class AddTemplate;
}

// Asks for the name of a user template. The name is what the field holds
// after the dialog closed; every way out but a confirmed, valid name leaves
// the field empty, which the caller reads as cancelled.
class AddTemplate : public QDialog
{
    Q_OBJECT
public:
    explicit AddTemplate(QWidget *parent = nullptr);
    ~AddTemplate() override;

    QString getTemplateName() const;
    void clearLineEdit();
    void setLineEdit(QString str);

public slots:
    // Escape and the title-bar close end here as well as "取消".
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    Ui::AddTemplate *ui;
};

#endif
