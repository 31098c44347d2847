/*
 * Runs a modal dialog around a scan job: test_view_progress(true) resets the labels and the bar
 * and blocks in exec(), and test_view_progress(false) hides the dialog, which lets that exec()
 * return. In between, a timer creeps the bar forward while set_scanProgress() and solt_scanNum()
 * put in reported values. A scanner status hides the dialog and shows its text in one shared
 * message box. Cancelling only raises the global cancel_scan flag, and the dialog stays up.
 */
#include "scanprogress.h"

#include "scanstate.h"
#include "ui_scanprogress.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

ScanProgress::ScanProgress(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ScanProgress)
    , m_Timer(new QTimer(this))
    , m_messageBox(std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("提示"), QString(),
                                                 QMessageBox::Ok))
{
    ui->setupUi(this);
    // The size comes from the form, so it can be fixed only after setupUi().
    setFixedSize(size());
    m_messageBox->setWindowModality(Qt::ApplicationModal);
    connect(m_Timer, &QTimer::timeout, this, &ScanProgress::timerDone);
}

ScanProgress::~ScanProgress()
{
    delete ui;
}

void ScanProgress::test_view_progress(bool show)
{
    if (show) {
        m_Timer->start(400);
        m_messageBox->hide();
        m_Scanning = true;
        ui->label_2->setText(QStringLiteral("0"));
        ui->label_3->setText(QStringLiteral("1"));
        ui->progressBar->setValue(0);
        ui->scanning->show();
        ui->scanend->hide();
        ui->pushButton->hide();
        ui->pushButton_2->hide();
        QThread::sleep(1);
        exec();
    } else {
        m_Scanning = false;
        ui->scanning->hide();
        ui->scanend->show();
        ui->pushButton->show();
        m_Timer->stop();
        ui->progressBar->setValue(100);
        hide();
    }
}

// Part of a cyclic display the dialog does not use.
void ScanProgress::UpdateSlot() {}
void ScanProgress::Start() {}
void ScanProgress::Stop() {}

// Estimates progress between reports: steps of 4 below 40, then of 8, and none from 90 up. From 1
// the bar goes 5, 9 and so on to 37, then 41, 49 and on to 89 and 97, where it waits for the final
// 100. At 0 it stays put until set_scanProgress() gives it a start.
void ScanProgress::timerDone()
{
    const int v = ui->progressBar->value();
    if (v >= 1 && v <= 39)
        ui->progressBar->setValue(v + 4);
    else if (v >= 40 && v <= 89)
        ui->progressBar->setValue(v + 8);
}

// A page of -1 moves the bar and leaves the page label as it is.
void ScanProgress::set_scanProgress(int page, int value)
{
    if (page != -1)
        ui->label_3->setText(QString::number(page));
    ui->progressBar->setValue(value);
}

void ScanProgress::on_pushButton_clicked()
{
    hide();
}

void ScanProgress::solt_scanNum(int num)
{
    ui->label_2->setText(QString::number(num));
}

void ScanProgress::solt_invalid_path()
{
    // A box of its own, so it appears even while the shared one is open, and the progress dialog
    // is not hidden for it.
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"),
                    QStringLiteral("无效路径或没有写入权限，请重新选择文件保存路径"), QMessageBox::Ok);
    box.exec();
}

void ScanProgress::showStatus(const QString &text)
{
    hide();
    // One box at a time: a status arriving while it is open is dropped.
    if (m_messageBox->isVisible())
        return;
    m_messageBox->setText(text);
    // This is a nested event loop: slots still run while the box is open, so showStatus() can be
    // entered again before this call returns.
    m_messageBox->exec();
}

void ScanProgress::solt_sane_status_unsupported() { showStatus(QStringLiteral("操作不支持")); }
void ScanProgress::solt_sane_status_cancelled() { showStatus(QStringLiteral("操作被取消")); }
void ScanProgress::solt_sane_status_device_busy() { showStatus(QStringLiteral("设备忙,稍后再试")); }
void ScanProgress::solt_sane_status_inval() { showStatus(QStringLiteral("数据是无效的")); }
void ScanProgress::solt_sane_status_eof() { showStatus(QStringLiteral("没有可用数据")); }
void ScanProgress::solt_sane_status_jammed() { showStatus(QStringLiteral("自动进稿器卡纸")); }
void ScanProgress::solt_sane_status_no_docs() { showStatus(QStringLiteral("自动进稿器无纸")); }
void ScanProgress::solt_sane_status_cover_open() { showStatus(QStringLiteral("扫描仪盖打开")); }
void ScanProgress::solt_sane_status_io_error() { showStatus(QStringLiteral("数据通信异常，请重新扫描")); }
void ScanProgress::solt_sane_status_no_mem() { showStatus(QStringLiteral("内存出错")); }
void ScanProgress::solt_sane_status_access_denied() { showStatus(QStringLiteral("访问资源一直不存在")); }
void ScanProgress::solt_sane_status_length_detection() { showStatus(QStringLiteral("纸张大小错误")); }

void ScanProgress::solt_sane_status_unknowen_error(int status)
{
    showStatus(QStringLiteral("未知的错误,错误码:%1").arg(status));
}

void ScanProgress::on_pushButton_2_clicked()
{
    cancel_scan = true;
}

void ScanProgress::closeEvent(QCloseEvent *event)
{
    // The window refuses to close until test_view_progress(false) has cleared the flag.
    if (m_Scanning)
        event->ignore();
    else
        event->accept();
}

#include "moc_scanprogress.cpp"
