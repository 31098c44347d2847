// The scan job start, the progress relay and the shutdown.
#include "tessaromainwindow.h"

#include "csaveimagethread.h"
#include "cscanthread.h"
#include "fixedfolders.h"
#include "progressdialog.h"
#include "scandelay.h"
#include "selectfromatoutput.h"
#include "setparam.h"
#include "tessaroglobals.h"
#include "ui_tessaromainwindow.h"
#include "userlog.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

namespace {

// Longest time the window waits for its workers when it closes.
constexpr int kShutdownWaitMs = 3000;

} // namespace

// Every refusal ignores the event and returns before any worker is told to stop, so a cancelled
// close leaves scanning usable. Only an accepted close goes on to stop the threads and release the
// scanner.
void TessaroMainwindow::closeEvent(QCloseEvent *event)
{
    if (ui->listWidget->count() > 0) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("关闭提示"), QStringLiteral("是否删除图片并退出"),
                        QMessageBox::NoButton, this);
        QPushButton *remove = box.addButton(tr("删除"), QMessageBox::ActionRole);
        QPushButton *keep = box.addButton(tr("不删除"), QMessageBox::ActionRole);
        QPushButton *cancel = box.addButton(tr("取消"), QMessageBox::ActionRole);
        box.setDefaultButton(keep);
        // Esc and the box's own close control count as cancel, which ends in the last branch below
        // and keeps the window open.
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == remove) {
            // Pages that could not be deleted keep the window open with them.
            if (!ClearList()) {
                event->ignore();
                return;
            }
            // Logged only when ClearList() returned true, that is, when no listed page was left
            // behind.
            appendUserLog(QStringLiteral("缓存已清除"));
        } else if (box.clickedButton() != keep) {
            event->ignore();
            return;
        }
    } else if (QMessageBox::question(this, QStringLiteral("关闭提示"), QStringLiteral("是否确认关闭"),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
               != QMessageBox::Yes) {
        // With an empty list only Yes closes the window; No and Esc both end here.
        event->ignore();
        return;
    }

    // All three are asked to stop before the first wait, so they wind down side by side within the
    // shared time.
    m_scanThread->stop();
    m_saveImageThread->stop();
    m_output->stop();
    // The acquisition thread can sit inside a device call. The workers share
    // one short wait; a device still in use is neither closed nor released
    // by sane_exit: the process ends with it.
    const QDeadlineTimer deadline(kShutdownWaitMs);
    // The deadline is a fixed moment, not a time per thread: if the first worker uses up all 3000
    // ms, the other two waits return at once unless those threads have already finished.
    for (QThread *worker : {static_cast<QThread *>(m_scanThread), static_cast<QThread *>(m_saveImageThread),
                            static_cast<QThread *>(m_output)})
        worker->wait(deadline);
    if (m_scanThread->isFinished()) {
        // The handle is closed before sane_exit(), because after that call no handle may be used.
        if (device) {
            sane_close(device);
            device = nullptr;
        }
        sane_exit();
    }
    event->accept();
}

// Gathers the settings on the GUI thread, hands them to the delay, scan and save objects, and
// starts the job as the last step.
void TessaroMainwindow::on_scan_action_triggered()
{
    // A countdown or a second click must never start a job inside a job.
    if (!m_scanThread->isIdle())
        return;

    // A device name containing "tcp" is reopened for each job even when a handle already exists;
    // other devices are reopened only when there is none.
    if (!device || mCurdevname.contains(QLatin1String("tcp"))) {
        if (!m_scanThread->scan_reopendevice()) {
            QMessageBox::critical(nullptr, QStringLiteral("提示"), QStringLiteral("没有可用的扫描仪，请连接扫描仪！！！"));
            return;
        }
    }

    setparam->setAllParam();

    bool enable_delay_scan = false;
    int delay_time = 0;
    setparam->getDelayScanSetting(enable_delay_scan, delay_time);
    m_scanDelay->setDelayScanConfig(enable_delay_scan, delay_time);

    // The locals start with defined values, gamma at the neutral 1.0, so nothing indeterminate can
    // be passed on to the workers.
    bool colordetection = false, connect_mode = false, b_rmgray = false, imprevention = false;
    float gamma = 1.0f;
    int filetype_index = 0, imagequality = 0, resolution = 0, rotate = 0;
    int background_processing = 0, background_processing_sensitivity = 0, background_processing_setting = 0;
    QString filepath, IP;
    setparam->getImageConfig(colordetection, gamma, connect_mode, b_rmgray, filetype_index, filepath, IP,
                             imagequality, resolution, rotate, imprevention, background_processing,
                             background_processing_sensitivity, background_processing_setting);

    QString nameb, dateformat;
    bool date = false, time = false, cover = false;
    int serialnum = 0;
    setparam->getNameFormat(nameb, dateformat, date, time, serialnum, cover);

    // Both workers get their settings before startJob() wakes the acquisition thread, so a job
    // cannot begin with those of the previous one.
    m_saveImageThread->SetImageConfig(b_rmgray, gamma, filetype_index, filepath, imagequality, resolution, rotate,
                                      imprevention, background_processing, background_processing_sensitivity,
                                      background_processing_setting);
    // The handle is read only here, after the possible reopen above.
    m_scanThread->setDevice(device);
    // The same index went to the save thread above, so both work with one file type.
    m_scanThread->setfiletype(filetype_index);
    m_scanThread->setColorDetection(colordetection);
    m_saveImageThread->SetFilenameFormat(nameb, dateformat, date, time, serialnum, cover);

    // Initialises mutex_scan and wakes the acquisition thread under its mutex.
    m_scanThread->startJob();
}

// Goes through closeEvent(), so the same questions and the same shutdown apply as when the window
// itself is closed.
void TessaroMainwindow::quit_clicked()
{
    close();
}

void TessaroMainwindow::on_help_triggered()
{
    const QString help = FixedFolders::helpFile();
    // Checked beforehand because startDetached() can only tell whether xdg-open started, not
    // whether the file opened.
    if (!QFile::exists(help)) {
        QMessageBox::critical(nullptr, QStringLiteral("提示"), QStringLiteral("加载帮助文件失败！！！"));
        return;
    }
    // The path is a separate argument and no shell is involved, so spaces in it need no quoting.
    QProcess::startDetached(QStringLiteral("xdg-open"), {help});
}

// A call with true stays inside exec() until the dialog is hidden. The updates below and the
// closing call with false arrive meanwhile through the dialog's own event loop.
void TessaroMainwindow::progress_convert_show(bool bUI, int count)
{
    if (bUI) {
        m_progressdlg->setCount(count);
        m_progressdlg->exec();
        return;
    }
    // One second in microseconds, during which the dialog stays up before it is hidden.
    QThread::usleep(1000000);
    // Hiding a dialog ends its exec(), which lets the earlier call with true return.
    m_progressdlg->hide();
    // Reset only after hiding, so the bar is not seen falling back and the next run starts from
    // zero.
    m_progressdlg->setValue(0);
    m_progressdlg->setProgressEnd();
}

void TessaroMainwindow::progress_convert_index(int index)
{
    m_progressdlg->setProgressLabel(index);
}

void TessaroMainwindow::progress_convert_remaintime(int remaintime)
{
    m_progressdlg->setRemainTime(remaintime);
}

void TessaroMainwindow::progress_convert_opt(QString opt)
{
    m_progressdlg->setTitle(opt);
}

void TessaroMainwindow::progress_convert_imagename(QString imagename)
{
    m_progressdlg->setProgressFilename(imagename);
}

// The box is modal to this window, and the call returns only once the user has dismissed it.
void TessaroMainwindow::showSaveFailure(QString message)
{
    QMessageBox::critical(this, QStringLiteral("错误"), message);
}
