/*
 * Declares a thread whose run() does the search and hands the results out through two signals.
 */
#ifndef SEARCHSCANNER_H
#define SEARCHSCANNER_H

#include <QStringList>
#include <QThread>

// One-shot search of the locally attached SANE devices.
class SearchScannerThread : public QThread
{
    Q_OBJECT
public:
    explicit SearchScannerThread(QObject *parent = nullptr);
    void init();

signals:
    void searchdev(bool searching, bool hasdev);
    // Entry i of names and entry i of models describe the same device.
    void showdevlist(QStringList names, QStringList models);

protected:
    void run() override;

private:
    bool m_devOnline = false;
};

#endif
