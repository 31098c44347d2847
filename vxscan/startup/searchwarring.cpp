/*
 * Switches a notice window by the search's reports: page 0 while searching, page 1 when nothing
 * was found, hidden once a device is there. Only the searching report calls show(), so it has to
 * come before a failed one for page 1 to be seen.
 */
#include "searchwarring.h"

#include "ui_searchwarring.h"

#include <QMessageBox>

SearchWarring::SearchWarring(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SearchWarring)
{
    ui->setupUi(this);
    setFixedSize(size());
    // The pages are switched by code; no tab bar may show.
    ui->tabWidget->setStyleSheet(QStringLiteral("QTabBar::tab {height: 0px;width: 0px;}"));
    // Left only through its own two buttons.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
}

SearchWarring::~SearchWarring()
{
    delete ui;
}

void SearchWarring::searchdev_or_error(bool searchingdev, bool hasdev)
{
    if (searchingdev) {
        ui->tabWidget->setCurrentIndex(0);
        show();
    } else if (hasdev) {
        hide();
    } else {
        ui->tabWidget->setCurrentIndex(1);
    }
}

void SearchWarring::on_error_sure_clicked()
{
    close();
}

void SearchWarring::on_help_clicked()
{
    // The box blocks until it is answered, so the notice closes after the reasons were read.
    QMessageBox::information(this, QStringLiteral("没有可用的扫描仪"),
                             QStringLiteral("可能的原因：\n"
                                            "1、扫描仪未连接或未开机\n"
                                            "2、驱动不支持当前设备或安装失败\n"
                                            "3、驱动缺少必要的依赖文件\n"));
    close();
}
