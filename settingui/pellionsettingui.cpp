// Construction, binding to a device, the bottom-row buttons, closing and the
// host's getters.

#include "pellionsettingui.h"

#include "customresolution.h"
#include "devicename.h"
#include "edittemplate.h"
#include "pellionset.h"
#include "previewboxui.h"
#include "tabrules_paper.h"
#include "ui_pellionsettingui.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include <cstring>

PellionSettingUI::PellionSettingUI(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_PellionSetting)
{
    ui->setupUi(this);
    // Enter in a field or on a box must press no button: none of the form's
    // buttons may become the default, not even by taking the focus.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);

    // Width and height take a typed size only when it is complete: with
    // keyboard tracking every Enter, and every digit on the way to the same
    // size, would count as a change and drop the chosen paper size.
    ui->br_x->setKeyboardTracking(false);
    ui->br_y->setKeyboardTracking(false);
    // A typed 0 is refused like any size out of reach: the field shows its
    // last size again. The device's range keeps this least side.
    ui->br_x->setMinimum(tabrules::smallestAreaSide);
    ui->br_y->setMinimum(tabrules::smallestAreaSide);

    save_path = QStringLiteral("/tmp/");
    driver_tag = 292;
    ui->tabWidget->setCurrentIndex(0);

    SetupGammaTable1(gamma_table, 1.0);

    getOsInfo();
    getCpuInfo();
    getMemoryInfo();

    ui->test_button->hide();
    ui->buttonGroup_multistream->setId(ui->front_bw, 0);
    ui->buttonGroup_multistream->setId(ui->front_gray, 1);
    ui->buttonGroup_multistream->setId(ui->front_color, 2);
    ui->buttonGroup_multistream->setId(ui->rear_bw, 3);
    ui->buttonGroup_multistream->setId(ui->rear_gray, 4);
    ui->buttonGroup_multistream->setId(ui->rear_color, 5);
    ui->buttonGroup_multistream_dropout->setId(ui->front_bw_dropout, 0);
    ui->buttonGroup_multistream_dropout->setId(ui->front_gray_dropout, 1);
    ui->buttonGroup_multistream_dropout->setId(ui->front_color_dropout, 2);
    ui->buttonGroup_multistream_dropout->setId(ui->rear_bw_dropout, 3);
    ui->buttonGroup_multistream_dropout->setId(ui->rear_gray_dropout, 4);
    ui->buttonGroup_multistream_dropout->setId(ui->rear_color_dropout, 5);
    ui->buttonGroup_range->setId(ui->horizontal_range, 0);
    ui->buttonGroup_range->setId(ui->vertical_range, 1);
    ui->buttonGroup_Vertical->setId(ui->horizontal_range_preview, 0);
    ui->buttonGroup_Vertical->setId(ui->vertical_range_preview, 1);
    ui->preview->hide();

    // Created after the form: connecting slots by name must not reach the
    // children of these dialogs (they have a "usertemplate" and a "cancel").
    template_manager = new EditTemplate(this);
    custom_resolution_dialog = new CustomResolution(this);

    ui->color_correction->setCurrentIndex(2);

    init_config();
    // One cache panel from the start, not only after the mode first changes.
    on_cachemode_currentIndexChanged(ui->cachemode->currentIndex());
    start_values = formValues(false);

    connect(ui->preview_box, &PreviewBoxUI::selected, this, &PellionSettingUI::getSelectedRect);
    connect(ui->buttonGroup_multistream, &QButtonGroup::idClicked, this, &PellionSettingUI::setMultistream);
    connect(ui->buttonGroup_multistream_dropout, &QButtonGroup::idClicked, this, &PellionSettingUI::setMultistream);
    connect(ui->buttonGroup_range, &QButtonGroup::idClicked, this, &PellionSettingUI::testGroup);
    connect(ui->buttonGroup_Vertical, &QButtonGroup::idClicked, this, &PellionSettingUI::previewRangeGroup);
    connect(template_manager, &EditTemplate::addUserTemplate, this, &PellionSettingUI::addUserTemplateConfig);
    connect(template_manager, &EditTemplate::resetCurrentUserTemplate, this,
            &PellionSettingUI::resetCurrentUserTemplate);
    connect(custom_resolution_dialog, &CustomResolution::getCustomResolution, this,
            &PellionSettingUI::getCustomResolution);
}

PellionSettingUI::~PellionSettingUI()
{
    delete ui;
    delete settings; // writes what is pending
}

void PellionSettingUI::init_config()
{
    ui->background_setting_widget->hide();
    ui->groupBox_rotate_double_slide->hide();
    ui->groupBox_image_contral->hide();
    ui->groupBox_add_frame->hide();
    ui->pushButton_custum->hide();
    ui->widget_dropout->hide();
    const int separation = ui->tabWidget->indexOf(ui->tab_7);
    ui->tabWidget->setTabText(separation, tr(""));
    ui->tabWidget->setTabEnabled(separation, false);
    ui->scan_waitingjob_widget->hide();
}

int PellionSettingUI::set_device(void *saneHandle, void *deviceRecord, const char *configDir)
{
    if (!saneHandle)
        return 0;
    const DeviceRecord *record = static_cast<const DeviceRecord *>(deviceRecord);

    // A host that forgets the NUL must not make us read past the field.
    const QString name = QString::fromUtf8(record->name, int(strnlen(record->name, sizeof record->name)));
    if (!pellion::isSafeDeviceName(name)) {
        qWarning() << "PellionSettingUI: refusing device name" << name;
        return 0;
    }
    device_name = name;
    vendor_id = record->vid;
    product_id = record->pid;
    backend_name = QString::fromUtf8(record->backend);

    ini_path = QStringLiteral("%1/%2.ini").arg(QFile::decodeName(configDir), device_name);
    delete settings;
    settings = new QSettings(ini_path, QSettings::IniFormat);
    template_manager->setPathINI(ini_path);

    lockFunctionByVid(vendor_id, record->backend);
    bindDriverLibrary();

    // Nothing of an earlier device may pass for this one's values.
    applySettingsValues(start_values, SettingsValues());
    sane_handle = saneHandle;
    GetOptionByName();
    return 1;
}

int PellionSettingUI::set_device(void *saneHandle)
{
    if (!saneHandle)
        return 0;
    sane_handle = saneHandle;
    return 1;
}

void PellionSettingUI::lockFunctionByVid(unsigned int vid, const char *backend)
{
    Q_UNUSED(vid);
    qDebug() << "backend:" << backend;
    if (QString::fromUtf8(backend).compare(QLatin1String("pellion_adv"), Qt::CaseInsensitive) != 0)
        ui->long_paper_scan->hide();
}

void PellionSettingUI::reset_preview()
{
    use_preview_area = false;
    ui->preview_box->cancelManualRectSet();
}

void PellionSettingUI::on_sure_clicked()
{
    // Without a bound device there is no settings file to store into.
    if (settings) {
        const QString group =
            ui->usertemplate->currentIndex() == 0 ? device_name : ui->usertemplate->currentText();
        writeConfig(group);
        settings->setValue(QStringLiteral("UserTemplates/usertemplate_index"),
                           storedTemplateRows().placeOf(ui->usertemplate->currentIndex()));
        settings->sync();
    }

    if (ui->offset_w->value() > 0 && ui->offset_h->value() > 0) {
        QMessageBox question(QMessageBox::Question, QStringLiteral("预览设置"),
                             QStringLiteral("是否使用预览中的设置的值？"), QMessageBox::Yes | QMessageBox::No);
        question.setDefaultButton(QMessageBox::Yes);
        if (question.exec() == QMessageBox::Yes) {
            if (ui->offset_w->value() < 15 || ui->offset_h->value() < 15) {
                QMessageBox tooSmall(QMessageBox::Critical, QStringLiteral("提示"),
                                     QStringLiteral("所选择的区域不能小于 15.0x15.0 毫米"), QMessageBox::Ok);
                tooSmall.exec();
                raisePreviewArea(15);
                return;
            }
            use_preview_area = true;
        } else {
            use_preview_area = false;
            ui->preview_box->cancelManualRectSet();
        }
    }
    hide();
}

void PellionSettingUI::on_cancel_clicked()
{
    close();
}

void PellionSettingUI::reject()
{
    close();
}

void PellionSettingUI::keyPressEvent(QKeyEvent *event)
{
    // No button is a default (see the constructor), so Enter on a focused
    // button arrives here: it presses that button and no other.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto *button = qobject_cast<QPushButton *>(focusWidget());
        if (button && button->isEnabled())
            button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PellionSettingUI::closeEvent(QCloseEvent *event)
{
    if (settings) {
        // Before the first OK nothing names a row: the binding showed the
        // device's own group, row 0, so that is what is restored.
        const QString stored = settings->value(QStringLiteral("UserTemplates/usertemplate_index")).toString();
        bool ok = false;
        int row = stored.toInt(&ok);
        row = ok ? storedTemplateRows().rowOf(row) : 0;
        // A row the list does not have would leave no row current; the
        // binding showed the device's group for it too.
        if (row < 0 || row >= ui->usertemplate->count())
            row = 0;
        ui->usertemplate->setCurrentIndex(row);
        loadConfig(templateGroup(row));
    }
    event->accept();
}

void PellionSettingUI::on_default_setting_clicked()
{
    if (settings)
        loadConfig(device_name + QStringLiteral("default"));
}

void PellionSettingUI::on_tabWidget_currentChanged(int index)
{
    ui->preview->setVisible(index == 5);
}

int PellionSettingUI::get_resolution()
{
    const QString text = ui->resolution_gengel_slide->currentText();
    if (ui->resolution_gengel_slide->currentIndex() == 7)
        return text.split(QStringLiteral("custom-"), Qt::KeepEmptyParts).value(1).toInt();
    return text.toInt();
}

int PellionSettingUI::get_color_correction()
{
    return ui->color_correction->currentIndex();
}

int PellionSettingUI::get_scan_source_type()
{
    return source_kind;
}

int PellionSettingUI::get_waiting_job_time()
{
    if (ui->source->currentText().toUtf8() == QByteArrayLiteral("平板"))
        return ui->waitingjob_value->value();
    return 0;
}

bool PellionSettingUI::is_double_side_scan()
{
    return duplex_selected;
}

bool PellionSettingUI::is_split_scan()
{
    return ui->split_image->currentIndex() != 0;
}

void PellionSettingUI::setsavepath(char *path)
{
    const size_t n = std::strlen(path);
    if (n > 0 && path[n - 1] != '/') {
        path[n] = '/';
        path[n + 1] = '\0';
    }
    save_path = QString::fromLatin1(path);
}
