#ifndef EDITTEMPLATE_H
#define EDITTEMPLATE_H

#include <QDialog>
#include <QString>

// The template manager: adds, renames, removes and resets user templates
// in the device's settings file.
class EditTemplate : public QDialog
{
    Q_OBJECT

public:
    explicit EditTemplate(QWidget *parent = nullptr);
    ~EditTemplate() override;

    void setPathINI(QString iniPath);

signals:
    void addUserTemplate(QString name);
    void resetCurrentUserTemplate(bool changed);

private:
    QString ini_path;
};

#endif
