#ifndef CUSTOMRESOLUTION_H
#define CUSTOMRESOLUTION_H

#include <QDialog>
#include <QString>

// The dialog that adds, changes or removes the custom resolution row.
class CustomResolution : public QDialog
{
    Q_OBJECT

public:
    explicit CustomResolution(QWidget *parent = nullptr);
    ~CustomResolution() override;

signals:
    void getCustomResolution(QString text);
};

#endif
