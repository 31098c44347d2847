#ifndef SETPARAM_H
#define SETPARAM_H

#include <QByteArray>
#include <QDialog>
#include <QRect>
#include <QString>

#include "scanstate.h"

namespace Ui {
class SetParam;
}
class QButtonGroup;
class QCloseEvent;
class QComboBox;
class QFileDialog;
class QLabel;
class QRadioButton;
class QSettings;
class AddTemplate;
class showLog;

// Rows of the paper-size box.
enum scanscope {
    ISO_USR_DEF = 0,
    BUSINESS_CARD,
    CHECK,
    ISO_A4,
    ISO_A5,
    ISO_A6,
    LETTER,
    ISO_B5,
    ISO_B6,
    ISO_MAXSCOPE
};

// The settings dialog: scan parameters, templates, storage, connection and
// the preview page.
class SetParam : public QDialog
{
    Q_OBJECT
public:
    explicit SetParam(QWidget *parent = nullptr);
    ~SetParam() override;

    QComboBox *getresolution();
    QButtonGroup *getButtonGroup();
    QString getResolution();

    // Writes every SANE option of the current settings to the device.
    void setAllParam();
    void getDelayScanSetting(bool &b, int &delay_time);
    void getNameFormat(QString &nameb, QString &dateformat, bool &date, bool &time, int &serialnum, bool &cover);
    void getImageConfig(bool &colordetection, float &gamma, bool &connect_mode, bool &b_rmgray, int &filetype_index,
                        QString &filepath, QString &IP, int &imagequality, int &resolution, int &rotate,
                        bool &imprevention, int &background_processing, int &background_processing_sensitivity,
                        int &background_processing_setting);

public slots:
    // The device name travels as a copy: the acquisition thread emits it
    // queued.
    void reopendevice(QByteArray devname, QString model);
    void opendevice(QByteArray devname, QString model);
    void setDriverParam(const char *param_name, const char *value);
    void getSelectedRect(QRect rec, float inc);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_sure_clicked();
    void on_cancel_clicked();
    void on_m_selectpath_clicked();
    void on_template_add_clicked();
    void on_template_remove_clicked();
    void on_template_rename_clicked();
    void on_template_reset_clicked();
    void on_default_setting_clicked();
    void on_paper_size_currentIndexChanged(int index);
    void on_showlog_clicked();
    void on_preview_clicked();
    void on_tabWidget_currentChanged(int index);
    void on_background_processing_currentIndexChanged(int index);
    void on_filetype_currentIndexChanged(int index);
    void on_mode_currentIndexChanged(int index);
    void on_gamma_set_valueChanged(int value);
    void on_gamma_value_valueChanged(double value);
    void on_IP_set_clicked();
    void on_USB_set_clicked();

private:
    // These two take the text of the new row. QComboBox has no such signal
    // any more, so they are plain functions connected by the constructor;
    // as slots the by-name pass would look for the signal and warn. Both
    // accept an empty text (no row selected).
    void on_resolution_gengel_slide_currentIndexChanged(QString text);
    void on_usertemplate_currentIndexChanged(QString text);

    void GetDeviceParamValue();
    void initSetting(QString model);
    void wirteDefaultConfig(QString model);
    void loadConfig(QString model);
    void wirteUserTemplateConfig(QString model);
    void loadwriteUserTemplatesList(QString model);
    void selectStoredTemplate(const QString &index, const QString &model);

    void writeSettingKeys(bool withConnection);
    bool connectionStep();
    bool rewriteNetworkConfig(const QByteArray &span);
    bool isReservedTemplateName(const QString &name) const;
    void removeTemplateGroup(const QString &name);
    void writeTemplateList(const QString &list, int index);
    void reportPreviewStart(int status);
    void readPreviewFrame();

    Ui::SetParam *ui;
    QLabel *mPapertype = nullptr;
    QRadioButton *mText = nullptr;
    QRadioButton *mPicture = nullptr;
    QButtonGroup *m_pButtonGroup = nullptr;
    int m_filetype = 0;
    qint64 m_curtime = 0;
    qint64 m_lasttime = 0;
    char mFiletype[32] = {};
    char mMode[32] = {};
    char mSource[64] = {};
    char mPagesize_x[16] = {};
    char mPagesize_y[16] = {};
    char mResolution[16] = {};
    char mAutoRotateMode[16] = {};
    char mrotate[32] = {};
    bool mAuto_rmgray = false;
    bool mCover_scan = false;
    QString mModel;
    QString mDevicename;
    QByteArray mCurdevname;
    QString mSettingGroup;
    QString mDefaultSettingGroup;
    QString m_file_path;
    QString m_IP;
    QSettings *mSettingConfig = nullptr;
    QFileDialog *m_fileDialog = nullptr;
    AddTemplate *m_templateName = nullptr;
    showLog *m_showLog = nullptr;
};

#endif
