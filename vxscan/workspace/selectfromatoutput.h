#ifndef SELECTFROMATOUTPUT_H
#define SELECTFROMATOUTPUT_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

class QListWidgetItem;

// The export worker: writes the selected pages into one multi-page PDF or
// TIFF file. It sleeps on saveas_mutex_wait between jobs; a job is set, and
// the worker woken, under mutex_saveas.
class SelectFromatOutput : public QThread
{
    Q_OBJECT
public:
    explicit SelectFromatOutput(QObject *parent = nullptr);
    ~SelectFromatOutput() override;

    void setFilename(QString filename);
    void setNameFilter(QString filter);
    // Takes the pages in page-number order. Only their paths are kept: the
    // worker never touches the list's items.
    void setWidgetItem(QList<QListWidgetItem *> items);

    void stop();

public slots:
    void cancel_convert();

signals:
    void progress_convert_show(bool bUI, int count);
    void progress_convert_index(int index);
    void progress_convert_remaintime(int remaintime);
    void progress_convert_opt(QString opt);
    void progress_convert_time(QString time);
    void progress_convert_imagename(QString imagename);
    // An export that failed and left no file; the text is for the user.
    void sign_convertFailed(QString message);

protected:
    void run() override;

private:
    // Returns the failure to report, empty when there is none.
    QString saveImagesAsOfdOrTiff();
    QString writeTiff(const QString &out);
    QString writePdf(const QString &out);

    std::atomic<bool> m_bStopped{false};
    std::atomic<bool> m_cancel_convert{false};
    // Guarded by mutex_saveas.
    QString m_filename;
    QString m_namefilter;
    QStringList m_items;
    bool m_jobPending = false;
};

#endif
