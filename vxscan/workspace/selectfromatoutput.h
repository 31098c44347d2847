#ifndef SELECTFROMATOUTPUT_H
#define SELECTFROMATOUTPUT_H

#include <QString>
#include <QThread>

#include <atomic>

// The export worker: writes selected pages into one multi-page file.
class SelectFromatOutput : public QThread
{
    Q_OBJECT
public:
    explicit SelectFromatOutput(QObject *parent = nullptr);
    ~SelectFromatOutput() override;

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

protected:
    void run() override;

private:
    bool m_bStopped = false;
    std::atomic<bool> m_cancel{false};
};

#endif
