// User templates: the template combo, the template manager and the host's
// button templates. Row 0 ("自订") stands for the device-name group; any
// other row for the group named by its text, so a stored name that the
// settings store would read as a path or as the top level, or that names
// one of the device's own groups, is never a row. The stored row number
// counts the stored names, those included: it is translated both ways.

#include "pellionsettingui.h"

#include "devicename.h"
#include "edittemplate.h"
#include "ui_pellionsettingui.h"

#include <QSettings>

namespace {

int toInt(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

} // namespace

QString PellionSettingUI::templateGroup(int row) const
{
    return row == 0 ? device_name : ui->usertemplate->itemText(row);
}

pellion::TemplateRows PellionSettingUI::storedTemplateRows() const
{
    return pellion::templateRows(settings->value(QStringLiteral("UserTemplates/usertemplate")).toString(),
                                 device_name);
}

bool PellionSettingUI::setButtonTemplage(int n)
{
    const QString name = QStringLiteral("button") + QString::number(n);
    QComboBox *list = ui->usertemplate;
    if (list->count() < 2)
        return false;
    for (int row = 1; row < list->count(); ++row) {
        if (list->itemText(row) == name) {
            list->setCurrentIndex(row);
            return true;
        }
    }
    return false;
}

void PellionSettingUI::addUserTemplateConfig(QString name)
{
    writeConfig(name);
}

void PellionSettingUI::resetCurrentUserTemplate(bool changed)
{
    if (!settings)
        return;
    QComboBox *list = ui->usertemplate;
    const int previous = list->currentIndex();

    settings->beginGroup(QStringLiteral("UserTemplates"));
    const QString names = settings->value(QStringLiteral("usertemplate")).toString();
    if (!names.isEmpty()) {
        const pellion::TemplateRows rows = pellion::templateRows(names, device_name);
        list->clear();
        list->addItems(rows.names);
        const QString stored = settings->value(QStringLiteral("usertemplate_index")).toString();
        if (!stored.isEmpty()) {
            const int place = toInt(stored);
            if (place >= 1) {
                const int row = rows.rowOf(place);
                if (row >= 1 && row < list->count())
                    list->setCurrentIndex(row);
                changed = true;
            }
        }
    }
    settings->endGroup();

    if (changed || previous < 0 || previous >= list->count()) {
        list->setCurrentIndex(0);
        loadConfig(device_name);
    } else {
        list->setCurrentIndex(previous);
        loadConfig(templateGroup(previous));
    }
}

void PellionSettingUI::on_template_setting_clicked()
{
    template_manager->exec();
}

void PellionSettingUI::on_usertemplate_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    loadConfig(templateGroup(index));
}

void PellionSettingUI::firstTemplateSelection()
{
    if (!settings)
        return;
    QComboBox *list = ui->usertemplate;
    bool selected = false;

    settings->beginGroup(QStringLiteral("UserTemplates"));
    if (settings->value(QStringLiteral("preset_template_num")).toString().isEmpty())
        settings->setValue(QStringLiteral("preset_template_num"), QStringLiteral("1"));
    // Always this device's own list: rows of an earlier binding would make
    // OK store into a template of another device.
    const pellion::TemplateRows rows =
        pellion::templateRows(settings->value(QStringLiteral("usertemplate")).toString(), device_name);
    list->clear();
    list->addItems(rows.names);
    const QString stored = settings->value(QStringLiteral("usertemplate_index")).toString();
    const int row = stored.isEmpty() ? -1 : rows.rowOf(toInt(stored));
    // A stored row the list does not have selects nothing.
    if (row >= 1 && row < list->count()) {
        list->setCurrentIndex(row);
        selected = true;
    }
    settings->endGroup();
    settings->sync();

    loadConfig(selected ? list->currentText() : device_name);
}
