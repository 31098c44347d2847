#ifndef EDITTEMPLATE_H
#define EDITTEMPLATE_H

#include <QDialog>
#include <QString>

class QCloseEvent;
class QSettings;
class Ui_EditTemplate;
class AddUserTemplate;

// The template manager: adds, renames, removes and resets the user
// templates kept in the device's settings file. The settings dialog writes
// a new template's group when told by addUserTemplate and rereads the list
// when told by resetCurrentUserTemplate.
class EditTemplate : public QDialog
{
    Q_OBJECT

public:
    explicit EditTemplate(QWidget *parent = nullptr);
    ~EditTemplate() override;

    void setPathINI(QString iniPath);
    void renameUserTemplate(QString oldName, QString newName);

signals:
    void addUserTemplate(QString name);
    void resetCurrentUserTemplate(bool changed);

public slots:
    // Escape closes like the button "离开", so the dialog hears of it.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_template_reset_2_clicked();
    void on_template_add_clicked();
    void on_template_remove_clicked();
    void on_template_rename_clicked();
    void on_template_reset_clicked();

private:
    // A name the file already uses for something else (another template,
    // the device's own groups, the template list).
    bool isTakenName(const QString &name, int exceptRow) const;
    // Whether a new name can be given; tells the user why not.
    bool acceptableName(const QString &name, int exceptRow);
    void refuseName(const QString &text);
    // Removes a template's group; never one of the device's own groups.
    void removeTemplateGroup(const QString &name);
    void storeTemplateList();

    Ui_EditTemplate *ui;
    QSettings *settings = nullptr;
    AddUserTemplate *name_dialog;
    bool changed = false;
    int preset_count = 1;
    QString device_name; // base name of the settings file
};

#endif
