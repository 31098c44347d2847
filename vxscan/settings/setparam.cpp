/*
 * Runs the scan settings dialog: fills its choices from what a SANE device offers, keeps the
 * values in an INI file for each model and writes them to the device. opendevice comes first,
 * since it opens the file and fills the lists in which stored row numbers are looked up. The
 * widgets are the working copy; confirming writes them to the group of the chosen template, and
 * leaving any other way reloads mSettingGroup. A preview scan feeds the ruler and the preview box,
 * whose selection returns as millimetres in the area fields. The shared device handle may be null,
 * and option writes then do nothing.
 */
#include "setparam.h"

#include "addtemplate.h"
#include "fixedfolders.h"
#include "namecheck.h"
#include "previewbox.h"
#include "scanstate.h"
#include "showlog.h"
#include "ui_setparam.h"

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Device words and the texts the form shows for them, index-aligned.
static const char *const source_param[] = {"Auto", "Flatbed", "ADF", "ADF Back", "ADF Duplex"};
// The texts also serve as keys: setAllParam looks the shown text up here to find the device word,
// and on_sure_clicked compares against the flatbed entry. A text changed here must change there
// too.
static const char *const source_view[] = {"自动", "平板", "自动输稿器", "反面", "双面"};
static const char *const mode_param[] = {"Lineart", "Gray", "Color"};
static const char *const mode_view[] = {"黑白", "灰度", "彩色"};

// The rows of the paper-size box, the device's word for each and the
// preset area in millimetres (width, height).
static const char *const paper_size_list[ISO_MAXSCOPE] = {
    "自定义",
    "商务卡片 - 5.4 x 9.0 厘米",
    "中国商务卡 - 8.0 x 17.0 厘米",
    "ISO A4 - 21.0 x 29.7 厘米",
    "ISO A5 - 14.8 x 21.0 厘米",
    "ISO A6 - 10.5 x 14.8 厘米",
    "信函 - 21.5 x 28.0 厘米",
    "ISO B5 - 17.6 x 25.0 厘米",
    "ISO B6 - 12.5 x 17.6 厘米",
};
// The row number of the paper box indexes this table directly, so its order must follow the rows.
static const char *const paper_size[ISO_MAXSCOPE] = {"user_define", "business_card", "Check", "A4", "A5",
                                                     "A6",          "Letter",        "B5",    "B6"};
// The first pair belongs to the user-defined size and is no preset.
static const double paper_mm[ISO_MAXSCOPE][2] = {{0, 0},     {54, 90},   {80, 170},  {210, 297}, {148, 210},
                                                 {105, 148}, {215, 280}, {176, 250}, {125, 176}};

namespace {

// A whole A4 page at 200 dpi in colour is about 12 MB; anything far beyond
// that is not a preview.
constexpr qint64 kMaxPreviewBytes = 256LL * 1024 * 1024;

// One path component made from outside text: no separators, no way up.
QString safePathComponent(QString text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    // A NUL would end the path early once it reaches the system calls.
    text.replace(QChar(0), QLatin1Char('_'));
    // These two names have a meaning only as a whole component; "../x" has already become ".._x",
    // an ordinary file name.
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        text = QStringLiteral("_");
    return text;
}

// The settings file of a model. A file name holds at most 255 bytes, and
// the settings' lock and temporary files add their own endings: a long model
// name keeps its start and gets a digest of the whole name, so two models
// never share a file.
QString settingsFileName(const QString &model)
{
    const QString name = safePathComponent(model);
    // The subtracted four bytes are the ".ini" ending, which leaves 196 for the stem.
    constexpr int kMaxStem = 200 - 4;
    if (QFile::encodeName(name).size() <= kMaxStem)
        return name + QStringLiteral(".ini");
    // Hashes the raw model name, so long names that differ only in replaced characters still get
    // different files. The 40 digits and the hyphen leave 155 bytes for the readable start.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(model.toUtf8(), QCryptographicHash::Sha1).toHex());
    QString head = name;
    // Cuts by characters but measures encoded bytes, since one character may take several: at
    // three bytes each, 51 characters remain.
    while (!head.isEmpty() && QFile::encodeName(head).size() > kMaxStem - 1 - digest.size()) {
        head.chop(1);
        // Cutting the second half of a surrogate pair leaves a first half that cannot be encoded,
        // so it goes too.
        if (!head.isEmpty() && head.back().isHighSurrogate())
            head.chop(1);
    }
    return head + QLatin1Char('-') + digest + QStringLiteral(".ini");
}

// The number of options the device reports (option 0), or 0.
int optionCount(SANE_Handle handle)
{
    // In SANE, option 0 holds the number of options including itself, which is why the loops over
    // the options run from 1 to count - 1.
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(handle, 0);
    if (!d || d->type != SANE_TYPE_INT || d->size < SANE_Int(sizeof(SANE_Word)))
        return 0;
    // The backend fills as many bytes as the descriptor names, which may be more than one word.
    std::vector<char> buffer(size_t(d->size), 0);
    const int status = sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, buffer.data(), nullptr);
    if (status != SANE_STATUS_GOOD)
        return 0;
    SANE_Word count = 0;
    // Copying avoids reading a word through a char buffer that need not be aligned for it.
    std::memcpy(&count, buffer.data(), sizeof count);
    return count > 0 ? count : 0;
}

// The number at the start of a text ("300*300" is 300), 0 when there is
// none. Independent of the C locale, so "215.9" never reads as 215.
double leadingNumber(const char *text, bool fraction)
{
    // The integer form stops at the decimal point: "12.7" gives 12 with it and 12.7 with the
    // other. Both patterns are built once and reused.
    static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?\\d+"));
    static const QRegularExpression real(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = (fraction ? real : integer).match(QString::fromUtf8(text));
    if (!m.hasMatch())
        return 0;
    return m.captured(0).trimmed().toDouble();
}

// Characters a file-name prefix must not hold, in the order they are
// reported. Parentheses and blanks are fine in a file name.
const char kForbidden[] = "~`!@#$%^&*\\{}[]|:;\"'/?.><,";

// The buffer must hold 128 bytes, as checkNameText may write that many, and it stays unset when
// the name passes. An empty prefix is accepted.
bool fileNameFormatIsEnabled(QString nameFormat, char *Visibledchar, int maxlength)
{
    return checkNameText(nameFormat, kForbidden, Visibledchar, maxlength);
}

// Four groups of 0-255; the last stops at 254 (255 is the broadcast address).
bool isScannerAddress(const QString &text)
{
    // The pattern is anchored at both ends because the accepted text is later written into a
    // configuration file; trailing words or line breaks must not come along.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-4]|[01]?\\d\\d?)")));
    return pattern.match(text).hasMatch();
}

} // namespace

SetParam::SetParam(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SetParam)
{
    // Qt needs this call when resources are linked from a static library. rewriteNetworkConfig
    // copies its starting configuration from them.
    Q_INIT_RESOURCE(vxsettings);
    ui->setupUi(this);
    setFixedSize(width(), height());
    ui->tabWidget->setCurrentIndex(0);

    mAuto_rmgray = true;
    mCover_scan = true;

    m_file_path = FixedFolders::home() + QStringLiteral("/vx-scan-image/");
    ui->pwd_edit->setText(m_file_path);
    ui->pwd_edit->setToolTip(m_file_path);

    // These helpers are children of the dialog, so Qt deletes them with it; they are reused for
    // each request.
    m_fileDialog = new QFileDialog(this, QString(), QString(), QString());
    m_templateName = new AddTemplate(this);
    m_showLog = new showLog(this);

    ui->preview->hide();
    ui->fixed_sizesetting_preview->hide();

    // Zero means that no preview has been made yet, which lets the first click pass the time
    // check.
    m_curtime = 0;
    m_lasttime = 0;

    // The signal comes from the preview box's paint code, so the area fields follow the rectangle
    // while it is being dragged.
    connect(ui->widget_preview_box, &PreviewBox::selected, this, &SetParam::getSelectedRect);
    // The signal carries a row while the slot wants the text. When the box is cleared the row is
    // -1 and the text empty.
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

// Gives the single number, such as "300", where the box shows "300*300".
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

// Escape: as "取消", never a way round the checks of "确定".
void SetParam::reject()
{
    // QDialog::reject hides the dialog without running closeEvent, so the stored values have to be
    // loaded here as well.
    loadConfig(mSettingGroup);
    QDialog::reject();
}

// The checks run before anything is hidden or stored. Each failure leaves the dialog open with the
// edits intact, and most of them turn to the page with the field in question.
void SetParam::on_sure_clicked()
{
    char message[128];
    if (!fileNameFormatIsEnabled(ui->name_before->text(), message, 100)) {
        ui->tabWidget->setCurrentIndex(3);
        QMessageBox::information(nullptr, tr("提示"), QString::fromUtf8(message));
        return;
    }
    // The height field allows up to 356 mm for the feeder. A height of 300 therefore passes there
    // but has to be refused for the flatbed.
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
    // The address counts only when the network is chosen; with USB an empty or half-typed one does
    // not block the confirmation.
    if (ui->IP_set->isChecked() && !isScannerAddress(ui->printerAddressLineEdit->text())) {
        QMessageBox::information(this, tr("错误"), tr("请输入正确格式的IP"));
        return;
    }

    // Hidden, not closed: closing would reload the template and drop the
    // values just confirmed.
    hide();
    // Row 0 is the built-in template. Its values live in the group named after the model, not
    // under the text shown in the box.
    const int row = ui->usertemplate->currentIndex();
    wirteUserTemplateConfig(row == 0 ? mModel : ui->usertemplate->itemText(row));
}

// Goes through closeEvent, which puts the stored values back.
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
    // An entry outside the table is kept whole, cut to fit the buffer. For a numeric option
    // setDriverParam reads only the leading number, so "400*400" still sets 400.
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
    // Changes only the form and m_file_path; the settings file gets the folder when the dialog is
    // confirmed.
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

// The slider counts hundredths: 180 stands for 1.80. Slider and box set each other, and the
// exchange ends because setting an unchanged value emits no signal.
void SetParam::on_gamma_set_valueChanged(int value)
{
    ui->gamma_value->setValue(value / 100.0);
}

void SetParam::on_gamma_value_valueChanged(double value)
{
    // Rounds, because 1.15 * 100 comes out just below 115 in binary and plain conversion would
    // give 114.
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

// Device binding and option writing.

void SetParam::opendevice(QByteArray devname, QString model)
{
    // Binds the dialog to one device and model. The order matters: settings file, then device
    // options, then stored values.
    mDevicename = QString::fromUtf8(devname);
    mCurdevname = devname;
    mModel = model;
    mSettingGroup = model;
    setWindowTitle(model);

    // The model and the login name come from outside; neither may move the
    // file out of the configuration folder.
    const QString path = QStringLiteral("%1/%2/%3")
                             .arg(FixedFolders::configDir(), safePathComponent(FixedFolders::loginName()),
                                  settingsFileName(model));
    // Destroying the former QSettings writes its pending changes before the new file takes over.
    delete mSettingConfig;
    // Owned by the dialog so that pending writes are flushed when it goes.
    mSettingConfig = new QSettings(path, QSettings::IniFormat, this);

    // Must run before initSetting. A stored row is valid only within the filled lists, and a new
    // settings file takes its defaults from the form as this call leaves it.
    GetDeviceParamValue();

    // A network scanner is opened afresh for every job.
    if (mDevicename.contains(QLatin1String("tcp")) && device) {
        // The form keeps the lists already read. The null handle turns later option writes into
        // no-ops until reopendevice succeeds.
        sane_close(device);
        device = nullptr;
    }

    initSetting(model);
}

void SetParam::reopendevice(QByteArray devname, QString model)
{
    Q_UNUSED(model);
    device = nullptr;
    const int status = sane_open(devname.constData(), &device);
    if (status == SANE_STATUS_GOOD && device) {
        // A freshly opened device starts from its own option values, so the whole form is written
        // again.
        setAllParam();
        reopendev = true;
    } else {
        // After a failed open the handle is reset, since the other methods take a non-null handle
        // for an open device.
        device = nullptr;
        reopendev = false;
    }
}

// Finds the option by name, ignoring case, and converts the text to its type. A null device, an
// empty value or an option the device lacks is passed over in silence, so callers can send
// settings that only some models know.
void SetParam::setDriverParam(const char *param_name, const char *value)
{
    if (!device || !param_name || !value || !*value)
        return;
    const int count = optionCount(device);
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(device, i);
        if (!d || !d->name || qstricmp(d->name, param_name) != 0)
            continue;
        if (d->size <= 0)
            return;
        // The backend reads as many bytes as the descriptor names. For an option of several words
        // the ones after the first are sent as zero.
        std::vector<char> buffer(size_t(d->size), 0);
        switch (d->type) {
        case SANE_TYPE_BOOL:
        case SANE_TYPE_INT: {
            if (d->size < SANE_Int(sizeof(SANE_Word)))
                return;
            // Limited before the conversion, because turning a double outside the integer range
            // into an int is undefined.
            const SANE_Word word = SANE_Word(qBound<double>(INT_MIN, leadingNumber(value, false), INT_MAX));
            std::memcpy(buffer.data(), &word, sizeof word);
            break;
        }
        case SANE_TYPE_FIXED: {
            if (d->size < SANE_Int(sizeof(SANE_Word)))
                return;
            // SANE fixed-point numbers carry 16 fraction bits: 215.9 * 65536 is 14149222.4 and is
            // sent as 14149222.
            const double fixed = qBound<double>(INT_MIN, leadingNumber(value, true) * 65536.0, INT_MAX);
            const SANE_Word word = SANE_Word(fixed);
            std::memcpy(buffer.data(), &word, sizeof word);
            break;
        }
        case SANE_TYPE_STRING:
            // Cuts a long text to the option's size and always leaves the terminating zero.
            qstrncpy(buffer.data(), value, size_t(d->size));
            break;
        default:
            return;
        }
        // A value the device refuses leaves its own; the job runs with it.
        const int status = sane_control_option(device, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
        Q_UNUSED(status);
        return;
    }
}

// Rebuilds the form's choices and ranges from the device's options. An option of an unexpected
// type or constraint is skipped, and its widget stays as it was.
void SetParam::GetDeviceParamValue()
{
    if (!device)
        return;
    const int count = optionCount(device);
    if (count <= 0)
        return;

    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(device, i);
        if (!d || !d->name)
            continue;
        // The constraint is a union in SANE, so its kind has to be checked before one of its
        // pointers is read.
        const bool stringList =
            d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list;
        const bool fixedRange =
            d->type == SANE_TYPE_FIXED && d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range;

        if (qstricmp(d->name, "mode") == 0 && stringList) {
            ui->mode->clear();
            for (const SANE_String_Const *w = d->constraint.string_list; *w; ++w) {
                // Modes outside the table are left out. Rows follow the device's order, so a row
                // number alone does not tell the mode.
                for (int m = 0; m < 3; ++m) {
                    if (std::strcmp(*w, mode_param[m]) == 0)
                        ui->mode->addItem(QString::fromUtf8(mode_view[m]));
                }
            }
            const int color = ui->mode->findText(QString::fromUtf8(mode_view[2]));
            if (color >= 0)
                ui->mode->setCurrentIndex(color);
        } else if (qstricmp(d->name, "resolution") == 0 && d->constraint_type == SANE_CONSTRAINT_WORD_LIST &&
                   d->constraint.word_list && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) &&
                   d->size >= SANE_Int(sizeof(SANE_Word))) {
            // Resolutions come as integers or as fixed-point words; 19660800 in the latter form is
            // 300.
            const bool fixed = d->type == SANE_TYPE_FIXED;
            auto wordText = [fixed](SANE_Word w) {
                return fixed ? QString::number(SANE_UNFIX(w), 'g', 6) : QString::number(w);
            };
            std::vector<char> buffer(size_t(d->size), 0);
            const int status = sane_control_option(device, i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr);
            SANE_Word current = 0;
            std::memcpy(&current, buffer.data(), sizeof current);

            ui->resolution_gengel_slide->clear();
            // The first word of a SANE word list is the number of values that follow, hence the
            // loop from 1 to n inclusive.
            const SANE_Word n = d->constraint.word_list[0];
            for (SANE_Word k = 1; k <= n; ++k) {
                const QString word = wordText(d->constraint.word_list[k]);
                const QString entry = word + QLatin1Char('*') + word;
                qDebug() << "resolution: " << entry;
                ui->resolution_gengel_slide->addItem(entry);
            }
            // Added whether or not the device offers it, since setAllParam asks the device for 600
            // in its place.
            ui->resolution_gengel_slide->addItem(QStringLiteral("1200*1200"));
            if (status == SANE_STATUS_GOOD)
                qstrncpy(mResolution, wordText(current).toLatin1().constData(), sizeof mResolution);
        } else if (qstricmp(d->name, "source") == 0 && stringList) {
            ui->source->clear();
            // Remembers where the preferred sources land; -1 means absent. The choice goes to
            // Auto, then ADF, then Flatbed, and otherwise the box keeps its own selection.
            int autoRow = -1, adfRow = -1, flatbedRow = -1;
            for (const SANE_String_Const *w = d->constraint.string_list; *w; ++w) {
                const int row = ui->source->count();
                QString text;
                for (int s = 0; s < 5; ++s) {
                    if (std::strcmp(*w, source_param[s]) == 0)
                        text = QString::fromUtf8(source_view[s]);
                }
                if (std::strcmp(*w, "Auto") == 0 && autoRow < 0)
                    autoRow = row;
                if (std::strcmp(*w, "ADF") == 0 && adfRow < 0)
                    adfRow = row;
                if (std::strcmp(*w, "Flatbed") == 0 && flatbedRow < 0)
                    flatbedRow = row;
                // An unknown source still gets a row, with an empty text, so rows match the
                // device's list. setAllParam sends nothing for an empty text.
                ui->source->addItem(text);
            }
            const int row = autoRow >= 0 ? autoRow : adfRow >= 0 ? adfRow : flatbedRow;
            if (row >= 0)
                ui->source->setCurrentIndex(row);
        } else if ((qstricmp(d->name, "tl-x") == 0 || qstricmp(d->name, "tl-y") == 0) && fixedRange) {
            const bool x = qstricmp(d->name, "tl-x") == 0;
            const double min = SANE_UNFIX(d->constraint.range->min);
            const double max = SANE_UNFIX(d->constraint.range->max);
            QDoubleSpinBox *box = x ? ui->tl_x : ui->tl_y;
            box->setRange(min, max);
            box->setSingleStep(0.1);
            box->setValue(min);
            (x ? ui->offset_x : ui->offset_y)->setRange(min, max);
        } else if ((qstricmp(d->name, "br-x") == 0 || qstricmp(d->name, "br-y") == 0) && fixedRange) {
            const bool x = qstricmp(d->name, "br-x") == 0;
            const double min = SANE_UNFIX(d->constraint.range->min);
            const double max = SANE_UNFIX(d->constraint.range->max);
            // The form offers the largest paper the program knows, whatever
            // the device reports; the preview shows the device's own area.
            const double formMax = x ? 216.0 : 356.0;
            QDoubleSpinBox *box = x ? ui->br_x : ui->br_y;
            box->setRange(min, formMax);
            box->setSingleStep(0.1);
            box->setValue(formMax);
            (x ? ui->preview_widget : ui->preview_height)->setRange(min, max);
        }
    }

    // Comes after the loop, when the lists and ranges are in place. Choosing a row runs the box's
    // slot, so mResolution takes the number of the second entry; initSetting then loads the stored
    // choices over both.
    ui->resolution_gengel_slide->setCurrentIndex(1);
    ui->paper_size->setCurrentIndex(ISO_A4);
}

// Sends the form's values to the device. Options the device lacks are skipped one by one, so a
// missing option does not hold up the rest.
void SetParam::setAllParam()
{
    const QString source = ui->source->currentText();
    adf = source == QString::fromUtf8(source_view[2]) ? 1 : 0;
    if (!source.isEmpty()) {
        // Translates the shown text back into the device's word; the two tables share their index.
        for (int i = 0; i < 5; ++i) {
            if (source.compare(QString::fromUtf8(source_view[i]), Qt::CaseInsensitive) == 0) {
                setDriverParam("source", source_param[i]);
                break;
            }
        }
    }

    // By the entry's text: devices list their modes in their own order.
    const QString mode = ui->mode->currentText();
    for (int i = 0; i < 3; ++i) {
        if (!mode.isEmpty() && mode == QString::fromUtf8(mode_view[i])) {
            setDriverParam("mode", mode_param[i]);
            break;
        }
    }

    // The temporary byte array lives until the call returns, so the pointer stays valid. The
    // number is always written with a decimal point, which leadingNumber expects.
    setDriverParam("brightness", QByteArray::number(ui->brightness->value()).constData());
    setDriverParam("contrast", QByteArray::number(ui->contrast->value()).constData());
    setDriverParam("color-register", "0");

    const int paper = ui->paper_size->currentIndex();
    // A box without a selection reports -1, which must not index the table.
    if (paper >= 0 && paper < ISO_MAXSCOPE)
        setDriverParam("paper-size", paper_size[paper]);
    // Only the user-defined size sends its corners; for a preset the device gets the paper word
    // alone.
    if (paper == ISO_USR_DEF) {
        setDriverParam("tl-x", QByteArray::number(ui->tl_x->value(), 'g', 6).constData());
        setDriverParam("tl-y", QByteArray::number(ui->tl_y->value(), 'g', 6).constData());
        // Width and height are written as the bottom-right corner.
        setDriverParam("br-x", QByteArray::number(ui->br_x->value(), 'g', 6).constData());
        setDriverParam("br-y", QByteArray::number(ui->br_y->value(), 'g', 6).constData());
    }

    // 1200 dpi is scanned at 600; the page writer enlarges the page.
    if (std::strcmp(mResolution, "1200") == 0)
        setDriverParam("resolution", "600");
    else
        setDriverParam("resolution", mResolution);
}

void SetParam::on_paper_size_currentIndexChanged(int index)
{
    ui->fixed_sizesetting->setEnabled(index == ISO_USR_DEF);
    const QString text = ui->paper_size->currentText();
    // Compares texts and starts after the user-defined entry, so choosing that one keeps the
    // numbers already in the fields. A5 sets the origin to 0 and the size to 148 by 210.
    for (int row = BUSINESS_CARD; row < ISO_MAXSCOPE; ++row) {
        if (text == QString::fromUtf8(paper_size_list[row])) {
            ui->tl_x->setValue(0);
            ui->tl_y->setValue(0);
            ui->br_x->setValue(paper_mm[row][0]);
            ui->br_y->setValue(paper_mm[row][1]);
            return;
        }
    }
}

void SetParam::getDelayScanSetting(bool &b, int &delay_time)
{
    b = ui->time_delay_b->isChecked();
    delay_time = ui->time_delay_value->value();
}

void SetParam::getNameFormat(QString &nameb, QString &dateformat, bool &date, bool &time, int &serialnum, bool &cover)
{
    nameb = ui->name_before->text();
    dateformat = ui->dateformat->currentText();
    date = ui->image_date->isChecked();
    time = ui->image_time->isChecked();
    // Zero tells the caller that no serial number is wanted; otherwise it is the number shown in
    // the length box.
    serialnum = ui->image_number->isChecked() ? ui->image_num_length->currentText().toInt() : 0;
    cover = ui->image_cover->isChecked();
}

void SetParam::getImageConfig(bool &colordetection, float &gamma, bool &connect_mode, bool &b_rmgray,
                              int &filetype_index, QString &filepath, QString &IP, int &imagequality, int &resolution,
                              int &rotate, bool &imprevention, int &background_processing,
                              int &background_processing_sensitivity, int &background_processing_setting)
{
    colordetection = ui->mode->currentIndex() == 3;
    gamma = float(ui->gamma_value->value());
    connect_mode = ui->IP_set->isChecked();
    b_rmgray = true;
    filetype_index = ui->filetype->currentIndex();
    filepath = ui->pwd_edit->text();
    IP = ui->printerAddressLineEdit->text();
    imagequality = ui->image_quality_set->value();
    // The same number the device was given, so that the page files carry
    // the resolution they were scanned at.
    resolution = int(leadingNumber(ui->resolution_gengel_slide->currentText().toUtf8().constData(), false));
    rotate = ui->rotate->currentIndex();
    imprevention = ui->imprevention->isChecked();
    background_processing = ui->background_processing->currentIndex();
    background_processing_sensitivity = ui->background_processing_sensitivity->value();
    background_processing_setting = ui->background_processing_setting->currentIndex();
}

// Settings file and user templates.

void SetParam::writeSettingKeys(bool withConnection)
{
    // The caller must have opened the target group, as the keys are relative to it. Choices are
    // stored as row numbers, which keep their meaning only while the lists keep their order.
    QSettings *s = mSettingConfig;
    auto number = [](int n) { return QString::number(n); };
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    // Writes a decimal point whatever the locale, as 215.9, so loadConfig can read the number back
    // on another system.
    auto mm = [](double v) { return QString::number(v, 'g', 6); };

    s->setValue(QStringLiteral("mode"), number(ui->mode->currentIndex()));
    // Without the connection the stored mode stays untouched, and so does the address further
    // down; connectionStep compares against both next time.
    if (withConnection)
        s->setValue(QStringLiteral("connect_mode"), flag(ui->IP_set->isChecked()));
    s->setValue(QStringLiteral("source"), number(ui->source->currentIndex()));
    s->setValue(QStringLiteral("resolution"), number(ui->resolution_gengel_slide->currentIndex()));
    s->setValue(QStringLiteral("name_before"), ui->name_before->text());
    s->setValue(QStringLiteral("image_date"), flag(ui->image_date->isChecked()));
    s->setValue(QStringLiteral("dateformat"), number(ui->dateformat->currentIndex()));
    s->setValue(QStringLiteral("image_time"), flag(ui->image_time->isChecked()));
    s->setValue(QStringLiteral("image_number"), flag(ui->image_number->isChecked()));
    s->setValue(QStringLiteral("image_number_2"), flag(ui->image_number_2->isChecked()));
    s->setValue(QStringLiteral("image_num_length"), number(ui->image_num_length->currentIndex()));
    s->setValue(QStringLiteral("image_cover"), flag(ui->image_cover->isChecked()));
    s->setValue(QStringLiteral("imagepath"), ui->pwd_edit->text());
    if (withConnection)
        s->setValue(QStringLiteral("IP"), ui->printerAddressLineEdit->text());
    s->setValue(QStringLiteral("filetype"), number(ui->filetype->currentIndex()));
    s->setValue(QStringLiteral("imagequality"), number(ui->image_quality_set->value()));
    s->setValue(QStringLiteral("paper_size"), number(ui->paper_size->currentIndex()));
    s->setValue(QStringLiteral("tl_x"), mm(ui->tl_x->value()));
    s->setValue(QStringLiteral("tl_y"), mm(ui->tl_y->value()));
    s->setValue(QStringLiteral("br_x"), mm(ui->br_x->value()));
    s->setValue(QStringLiteral("br_y"), mm(ui->br_y->value()));
    s->setValue(QStringLiteral("brightness"), number(ui->brightness->value()));
    s->setValue(QStringLiteral("contrast"), number(ui->contrast->value()));
    // Stores the slider's hundredths, not the displayed decimal; loadConfig sets the slider and
    // the decimal follows.
    s->setValue(QStringLiteral("gamma"), number(ui->gamma_set->value()));
    s->setValue(QStringLiteral("rotate"), number(ui->rotate->currentIndex()));
    s->setValue(QStringLiteral("imprevention"), flag(ui->imprevention->isChecked()));
    s->setValue(QStringLiteral("background_processing"), number(ui->background_processing->currentIndex()));
    s->setValue(QStringLiteral("background_processing_sensitivity"),
                number(ui->background_processing_sensitivity->value()));
    s->setValue(QStringLiteral("background_processing_setting"),
                number(ui->background_processing_setting->currentIndex()));
}

void SetParam::initSetting(QString model)
{
    if (!mSettingConfig)
        return;
    // Runs first so that a new file already has its groups and template list when they are read
    // below.
    wirteDefaultConfig(model);

    mSettingConfig->beginGroup(QStringLiteral("UserTemplates"));
    const QString index = mSettingConfig->value(QStringLiteral("usertemplate_index")).toString();
    if (!index.isEmpty()) {
        const QStringList names = mSettingConfig->value(QStringLiteral("usertemplate")).toString().split(QLatin1Char(';'));
        // Entry 0 is the built-in template and is not added here.
        for (int i = 1; i < names.size(); ++i)
            ui->usertemplate->addItem(names.at(i));
    }
    // QSettings groups nest. This one is closed before loadConfig opens its own, which would
    // otherwise be looked up inside UserTemplates.
    mSettingConfig->endGroup();

    selectStoredTemplate(index, model);
}

// Writes the form's present values as defaults, so it must run before stored values are loaded
// into the form.
void SetParam::wirteDefaultConfig(QString model)
{
    mDefaultSettingGroup = model + QStringLiteral("default");

    mSettingConfig->beginGroup(mDefaultSettingGroup);
    bool ok = false;
    const int version = mSettingConfig->value(QStringLiteral("config_version")).toString().toInt(&ok);
    // A file with this version is left alone. With another or no version the default group and the
    // model's own group are both written anew, while user templates stay.
    if (ok && version == 102) {
        mSettingConfig->endGroup();
        return;
    }
    mSettingConfig->setValue(QStringLiteral("config_version"), QStringLiteral("102"));
    writeSettingKeys(true);
    mSettingConfig->endGroup();

    mSettingConfig->beginGroup(model);
    writeSettingKeys(true);
    mSettingConfig->endGroup();

    mSettingConfig->beginGroup(QStringLiteral("UserTemplates"));
    // An existing list is kept, so a change of version does not lose the user's templates.
    if (mSettingConfig->value(QStringLiteral("usertemplate")).toString().isEmpty()) {
        mSettingConfig->setValue(QStringLiteral("usertemplate"), QStringLiteral("默认模板"));
        mSettingConfig->setValue(QStringLiteral("usertemplate_index"), QStringLiteral("0"));
    }
    mSettingConfig->endGroup();
}

// Puts one group's values into the widgets. The guarded helpers leave a widget alone when its key
// is missing; the unguarded reads near the end take a missing key as 0, the first row or
// unchecked.
void SetParam::loadConfig(QString model)
{
    if (!mSettingConfig)
        return;
    QSettings *s = mSettingConfig;
    s->beginGroup(model);
    auto text = [s](const char *key) { return s->value(QLatin1String(key)).toString(); };
    // A row the box does not have (a file edited by hand, another device)
    // selects the first one: no job ever sees row -1.
    auto storedRow = [&](const char *key, QComboBox *box) {
        bool ok = false;
        const int row = text(key).toInt(&ok);
        box->setCurrentIndex(ok && row >= 0 && row < box->count() ? row : 0);
    };
    auto guardedRow = [&](const char *key, QComboBox *box) {
        if (!text(key).isEmpty())
            storedRow(key, box);
    };
    auto guardedCheck = [&](const char *key, QAbstractButton *button) {
        const QString v = text(key);
        if (!v.isEmpty())
            button->setChecked(v.toInt() == 1);
    };
    auto guardedValue = [&](const char *key, QAbstractSlider *slider) {
        const QString v = text(key);
        if (!v.isEmpty())
            slider->setValue(v.toInt());
    };
    auto guardedMm = [&](const char *key, QDoubleSpinBox *box) {
        const QString v = text(key);
        if (v.isEmpty())
            return;
        // "nan" and "inf" read as numbers; like any other damaged value
        // they load as 0, not as the box's limit.
        const double mm = v.toDouble();
        box->setValue(std::isfinite(mm) ? mm : 0);
    };

    guardedRow("mode", ui->mode);
    const QString connect = text("connect_mode");
    if (!connect.isEmpty()) {
        // Values other than 0 and 1 leave both buttons as they are.
        const int c = connect.toInt();
        if (c == 1)
            ui->IP_set->setChecked(true);
        else if (c == 0)
            ui->USB_set->setChecked(true);
    }
    guardedRow("source", ui->source);
    guardedRow("resolution", ui->resolution_gengel_slide);
    const QString prefix = text("name_before");
    if (!prefix.isEmpty())
        ui->name_before->setText(prefix);
    guardedCheck("image_date", ui->image_date);
    guardedRow("dateformat", ui->dateformat);
    guardedCheck("image_time", ui->image_time);
    guardedCheck("image_number", ui->image_number);
    guardedCheck("image_number_2", ui->image_number_2);
    guardedRow("image_num_length", ui->image_num_length);
    guardedCheck("image_cover", ui->image_cover);

    const QString stored = text("imagepath");
    if (!stored.isEmpty()) {
        // "HOME..." stands for the user's home folder, up to a second "HOME".
        QString folder = stored;
        // For example, "HOME/scans" becomes the home folder followed by "/scans", and
        // "HOME/aHOME/b" ends after "/a".
        if (stored.startsWith(QLatin1String("HOME"))) {
            const QString rest = stored.mid(4);
            const int next = rest.indexOf(QLatin1String("HOME"));
            folder = FixedFolders::home() + (next < 0 ? rest : rest.left(next));
        }
        m_IP = text("IP");
        ui->printerAddressLineEdit->setText(m_IP);
        ui->pwd_edit->setText(folder);
        ui->pwd_edit->setToolTip(folder);
        m_file_path = folder;
    }

    guardedRow("filetype", ui->filetype);
    guardedValue("imagequality", ui->image_quality_set);
    // The paper row must come before the four measures. Its slot fills the fields with the
    // preset's size, and the stored numbers then replace that.
    guardedRow("paper_size", ui->paper_size);
    guardedMm("tl_x", ui->tl_x);
    guardedMm("tl_y", ui->tl_y);
    guardedMm("br_x", ui->br_x);
    guardedMm("br_y", ui->br_y);
    guardedValue("brightness", ui->brightness);
    guardedValue("contrast", ui->contrast);
    guardedValue("gamma", ui->gamma_set);

    storedRow("rotate", ui->rotate);
    ui->imprevention->setChecked(text("imprevention").toInt() == 1);
    storedRow("background_processing", ui->background_processing);
    ui->background_processing_sensitivity->setValue(text("background_processing_sensitivity").toInt());
    storedRow("background_processing_setting", ui->background_processing_setting);
    s->endGroup();
}

void SetParam::wirteUserTemplateConfig(QString model)
{
    if (!mSettingConfig)
        return;
    // Opened before connectionStep, which reads the stored address and mode relative to this
    // group. It has to compare them before writeSettingKeys replaces them.
    mSettingConfig->beginGroup(model);
    // A connection change that did not reach the system keeps the stored
    // mode and address, so the next OK tries again.
    const bool connected = connectionStep();
    writeSettingKeys(connected);
    mSettingConfig->endGroup();
}

void SetParam::loadwriteUserTemplatesList(QString model)
{
    if (!mSettingConfig)
        return;
    mSettingConfig->beginGroup(QStringLiteral("UserTemplates"));
    const QString index = mSettingConfig->value(QStringLiteral("usertemplate_index")).toString();
    QStringList names;
    if (!index.isEmpty())
        names = mSettingConfig->value(QStringLiteral("usertemplate")).toString().split(QLatin1Char(';'));
    mSettingConfig->endGroup();
    // The index was read before this point on purpose: refilling the box runs its slot, which
    // loads the built-in template and stores row 0 as the chosen one.
    if (!index.isEmpty()) {
        ui->usertemplate->clear();
        ui->usertemplate->addItems(names);
    }

    selectStoredTemplate(index, model);
}

// An index that names no user template (a file edited by hand) means the
// built-in one.
void SetParam::selectStoredTemplate(const QString &index, const QString &model)
{
    // Text that is no number reads as 0. With three rows in the box a stored 7 also ends at the
    // built-in template.
    const int k = index.toInt();
    if (k > 0 && k < ui->usertemplate->count()) {
        ui->usertemplate->setCurrentIndex(k);
        mSettingGroup = ui->usertemplate->currentText();
        // Loaded explicitly, because the box emits no signal when the row was already selected.
        loadConfig(mSettingGroup);
    } else {
        ui->usertemplate->setCurrentIndex(0);
        mSettingGroup = model;
        loadConfig(model);
    }
}

bool SetParam::isReservedTemplateName(const QString &name) const
{
    // These share the file with the templates; a template of that name
    // would overwrite or, when removed, delete them.
    return name == mModel || name == mDefaultSettingGroup || name == QLatin1String("UserTemplates");
}

void SetParam::removeTemplateGroup(const QString &name)
{
    // An empty name would clear the whole file.
    if (name.isEmpty() || isReservedTemplateName(name))
        return;
    mSettingConfig->remove(name);
}

// Replaces the whole list. Entry 0 must be the built-in template, and names cannot break the list
// because AddTemplate refuses ";".
void SetParam::writeTemplateList(const QString &list, int index)
{
    mSettingConfig->beginGroup(QStringLiteral("UserTemplates"));
    mSettingConfig->setValue(QStringLiteral("usertemplate"), list);
    mSettingConfig->setValue(QStringLiteral("usertemplate_index"), QString::number(index));
    mSettingConfig->endGroup();
}

// Keeps the row order, so a list joined from it has the same indexes as the box.
static QStringList rowTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Shows why a template name cannot be used; false when it can.
static bool refuseTemplateName(const QComboBox *rows, const QString &name, bool reserved)
{
    // The built-in entry takes part in the comparison as well. The message counts from 1, so a
    // clash with row 0 is reported as template 1.
    const int clash = rowTexts(rows).indexOf(name);
    if (clash >= 0) {
        QMessageBox::information(nullptr, QObject::tr("提示"),
                                 QObject::tr("和第%1个模板重名，请重新设置").arg(clash + 1));
        return true;
    }
    if (reserved) {
        QMessageBox::information(nullptr, QObject::tr("提示"), QObject::tr("该名称已被系统使用，请重新设置"));
        return true;
    }
    return false;
}

void SetParam::on_template_add_clicked()
{
    if (!mSettingConfig)
        return;
    // Cleared first, because an empty name after exec is the only sign of a cancelled dialog.
    m_templateName->clearLineEdit();
    m_templateName->exec();
    const QString name = m_templateName->getTemplateName();
    if (name.isEmpty())
        return;
    if (refuseTemplateName(ui->usertemplate, name, isReservedTemplateName(name)))
        return;

    ui->usertemplate->addItem(name);
    // The new template gets the form's present values, including edits not yet confirmed. The call
    // closes its own group, so the list below is written at the right level.
    wirteUserTemplateConfig(name);

    mSettingConfig->beginGroup(QStringLiteral("UserTemplates"));
    const QString list = mSettingConfig->value(QStringLiteral("usertemplate")).toString();
    mSettingConfig->setValue(QStringLiteral("usertemplate"), list + QLatin1Char(';') + name);
    mSettingConfig->endGroup();

    if (ui->usertemplate->count() > 1) {
        ui->template_remove->setEnabled(true);
        ui->template_rename->setEnabled(true);
    }
}

void SetParam::on_template_remove_clicked()
{
    // Row 0 cannot be removed, and -1 means that nothing is selected.
    const int k = ui->usertemplate->currentIndex();
    if (!mSettingConfig || k <= 0)
        return;
    removeTemplateGroup(ui->usertemplate->itemText(k));
    // Switching first makes the slot load the built-in values and reset mSettingGroup. Removing
    // the selected row would make the box pick a neighbour instead.
    ui->usertemplate->setCurrentIndex(0);
    ui->usertemplate->removeItem(k);
    writeTemplateList(rowTexts(ui->usertemplate).join(QLatin1Char(';')), 0);
}

void SetParam::on_template_rename_clicked()
{
    const int k = ui->usertemplate->currentIndex();
    if (!mSettingConfig || k <= 0)
        return;
    const QString oldName = ui->usertemplate->itemText(k);
    m_templateName->setLineEdit(oldName);
    m_templateName->exec();
    const QString name = m_templateName->getTemplateName();
    if (name.isEmpty())
        return;
    // The box still holds the old name, so confirming it unchanged counts as a clash and leaves
    // everything as it was.
    if (refuseTemplateName(ui->usertemplate, name, isReservedTemplateName(name)))
        return;

    ui->usertemplate->setItemText(k, name);
    // The new group is written before the old one is removed. It receives the form's present
    // values rather than a copy of the stored ones.
    wirteUserTemplateConfig(name);
    removeTemplateGroup(oldName);
    writeTemplateList(rowTexts(ui->usertemplate).join(QLatin1Char(';')), k);
    // Changing a row's text does not run the selection slot, so the group name is updated by hand.
    // Closing the dialog would otherwise reload the group just removed.
    mSettingGroup = name;
}

void SetParam::on_template_reset_clicked()
{
    if (!mSettingConfig || ui->usertemplate->count() <= 1)
        return;
    ui->usertemplate->setCurrentIndex(0);
    // Goes backwards, so that removing a row does not shift those still to be visited.
    for (int row = ui->usertemplate->count() - 1; row >= 1; --row) {
        removeTemplateGroup(ui->usertemplate->itemText(row));
        ui->usertemplate->removeItem(row);
    }
    writeTemplateList(QStringLiteral("Default setting"), ui->usertemplate->currentIndex());
}

void SetParam::on_usertemplate_currentIndexChanged(QString text)
{
    // The box reports -1 while it is being cleared, and the slot may run before a settings file is
    // open.
    const int row = ui->usertemplate->currentIndex();
    if (row < 0 || !mSettingConfig)
        return;
    mSettingGroup = row != 0 ? text : mModel;
    loadConfig(mSettingGroup);
    mSettingConfig->beginGroup(QStringLiteral("UserTemplates"));
    // The choice of template is stored at once and survives even if the dialog is then cancelled.
    mSettingConfig->setValue(QStringLiteral("usertemplate_index"), QString::number(row));
    mSettingConfig->endGroup();
}

void SetParam::on_default_setting_clicked()
{
    // Fills only the form. mSettingGroup keeps its value, so cancelling returns to the chosen
    // template and confirming stores the defaults in it.
    loadConfig(mDefaultSettingGroup);
}

// Network connection: the backend's configuration names the scanner between
// its first "tcp" and its first "9102".

bool SetParam::connectionStep()
{
    // Relative keys: the caller must hold the group of the template open.
    const QString storedIp = mSettingConfig->value(QStringLiteral("IP")).toString();
    const int storedMode = mSettingConfig->value(QStringLiteral("connect_mode")).toString().toInt();
    const QString address = ui->printerAddressLineEdit->text();

    QByteArray span;
    // Only two changes need the system file: leaving the network for USB, and choosing a valid
    // address that differs from the stored one. Everything else reports success without touching
    // it.
    if (storedMode == 1 && ui->USB_set->isChecked())
        span = "tcp MFP-70xx ";
    else if (storedIp != address && ui->IP_set->isChecked() && isScannerAddress(address))
        span = "tcp " + address.toLatin1() + ' ';
    else
        return true;

    if (!rewriteNetworkConfig(span)) {
        QMessageBox::critical(nullptr, tr("提示"), tr("网络连接设置失败，请重试"));
        return false;
    }
    // With the field emptied, an empty address gets stored, so entering the former one again later
    // counts as a change.
    if (ui->USB_set->isChecked())
        ui->printerAddressLineEdit->clear();
    QMessageBox::information(nullptr, tr("注意"), tr("请重启扫描软件"));
    return true;
}

bool SetParam::rewriteNetworkConfig(const QByteArray &span)
{
    const QString conf = FixedFolders::configDir() + QStringLiteral("/rk_mfp.conf");
    if (!QFile::exists(conf)) {
        // First use: start from the template shipped with the program.
        QDir().mkpath(FixedFolders::configDir());
        if (!QFile::copy(QStringLiteral(":/vxsettings/rk_mfp.conf"), conf))
            return false;
        // A file copied out of a Qt resource comes out read-only, and the rewrite below needs
        // write access for the owner.
        QFile::setPermissions(conf, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }

    QFile file(conf);
    if (!QFileInfo(conf).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = file.readAll();
    file.close();

    // Replaces the text from "tcp" up to the port, which itself stays; the new span ends in a
    // blank to keep the two apart. If either word is missing or the order is reversed, the file
    // goes to the system unchanged.
    const int tcp = text.indexOf("tcp");
    const int port = text.indexOf("9102");
    if (tcp >= 0 && port > tcp) {
        text.replace(tcp, port - tcp, span);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            return false;
        // Closing flushes the new text to disk before the copy command reads it.
        file.close();
    }

    // An argument vector: no shell sees the path.
    QProcess copy;
    copy.start(QStringLiteral("pkexec"),
               {QStringLiteral("cp"), QStringLiteral("-rf"), conf, QStringLiteral("/etc/sane.d")});
    // Waits without a time limit, since pkexec may stop to ask for a password. The dialog does not
    // respond meanwhile.
    if (!copy.waitForStarted(-1))
        return false;
    copy.waitForFinished(-1);
    // A refused authorisation ends pkexec with a nonzero code and so counts as a failure here.
    return copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0;
}

// Preview scan.

void SetParam::on_preview_clicked()
{
    auto refuse = [this](const QString &text) {
        QMessageBox::critical(this, tr("提示"), text);
        ui->tabWidget->setCurrentIndex(1);
    };
    // The selection made in the preview is written to the area fields, which are open to editing
    // only for the user-defined size.
    if (ui->paper_size->currentIndex() != ISO_USR_DEF) {
        refuse(tr("请先设置扫描范围为“自定义”"));
        return;
    }
    if (ui->br_x->value() > 210 || ui->br_y->value() > 297) {
        refuse(tr("预览扫描范围最大值为210*297（mm），请重新设置"));
        return;
    }
    if (ui->br_y->value() == 0 || ui->br_x->value() == 0) {
        refuse(tr("纸张宽/纸张高不能为0（mm），请重新设置"));
        return;
    }

    // Whole seconds are compared: a preview that ended in second 100 blocks a click in that same
    // second, and one in 101 passes.
    m_curtime = QDateTime::currentSecsSinceEpoch();
    if (m_lasttime != 0 && m_curtime - m_lasttime <= 0) {
        QMessageBox::critical(this, tr("提示"), tr("请勿频繁点击"));
        return;
    }

    if (device) {
        auto mm = [](double v) { return QByteArray::number(v, 'g', 6); };
        // Colour is required because readPreviewFrame accepts only RGB frames. These values go to
        // the device alone; the form and the settings file keep the user's own.
        setDriverParam("mode", "Color");
        setDriverParam("paper-size", "user_define");
        setDriverParam("tl-x", mm(ui->tl_x->minimum()).constData());
        setDriverParam("br-x", mm(ui->br_x->maximum()).constData());
        setDriverParam("tl-y", mm(ui->tl_y->minimum()).constData());
        setDriverParam("br-y", mm(ui->br_y->maximum()).constData());
        // readPreviewFrame converts lines to millimetres with the same 200, so the two must change
        // together.
        setDriverParam("resolution", "200");

        const int status = sane_start(device);
        if (status == SANE_STATUS_GOOD)
            readPreviewFrame();
        else
            reportPreviewStart(status);
    }

    // Taken after the scan, so the pause counts from its end and not from the click.
    m_lasttime = QDateTime::currentSecsSinceEpoch();
}

void SetParam::reportPreviewStart(int status)
{
    struct Row {
        int status;
        const char *text;
        bool cancel;
    };
    // The last column says whether the scan also has to be cancelled after the message. A status
    // that is not listed is passed over without a message.
    static const Row rows[] = {
        {SANE_STATUS_UNSUPPORTED, "操作不支持", false},
        {SANE_STATUS_CANCELLED, "操作被取消", false},
        {SANE_STATUS_DEVICE_BUSY, "设备忙,稍后再试", true},
        {SANE_STATUS_INVAL, "数据是无效的", false},
        {SANE_STATUS_EOF, "没有可用数据", true},
        {SANE_STATUS_JAMMED, "自动进稿器卡纸", true},
        {SANE_STATUS_NO_DOCS, "自动进稿器无纸", true},
        {SANE_STATUS_COVER_OPEN, "扫描仪盖打开", true},
        {SANE_STATUS_IO_ERROR, "设备已拔出，请重新插入", false},
        {SANE_STATUS_NO_MEM, "内存出错", true},
        {SANE_STATUS_ACCESS_DENIED, "访问资源一直不存在", true},
    };
    for (const Row &row : rows) {
        if (row.status != status)
            continue;
        QMessageBox::critical(this, tr("提示"), tr(row.text));
        if (row.cancel)
            sane_cancel(device);
        return;
    }
}

void SetParam::readPreviewFrame()
{
    // Zeroed, so a failed query leaves values that the test below refuses.
    SANE_Parameters params{};
    const int paramStatus = sane_get_parameters(device, &params);

    // Only a frame the preview can show: 8-bit RGB of known, bounded size.
    const qint64 pixels = params.pixels_per_line;
    const qint64 lines = params.lines;
    const qint64 bpl = params.bytes_per_line;
    // Multiplied in 64 bits, as two large 32-bit values could overflow. SANE reports -1 lines when
    // the length is unknown, and such a frame is refused below.
    const qint64 size = lines * bpl;
    const bool showable = paramStatus == SANE_STATUS_GOOD && params.format == SANE_FRAME_RGB && params.depth == 8 &&
                          pixels > 0 && lines > 0 && bpl >= 3 * pixels && size <= kMaxPreviewBytes;
    if (!showable) {
        sane_cancel(device);
        return;
    }

    std::vector<unsigned char> buffer(size_t(size), 0);
    qint64 filled = 0;
    int status = SANE_STATUS_GOOD;
    // sane_read may return less than asked for, so the loop goes on until the frame is full, the
    // data ends or an error comes.
    while (filled < size) {
        SANE_Int got = 0;
        const SANE_Int want = SANE_Int(qMin<qint64>(size - filled, INT_MAX));
        status = sane_read(device, buffer.data() + filled, want, &got);
        // An empty read with a good status also ends the loop, which could otherwise run forever.
        if (status != SANE_STATUS_GOOD || got <= 0)
            break;
        filled += qMin<qint64>(got, size - filled);
    }

    // End of data is the normal finish. If it comes early the unread rows stay zero and show
    // black; after an error the old preview remains.
    if (status == SANE_STATUS_GOOD || status == SANE_STATUS_EOF) {
        // The row length is passed on because a device may pad its rows beyond three bytes per
        // pixel.
        QImage image(buffer.data(), int(pixels), int(lines), int(bpl), QImage::Format_RGB888);
        // Converts lines at 200 dpi to millimetres: 2339 lines give about 297.
        ui->widget_2->setMaxHeight(float(lines * 25.4 / 200));
        ui->widget_preview_box->setImage(image);
    }
    // SANE wants a scan closed with sane_cancel even after all data has been read; the next
    // sane_start relies on it.
    sane_cancel(device);
}

void SetParam::getSelectedRect(QRect rec, float inc)
{
    // Written this way, the test also turns away a value that is not a number, before the
    // divisions below.
    if (!(inc > 0))
        return;
    const double left = rec.left() / inc;
    const double top = rec.top() / inc;
    const double width = rec.width() / inc;
    const double height = rec.height() / inc;
    ui->tl_x->setValue(left);
    ui->tl_y->setValue(top);
    // br_x and br_y take the width and height, not the far corner. A selection 315 pixels wide at
    // 1.5 pixels per millimetre gives 210.
    ui->br_x->setValue(width);
    ui->br_y->setValue(height);
    ui->offset_x->setValue(left);
    ui->offset_y->setValue(top);
    ui->preview_widget->setValue(width);
    ui->preview_height->setValue(height);
}
