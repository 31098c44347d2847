#include "edittemplate.h"

#include "addusertemplate.h"
#include "devicename.h"
#include "ui_edittemplate.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

namespace {

const QString kListGroup = QStringLiteral("UserTemplates");

int toInt(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

} // namespace

EditTemplate::EditTemplate(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_EditTemplate)
{
    ui->setupUi(this);
    setFixedSize(520, 152);
    name_dialog = new AddUserTemplate(this);
}

EditTemplate::~EditTemplate()
{
    delete ui;
    delete settings;
}

void EditTemplate::setPathINI(QString iniPath)
{
    delete settings;
    settings = new QSettings(iniPath, QSettings::IniFormat);
    // The file is "<folder>/<device name>.ini".
    device_name = QFileInfo(iniPath).fileName();
    if (device_name.endsWith(QLatin1String(".ini")))
        device_name.chop(4);

    settings->beginGroup(kListGroup);
    // Row 0 is always preset; a file without a count has that row only,
    // whatever the file of an earlier binding said.
    const QString preset = settings->value(QStringLiteral("preset_template_num")).toString();
    preset_count = preset.isEmpty() ? 1 : qMax(1, toInt(preset));
    ui->usertemplate->clear();
    ui->usertemplate->addItems(
        pellion::templateRows(settings->value(QStringLiteral("usertemplate")).toString(), device_name).names);
    settings->endGroup();
}

bool EditTemplate::isTakenName(const QString &name, int exceptRow) const
{
    for (int row = 0; row < ui->usertemplate->count(); ++row)
        if (row != exceptRow && ui->usertemplate->itemText(row) == name)
            return true;
    return pellion::isDeviceGroupName(name, device_name);
}

void EditTemplate::refuseName(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("提示"), text, QMessageBox::Ok, this);
    box.exec();
}

bool EditTemplate::acceptableName(const QString &name, int exceptRow)
{
    // A name the store reads as a path or as the top level would write,
    // copy or remove other groups than its own.
    if (!pellion::isUsableGroupName(name)) {
        refuseName(QStringLiteral("模板名称无效"));
        return false;
    }
    if (isTakenName(name, exceptRow)) {
        refuseName(QStringLiteral("已存在当前模板"));
        return false;
    }
    return true;
}

void EditTemplate::removeTemplateGroup(const QString &name)
{
    // An empty name or a path would remove other groups or the whole file;
    // the device's own groups are no template, whatever a damaged list says.
    if (!pellion::isUsableGroupName(name) || pellion::isDeviceGroupName(name, device_name))
        return;
    settings->remove(name);
}

void EditTemplate::storeTemplateList()
{
    const QString listKey = kListGroup + QStringLiteral("/usertemplate");
    const QString indexKey = kListGroup + QStringLiteral("/usertemplate_index");
    // The stored row number counts the stored names; written back without
    // those that are no rows, the list must keep it naming its template
    // (or the device's group, for a name that was none).
    const QString storedIndex = settings->value(indexKey).toString();
    if (!storedIndex.isEmpty()) {
        const pellion::TemplateRows rows = pellion::templateRows(settings->value(listKey).toString(), device_name);
        const int place = toInt(storedIndex);
        const int row = rows.rowOf(place);
        if (place >= 0 && place < rows.storedCount && row != place)
            settings->setValue(indexKey, QString::number(qMax(row, 0)));
    }

    QStringList names;
    for (int row = 0; row < ui->usertemplate->count(); ++row)
        names << ui->usertemplate->itemText(row);
    settings->setValue(listKey, names.join(QLatin1Char(';')));
}

void EditTemplate::on_template_add_clicked()
{
    if (!settings)
        return;
    name_dialog->clearLineEdit();
    name_dialog->setLineEditFocus();
    name_dialog->exec();
    const QString name = name_dialog->getTemplateName();
    if (name.isEmpty())
        return;
    if (!acceptableName(name, -1))
        return;
    ui->usertemplate->addItem(name);
    emit addUserTemplate(name);

    const QString key = kListGroup + QStringLiteral("/usertemplate");
    const QString stored = settings->value(key).toString();
    if (stored.isEmpty())
        storeTemplateList();
    else
        settings->setValue(key, stored + QLatin1Char(';') + name);
    settings->sync();
}

void EditTemplate::on_template_remove_clicked()
{
    const int row = ui->usertemplate->currentIndex();
    if (!settings || row < preset_count)
        return;
    removeTemplateGroup(ui->usertemplate->itemText(row));
    ui->usertemplate->setCurrentIndex(0);
    ui->usertemplate->removeItem(row);
    storeTemplateList();
    settings->setValue(kListGroup + QStringLiteral("/usertemplate_index"), QStringLiteral("0"));
    settings->sync();
    changed = true;
}

void EditTemplate::on_template_rename_clicked()
{
    const int row = ui->usertemplate->currentIndex();
    if (!settings || row < preset_count)
        return;
    const QString oldName = ui->usertemplate->itemText(row);
    name_dialog->setLineEdit(oldName);
    name_dialog->setLineEditFocus();
    name_dialog->exec();
    const QString newName = name_dialog->getTemplateName();
    if (newName.isEmpty() || newName == oldName)
        return;
    // Moving onto a name in use would overwrite that group.
    if (!acceptableName(newName, row))
        return;
    ui->usertemplate->setItemText(row, newName);
    renameUserTemplate(oldName, newName);
    removeTemplateGroup(oldName);
    storeTemplateList();
    settings->sync();
    changed = true;
}

void EditTemplate::renameUserTemplate(QString oldName, QString newName)
{
    if (!settings || !pellion::isUsableGroupName(oldName) || !pellion::isUsableGroupName(newName))
        return;
    // Every key of the template, also those a newer dialog stores.
    settings->beginGroup(oldName);
    const QStringList keys = settings->allKeys();
    QList<QVariant> values;
    for (const QString &key : keys)
        values << settings->value(key);
    settings->endGroup();

    settings->beginGroup(newName);
    for (int i = 0; i < keys.size(); ++i)
        settings->setValue(keys.at(i), values.at(i));
    settings->endGroup();
    settings->sync();
}

void EditTemplate::on_template_reset_clicked()
{
    QComboBox *list = ui->usertemplate;
    if (!settings || list->count() <= preset_count)
        return;
    for (int row = list->count() - 1; row >= preset_count; --row) {
        removeTemplateGroup(list->itemText(row));
        list->removeItem(row);
    }
    settings->setValue(kListGroup + QStringLiteral("/usertemplate"), QStringLiteral("自订"));
    settings->setValue(kListGroup + QStringLiteral("/usertemplate_index"), QStringLiteral("0"));
    settings->sync();
    changed = true;
}

void EditTemplate::on_template_reset_2_clicked()
{
    close();
}

void EditTemplate::reject()
{
    close();
}

void EditTemplate::closeEvent(QCloseEvent *event)
{
    emit resetCurrentUserTemplate(changed);
    changed = false;
    event->accept();
}
