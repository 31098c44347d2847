/*
 * Takes a template name in a line edit and closes with acceptance only once the name passes the
 * checks. A refused name brings up a message and leaves the dialog open with its text intact,
 * while a rejection empties the field. The text therefore doubles as the result that the caller
 * reads back.
 */
#include "addusertemplate.h"

#include "ui_addusertemplate.h"

#include <QMessageBox>

namespace {

// Characters a template name must not hold, in the order they are looked for.
const char16_t kForbidden[] = u"\":;`!%\\/";

} // namespace

AddUserTemplate::AddUserTemplate(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_AddUserTemplate)
{
    // The generated setup links the two button slots by object name, so renaming a button or slot
    // breaks the link without a compile error.
    ui->setupUi(this);
    setFixedSize(340, 128);
    // Escape and the window's close button end up here as well as Cancel.
    connect(this, &QDialog::rejected, this, &AddUserTemplate::clearLineEdit);
}

AddUserTemplate::~AddUserTemplate()
{
    delete ui;
}

QString AddUserTemplate::getTemplateName()
{
    return ui->lineEdit->text();
}

void AddUserTemplate::clearLineEdit()
{
    ui->lineEdit->clear();
}

void AddUserTemplate::setLineEdit(QString text)
{
    ui->lineEdit->setText(text);
}

void AddUserTemplate::setLineEditFocus()
{
    ui->lineEdit->setFocus();
    ui->lineEdit->selectAll();
}

void AddUserTemplate::on_pushButton_clicked()
{
    const QString name = ui->lineEdit->text();
    QString message;
    if (name.size() > ui->lineEdit->maxLength()) {
        message = QStringLiteral("文件命名长度不能超过%1个字符").arg(ui->lineEdit->maxLength());
    } else {
        // The order of the list decides which character is reported: "a/b%" is refused for the
        // percent sign, not for the slash before it.
        for (const char16_t *c = kForbidden; *c; ++c) {
            if (name.contains(QChar(*c))) {
                message = QStringLiteral("文件名字不能含有\"%1\"").arg(QChar(*c));
                break;
            }
        }
    }
    if (!message.isEmpty()) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), message, QMessageBox::Ok);
        box.exec();
        return;
    }
    accept();
}

void AddUserTemplate::on_pushButton_2_clicked()
{
    clearLineEdit();
    reject();
}
