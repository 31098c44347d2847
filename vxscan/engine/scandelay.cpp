#include "scandelay.h"

#include "ui_scandelay.h"

#include <QCloseEvent>
#include <QTimer>

scanDelay::scanDelay(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::scanDelay)
    , m_Timer(new QTimer(this))
{
    ui->setupUi(this);
    connect(m_Timer, &QTimer::timeout, this, &scanDelay::timerDone);
}

scanDelay::~scanDelay()
{
    delete ui;
}

void scanDelay::setDelayScanConfig(bool b, int time)
{
    // A countdown left running must not fire into the job being started.
    m_Timer->stop();
    m_DelayScanEnable = b;
    m_TimeRemain = m_TimeDelay = time;
    ui->progressBar->setMaximum(time * 10);
    ui->progressBar->setValue(time * 10);
    ui->label_remain->setText(QStringLiteral("%1秒").arg(time));
}

void scanDelay::startDelayTime(bool cancelled)
{
    if (!m_DelayScanEnable || cancelled)
        return;
    ui->label_remain->setText(QStringLiteral("%1秒").arg(m_TimeRemain));
    m_Timer->start(100);
    exec();
}

void scanDelay::timerDone()
{
    const int v = ui->progressBar->value();
    if (v != 0) {
        ui->label_remain->setText(QStringLiteral("%1秒").arg(v / 10));
        ui->progressBar->setValue(v - 1);
        return;
    }
    m_Timer->stop();
    emit start_delayScan();
    close();
}

void scanDelay::on_cancel_clicked()
{
    m_Timer->stop();
    m_TimeRemain = m_TimeDelay;
    m_DelayScanEnable = false;
    close();
}

// Escape: stops the countdown as closing does.
void scanDelay::reject()
{
    m_Timer->stop();
    QDialog::reject();
}

void scanDelay::closeEvent(QCloseEvent *event)
{
    // Closed by its title bar: no scan may start behind the user's back.
    m_Timer->stop();
    QDialog::closeEvent(event);
}

#include "moc_scandelay.cpp"
