#include "addtemplate.h"

#include "namecheck.h"
#include "ui_addtemplate.h"

#include <QMessageBox>

namespace {

// Template names become settings groups and entries of a ";"-joined list,
// so besides the file-name characters the parentheses are refused too.
const char kForbidden[] = "~`!@#$%^&*\\(){}[]|:;\"'/?.><,";

bool fileNameFormatIsEnabled(QString nameFormat, char *Visibledchar, int maxlength)
{
    return checkNameText(nameFormat, kForbidden, Visibledchar, maxlength);
}

} // namespace

AddTemplate::AddTemplate(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AddTemplate)
{
    ui->setupUi(this);
    setFixedSize(width(), height());
    // Enter in the field confirms the name, checked; "取消" would come
    // first in the focus order and take the default otherwise.
    ui->pushButton->setDefault(true);
}

AddTemplate::~AddTemplate()
{
    delete ui;
}

QString AddTemplate::getTemplateName() const
{
    return ui->lineEdit->text();
}

void AddTemplate::clearLineEdit()
{
    ui->lineEdit->clear();
}

void AddTemplate::setLineEdit(QString str)
{
    ui->lineEdit->setText(str);
}

void AddTemplate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every use starts with typing, whatever had the focus last time; a new
    // name replaces the old one as it is typed.
    ui->lineEdit->setFocus(Qt::OtherFocusReason);
    ui->lineEdit->selectAll();
}

void AddTemplate::reject()
{
    QDialog::reject();
    // An unchecked name must never reach the caller.
    ui->lineEdit->clear();
}

void AddTemplate::on_pushButton_clicked()
{
    char message[128];
    if (fileNameFormatIsEnabled(ui->lineEdit->text(), message, 100)) {
        accept();
        return;
    }
    QMessageBox::information(nullptr, tr("提示"), QString::fromUtf8(message));
}

void AddTemplate::on_pushButton_2_clicked()
{
    reject();
}
