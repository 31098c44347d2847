#ifndef ADVANCEIMAGEPROCESSING_H
#define ADVANCEIMAGEPROCESSING_H

#include <QDialog>
#include <QImage>
#include <QString>

// The image adjustment dialog.
class AdvanceImageProcessing : public QDialog
{
    Q_OBJECT
public:
    explicit AdvanceImageProcessing(QWidget *parent = nullptr);

    void setTabEnable(int index);
    void setCurImage(QString img);
    QImage getCurImage();

signals:
    void sign_advanceimage_processing(QString cache);
};

#endif
