#include "progressdialog.h"

#include "ui_progressdialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// The largest multiple of 5 seconds that m_cur_remaintime can hold; an
// estimate beyond it shows this instead of wrapping.
constexpr qint64 maxShownSeconds = std::numeric_limits<int>::max() / 5 * 5;

// Seconds to show for an estimate in microseconds: raised to a multiple of 5.
// A negative estimate (a worker's product that wrapped) counts as none.
int shownSeconds(qint64 microseconds)
{
    qint64 s = std::max<qint64>(microseconds, 0) / 1000000;
    if (s % 5 != 0)
        s += 5 - s % 5;
    return int(std::min(s, maxShownSeconds));
}

QString remainTimeText(int s)
{
    const int hours = s / 3600;
    const int minutes = s % 3600 / 60;
    const int seconds = s % 60;
    if (hours >= 1)
        return QStringLiteral("   %1 小时   %2 分钟   %3 秒").arg(hours).arg(minutes).arg(seconds);
    if (minutes >= 1)
        return QStringLiteral("   %1 分钟   %2 秒").arg(minutes).arg(seconds);
    if (seconds >= 1)
        return QStringLiteral("  大约  %1 秒").arg(seconds);
    return QStringLiteral("  大约  5 秒");
}

} // namespace

ProgressDialog::ProgressDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ProgressDialog)
{
    ui->setupUi(this);
    ui->cancleButton->setFocusPolicy(Qt::NoFocus);
    m_cur_remaintime = 0;
    m_Timer = new QTimer(this);
    connect(m_Timer, &QTimer::timeout, this, &ProgressDialog::updateProgressBar);
    ui->progressBar->setValue(0);
}

ProgressDialog::~ProgressDialog()
{
    delete ui;
}

void ProgressDialog::setCount(int count)
{
    m_count = count;
    ui->progressBar->setRange(0, count);
}

void ProgressDialog::setValue(int percent)
{
    ui->progressBar->setValue(percent);
}

void ProgressDialog::setTitle(const QString &title)
{
    ui->titleName->setText(title);
}

void ProgressDialog::setProgressText(const QString &text)
{
    ui->progressLabel->setText(text);
}

void ProgressDialog::setProgressFilename(const QString &name)
{
    ui->filename->setText(name);
}

void ProgressDialog::setProgressLabel(int strindex)
{
    ui->progressLabel->setText(QStringLiteral("%1/%2").arg(strindex).arg(m_count));
    ui->remain_index->setText(QStringLiteral("%1").arg(m_count - strindex));
    ui->progressBar->setValue(strindex);
}

void ProgressDialog::setRemainTime(qint64 time)
{
    m_remaintime = time;
    m_Timer->start(1);
}

void ProgressDialog::setProgressEnd()
{
    m_Timer->stop();
    m_cur_remaintime = 0;
    ui->remain_time->setText(QStringLiteral("正在计算..."));
}

void ProgressDialog::updateProgressBar()
{
    m_cur_remaintime = shownSeconds(m_remaintime);
    ui->remain_time->setText(remainTimeText(m_cur_remaintime));
}

void ProgressDialog::on_cancleButton_clicked()
{
    ui->titleName->setText(QStringLiteral("正在取消..."));
    m_Timer->stop();
    m_cur_remaintime = 0;
    emit convert_cancled();
}

void ProgressDialog::closeEvent(QCloseEvent *event)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("是否取消当前操作?"),
                    QMessageBox::NoButton, this);
    // Action roles: neither button becomes the escape button, so the box is
    // only left by an answer.
    QPushButton *yes = box.addButton(QStringLiteral("是"), QMessageBox::ActionRole);
    QPushButton *no = box.addButton(QStringLiteral("否"), QMessageBox::ActionRole);
    box.setDefaultButton(no);
    box.exec();
    if (box.clickedButton() != yes) {
        event->ignore();
        return;
    }
    on_cancleButton_clicked();
    QDialog::closeEvent(event);
}

void ProgressDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog and end the modal loop while the worker
    // runs on; it asks the close question instead.
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ProgressDialog::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    // Lets a style-sheet background apply to this QDialog subclass.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
