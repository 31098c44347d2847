/*
 * Shows a log file as a list, last line first, and on closing cuts the file down to a single line
 * end if the list is empty. showUserLog has to run first: it keeps the path and notes whether the
 * read worked, and on_close_clicked decides from both.
 */
#include "showlog.h"

#include "ui_showlog.h"

#include <QByteArrayList>
#include <QFile>

showLog::showLog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::showLog)
{
    ui->setupUi(this);
}

showLog::~showLog()
{
    delete ui;
}

void showLog::showUserLog(QString logfile)
{
    ui->listWidget->clear();
    m_logfileFIle = logfile;
    m_logRead = false;

    QFile file(logfile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    m_logRead = true;

    // split gives at least one element, even for an empty file, so last() is valid.
    QByteArrayList lines = bytes.split('\n');
    // A final line end closes the last line; it starts no new one.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        ui->listWidget->addItem(QString::fromUtf8(*it));
}

void showLog::on_clear_clicked()
{
    ui->listWidget->clear();
}

void showLog::on_close_clicked()
{
    if (ui->listWidget->count() > 0 || !m_logRead) {
        close();
        return;
    }
    QFile file(m_logfileFIle);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write("\n");
    file.flush();
    file.close();
    close();
}
