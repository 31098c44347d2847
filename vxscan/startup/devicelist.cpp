/*
 * Takes the scanners found by the search thread, lists them and opens the chosen one through SANE.
 * The constructor starts the thread, which reports to the notice window and to showdevicelist. A
 * single row is selected at once, otherwise the dialog appears. on_select_clicked opens the
 * device, builds the main window, connects it and only then emits the device to it.
 */
#include "devicelist.h"

#include "pagecatalogue.h"
#include "scanstate.h"
#include "searchscanner.h"
#include "searchwarring.h"
#include "setparam.h"
#include "tessaromainwindow.h"
#include "ui_devicelist.h"
#include "userlog.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <sane/sane.h>

namespace {

void centreOnDesktop(QWidget *w)
{
    const QRect desk = QGuiApplication::primaryScreen()->geometry();
    w->move((desk.width() - w->width()) / 2, (desk.height() - w->height()) / 2);
}

} // namespace

Devicelist::Devicelist(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Devicelist)
{
    ui->setupUi(this);
    setFixedSize(size());

    m_searchScaner = new SearchScannerThread;
    m_mainWindow = nullptr;

    m_searchwarring = new SearchWarring;
    centreOnDesktop(m_searchwarring);

    // Connected before start(), so that no report of the search is missed.
    connect(m_searchScaner, &SearchScannerThread::searchdev, m_searchwarring, &SearchWarring::searchdev_or_error);
    connect(m_searchScaner, &SearchScannerThread::showdevlist, this, &Devicelist::showdevicelist);
    m_searchScaner->start(QThread::InheritPriority);
}

Devicelist::~Devicelist()
{
    delete ui;
}

void Devicelist::getDeviceList()
{
    const SANE_Device **list = nullptr;
    if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list)
        return;
    QStringList names;
    QStringList models;
    // SANE ends the list with a null pointer.
    for (int i = 0; list[i]; ++i) {
        names.append(QString::fromUtf8(list[i]->name));
        models.append(QString::fromUtf8(list[i]->model));
    }
}

void Devicelist::showdevicelist(QStringList devnamelist, QStringList devmodellist)
{
    // Names and models are paired by index and a surplus on either side is dropped, so a row
    // number is valid in both member lists.
    const int n = qMin(devnamelist.size(), devmodellist.size());
    for (int i = 0; i < n; ++i) {
        m_devnameList.append(devnamelist.at(i));
        m_modelList.append(devmodellist.at(i));
        // The row shows the name without its first ten characters; the full name stays in
        // m_devnameList for sane_open.
        const QString row = devmodellist.at(i) + QStringLiteral("  [") + devnamelist.at(i).mid(10)
                            + QStringLiteral(" ] ");
        ui->devicelist->addItem(row);
    }
    if (ui->devicelist->count() == 1)
        on_select_clicked();
    else
        show();
}

void Devicelist::on_select_clicked()
{
    // A main window exists once a device has been opened, so later selections do nothing.
    if (m_mainWindow)
        return;
    // Without a selection the first row is taken; in an empty list the row stays -1 and the range
    // check returns.
    if (!ui->devicelist->currentItem())
        ui->devicelist->setCurrentRow(0);
    const int r = ui->devicelist->currentRow();
    if (r < 0 || r >= m_devnameList.size())
        return;

    const QByteArray devname = m_devnameList.at(r).toUtf8();
    current_model = m_modelList.at(r);
    current_name = m_devnameList.at(r);

    // Every selection starts the run with an empty catalogue.
    PageCatalogue::removeFile();

    // On failure the handle is reset to null and the dialog shown, since an automatic selection
    // may have come here before it was visible.
    if (sane_open(devname.constData(), &device) != SANE_STATUS_GOOD) {
        device = nullptr;
        QMessageBox::critical(nullptr, QStringLiteral("提示"), QStringLiteral("打开失败，请重试"));
        show();
        return;
    }

    appendUserLog(QStringLiteral("打开扫描仪：") + current_model);

    m_mainWindow = new TessaroMainwindow(nullptr);
    // Both connections must stand before the emits below, or the new window never learns its
    // device.
    connect(this, &Devicelist::mopendevice, m_mainWindow->getsetparam(), &SetParam::opendevice);
    connect(this, &Devicelist::mcurrentdeviceinfo, m_mainWindow, &TessaroMainwindow::curdeviceinfo);
    centreOnDesktop(m_mainWindow);
    m_mainWindow->show();

    emit mopendevice(devname, current_model);
    emit mcurrentdeviceinfo(devname, current_model);
    close();
}

void Devicelist::on_cancel_clicked()
{
    close();
}
