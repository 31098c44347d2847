#ifndef DEVICELIST_H
#define DEVICELIST_H

#include <QByteArray>
#include <QDialog>
#include <QStringList>

namespace Ui {
class Devicelist;
}
class TessaroMainwindow;
class SearchWarring;
class SearchScannerThread;

// Scanner selection: searches the devices, lets the user pick one, opens it
// and hands over to the main window.
class Devicelist : public QDialog
{
    Q_OBJECT
public:
    explicit Devicelist(QWidget *parent = nullptr);
    ~Devicelist() override;

    void getDeviceList();

signals:
    // Device name and model; the name travels as a copy so that a queued
    // receiver never reads a buffer that is gone.
    void mopendevice(QByteArray devname, QString model);
    void mcurrentdeviceinfo(QByteArray devname, QString model);

private slots:
    void on_select_clicked();
    void showdevicelist(QStringList devnamelist, QStringList devmodellist);
    void on_cancel_clicked();

private:
    Ui::Devicelist *ui;
    TessaroMainwindow *m_mainWindow;
    SearchWarring *m_searchwarring;
    SearchScannerThread *m_searchScaner;
    QStringList m_devnameList;
    QStringList m_modelList;
};

#endif
