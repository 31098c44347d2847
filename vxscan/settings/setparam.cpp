#include "setparam.h"

#include "addtemplate.h"
#include "fixedfolders.h"
#include "previewbox.h"
#include "showlog.h"
#include "ui_setparam.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

#include <cstdio>

int adf = 0;
int page_to_scan = 0;
std::atomic<bool> reopendev{false};

namespace {

// Characters a file-name prefix must not hold, in the order they are
// reported. Parentheses and blanks are fine in a file name.
const char kForbidden[] = "~`!@#$%^&*\\{}[]|:;\"'/?.><,";

bool fileNameFormatIsEnabled(QString nameFormat, char *Visibledchar, int maxlength)
{
    if (nameFormat.length() > maxlength) {
        std::snprintf(Visibledchar, 128, "文件命名长度不能超过%d个字符", maxlength);
        return false;
    }
    for (const char *c = kForbidden; *c; ++c) {
        if (nameFormat.contains(QLatin1Char(*c))) {
            std::snprintf(Visibledchar, 128, "文件名字不能含有\"%c\"", *c);
            return false;
        }
    }
    return true;
}

// Four groups of 0-255; the last stops at 254 (255 is the broadcast address).
bool isScannerAddress(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-4]|[01]?\\d\\d?)")));
    return pattern.match(text).hasMatch();
}

} // namespace

SetParam::SetParam(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SetParam)
{
    ui->setupUi(this);
    setFixedSize(width(), height());
    ui->tabWidget->setCurrentIndex(0);

    mAuto_rmgray = true;
    mCover_scan = true;

    m_file_path = FixedFolders::home() + QStringLiteral("/vx-scan-image/");
    ui->pwd_edit->setText(m_file_path);
    ui->pwd_edit->setToolTip(m_file_path);

    m_fileDialog = new QFileDialog(this, QString(), QString(), QString());
    m_templateName = new AddTemplate(this);
    m_showLog = new showLog(this);

    ui->preview->hide();
    ui->fixed_sizesetting_preview->hide();

    m_curtime = 0;
    m_lasttime = 0;

    connect(ui->widget_preview_box, &PreviewBox::selected, this, &SetParam::getSelectedRect);
    connect(ui->resolution_gengel_slide, &QComboBox::currentIndexChanged, this, [this](int index) {
        on_resolution_gengel_slide_currentIndexChanged(ui->resolution_gengel_slide->itemText(index));
    });
    connect(ui->usertemplate, &QComboBox::currentIndexChanged, this, [this](int index) {
        on_usertemplate_currentIndexChanged(ui->usertemplate->itemText(index));
    });

    ui->printerAddressLineEdit->setEnabled(false);
    ui->printerAddressLineEdit->setPlaceholderText(tr("请输入扫描仪IP"));
}

SetParam::~SetParam()
{
    delete ui;
}

QComboBox *SetParam::getresolution()
{
    return ui->resolution_gengel_slide;
}

QButtonGroup *SetParam::getButtonGroup()
{
    return m_pButtonGroup;
}

QString SetParam::getResolution()
{
    return QString::fromUtf8(mResolution);
}

void SetParam::closeEvent(QCloseEvent *event)
{
    // Closing throws the unconfirmed edits away.
    loadConfig(mSettingGroup);
    event->accept();
}

void SetParam::on_sure_clicked()
{
    char message[128];
    if (!fileNameFormatIsEnabled(ui->name_before->text(), message, 100)) {
        ui->tabWidget->setCurrentIndex(3);
        QMessageBox::information(nullptr, tr("提示"), QString::fromUtf8(message));
        return;
    }
    if (ui->br_y->value() > 297.0 && ui->source->currentText() == QStringLiteral("平板")) {
        QMessageBox::critical(this, tr("提示"), tr("平板扫描范围最大值为216*297（mm），请重新设置"));
        ui->tabWidget->setCurrentIndex(1);
        return;
    }
    if (ui->br_y->value() == 0 || ui->br_x->value() == 0) {
        QMessageBox::critical(this, tr("提示"), tr("纸张宽/纸张高不能为0（mm），请重新设置"));
        ui->tabWidget->setCurrentIndex(1);
        return;
    }
    if (ui->IP_set->isChecked() && !isScannerAddress(ui->printerAddressLineEdit->text())) {
        QMessageBox::information(this, tr("错误"), tr("请输入正确格式的IP"));
        return;
    }

    // Hidden, not closed: closing would reload the template and drop the
    // values just confirmed.
    hide();
    const int row = ui->usertemplate->currentIndex();
    wirteUserTemplateConfig(row == 0 ? mModel : ui->usertemplate->itemText(row));
}

void SetParam::on_cancel_clicked()
{
    close();
}

void SetParam::on_resolution_gengel_slide_currentIndexChanged(QString text)
{
    static const char *const known[][2] = {
        {"1200*1200", "1200"}, {"600*600", "600"}, {"300*300", "300"},
        {"200*200", "200"},    {"150*150", "150"}, {"75*75", "75"},
    };
    for (const auto &entry : known) {
        if (text == QLatin1String(entry[0])) {
            qstrncpy(mResolution, entry[1], sizeof mResolution);
            return;
        }
    }
    qstrncpy(mResolution, text.left(int(sizeof mResolution) - 1).toUtf8().constData(), sizeof mResolution);
}

void SetParam::on_m_selectpath_clicked()
{
    m_fileDialog->setWindowTitle(tr("浏览文件夹"));
    m_fileDialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_fileDialog->setFileMode(QFileDialog::Directory);
    m_fileDialog->setOption(QFileDialog::ShowDirsOnly, true);
    m_fileDialog->setViewMode(QFileDialog::Detail);
    if (m_fileDialog->exec() != QDialog::Accepted)
        return;
    const QStringList chosen = m_fileDialog->selectedFiles();
    if (chosen.isEmpty())
        return;
    m_file_path = chosen.first();
    ui->pwd_edit->setText(m_file_path);
    ui->pwd_edit->setToolTip(m_file_path);
}

void SetParam::on_showlog_clicked()
{
    const QString log = FixedFolders::userLogFile();
    if (!QFile::exists(log)) {
        QMessageBox::critical(nullptr, tr("提示"), tr("没有可查看的日志"));
        return;
    }
    m_showLog->showUserLog(log);
    m_showLog->exec();
}

void SetParam::on_tabWidget_currentChanged(int index)
{
    ui->preview->setVisible(index == 2);
}

void SetParam::on_background_processing_currentIndexChanged(int index)
{
    ui->background_widget->setEnabled(index == 1);
}

void SetParam::on_filetype_currentIndexChanged(int index)
{
    // The quality only means something for JPEG.
    ui->widget_quality->setEnabled(index == 0);
}

void SetParam::on_mode_currentIndexChanged(int)
{
}

void SetParam::on_gamma_set_valueChanged(int value)
{
    ui->gamma_value->setValue(value / 100.0);
}

void SetParam::on_gamma_value_valueChanged(double value)
{
    ui->gamma_set->setValue(qRound(value * 100));
}

void SetParam::on_IP_set_clicked()
{
    ui->printerAddressLineEdit->setEnabled(true);
}

void SetParam::on_USB_set_clicked()
{
    ui->printerAddressLineEdit->setEnabled(false);
}

// Device binding and option writing; filled in with the device work.

void SetParam::opendevice(QByteArray devname, QString model)
{
    mDevicename = QString::fromUtf8(devname);
    mCurdevname = devname;
    mModel = model;
    mSettingGroup = model;
    setWindowTitle(model);
}

void SetParam::reopendevice(QByteArray, QString)
{
}

void SetParam::setDriverParam(const char *, const char *)
{
}

void SetParam::GetDeviceParamValue()
{
}

void SetParam::setAllParam()
{
}

void SetParam::on_paper_size_currentIndexChanged(int)
{
}

void SetParam::getDelayScanSetting(bool &, int &)
{
}

void SetParam::getNameFormat(QString &, QString &, bool &, bool &, int &, bool &)
{
}

void SetParam::getImageConfig(bool &, float &, bool &, bool &, int &, QString &, QString &, int &, int &, int &,
                              bool &, int &, int &, int &)
{
}

// Settings file and user templates; filled in with the settings file work.

void SetParam::initSetting(QString)
{
}

void SetParam::wirteDefaultConfig(QString)
{
}

void SetParam::loadConfig(QString)
{
}

void SetParam::wirteUserTemplateConfig(QString)
{
}

void SetParam::loadwriteUserTemplatesList(QString)
{
}

void SetParam::on_template_add_clicked()
{
}

void SetParam::on_template_remove_clicked()
{
}

void SetParam::on_template_rename_clicked()
{
}

void SetParam::on_template_reset_clicked()
{
}

void SetParam::on_usertemplate_currentIndexChanged(QString)
{
}

void SetParam::on_default_setting_clicked()
{
}

// Preview scan; filled in with the preview work.

void SetParam::on_preview_clicked()
{
}

void SetParam::getSelectedRect(QRect, float)
{
}
