#ifndef PELLIONSETTINGUI_H
#define PELLIONSETTINGUI_H

#include <QDialog>
#include <QHash>
#include <QRect>
#include <QString>

#include <sane/sane.h>

namespace pellion {
struct TemplateRows;
}

class QCloseEvent;
class QSettings;
class Ui_PellionSetting;
class EditTemplate;
class CustomResolution;

// The settings dialog. Its code is spread over files by concern:
//   pellionsettingui.cpp                  construction, binding, OK/Cancel/close, getters
//   pellionsettingui_saneoption.cpp       plx_SetParam
//   pellionsettingui_optionwriter.cpp     setAllParam, blank-page switch, gamma table
//   pellionsettingui_optionreader.cpp     GetOptionByName
//   pellionsettingui_config.cpp           the per-device INI file
//   pellionsettingui_templates.cpp        user templates
//   pellionsettingui_info.cpp             information tab, vendor driver library
//   pellionsettingui_previewtab.cpp       preview tab
//   pellionsettingui_previewscan.cpp      preview scan
//   pellionsettingui_<tab>tab.cpp         the rules of one tab each
class PellionSettingUI : public QDialog
{
    Q_OBJECT

public:
    explicit PellionSettingUI(QWidget *parent = nullptr);
    ~PellionSettingUI() override;

    // Escape: a cancel, like "取消" and the close button.
    void reject() override;

    int set_device(void *saneHandle, void *deviceRecord, const char *configDir);
    int set_device(void *saneHandle);
    void reset_preview();
    void init_config();
    void lockFunctionByVid(unsigned int vid, const char *backend);

    int get_resolution();
    int get_color_correction();
    int get_scan_source_type();
    int get_waiting_job_time();
    bool is_double_side_scan();
    bool is_split_scan();

    void setScannerInfo();
    void setsavepath(char *path);

    SANE_Status plx_SetParam(const char *name, const char *value);

    void setAllParam();
    bool set_blank_page_func(bool on);
    int SetupGammaTable1(int *table, double exponent);

    int GetOptionByName();

    void writeConfig(QString group);
    void writeDefaultConfig(QString group);
    void loadConfig(QString group);

    bool setButtonTemplage(int n);

    void getOsInfo();
    void getCpuInfo();
    void getMemoryInfo();
    void getScannerRollerCount();

    void setParamForPreview();
    void scan_error(SANE_Status status);

public slots:
    void getSelectedRect(QRect rect, int standard);
    void setSelectedRect();
    void setMoveRect();
    void setMultistream(int id);
    void addUserTemplateConfig(QString name);
    void resetCurrentUserTemplate(bool changed);
    void getCustomResolution(QString text);

private slots:
    void on_cancel_clicked();
    void on_center_alignment_toggled(bool checked);
    void on_autocropdeskew_currentIndexChanged(int index);
    void on_tl_x_valueChanged(double value);
    void on_tl_y_valueChanged(double value);
    void on_br_x_valueChanged(double value);
    void on_br_y_valueChanged(double value);
    void on_powersaving_time_valueChanged(int value);
    void on_poweroff_time_valueChanged(int value);
    void on_cachemode_value_valueChanged(int value);
    void on_cachemode_image_num_valueChanged(int value);
    void on_cachemode_page_num_valueChanged(int value);
    void on_cachemode_currentIndexChanged(int index);
    void on_rotate_currentIndexChanged(int index);
    void on_preview_clicked();
    void on_scanrange_setting_currentIndexChanged(int index);
    void on_blankpage_threshold_valueChanged(int value);
    void on_despeckle_dotsnumber_valueChanged(int value);
    void on_sure_clicked();
    void on_default_setting_clicked();
    void on_source_currentIndexChanged(int index);
    void on_background_processing_sensitivity_valueChanged(int value);
    void on_background_processing_currentIndexChanged(int index);
    void testGroup(int id);
    void previewRangeGroup(int id);
    void on_template_setting_clicked();
    void on_tabWidget_currentChanged(int index);
    void on_usertemplate_currentIndexChanged(int index);
    void on_gamma_set_valueChanged(int value);
    void on_gamma_value_valueChanged(double value);
    void on_customresolution_clicked();
    void on_offset_x_valueChanged(double value);
    void on_offset_y_valueChanged(double value);
    void on_offset_w_valueChanged(double value);
    void on_offset_h_valueChanged(double value);
    void on_preview_scanrange_currentIndexChanged(int index);
    void on_binarization_currentIndexChanged(int index);
    void on_color_detection_image_front_toggled(bool checked);
    void on_color_detection_image_back_toggled(bool checked);
    void on_long_paper_scan_toggled(bool checked);
    void on_eject_paper_manual_clicked();
    void on_color_dropout_currentIndexChanged(int index);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    // Lets tests set and read the state that the device reader owns.
    friend struct PellionSettingUITestAccess;

private:
    // Colour detection per side: pages, groups and side boxes follow it.
    void color_detection_image();
    // Raises a preview area side below `mm` to `mm`, moving the area back
    // from the edge where the raised side would not fit.
    void raisePreviewArea(double mm);

    // Looks the vendor driver library up for device_name and fills the
    // entry points below.
    void bindDriverLibrary();

    // The steps of GetOptionByName (pellionsettingui_optionreader.cpp).
    void readOption(int index, const SANE_Option_Descriptor *descriptor);
    void readSourceList(int index, const SANE_String_Const *list);
    void measureDeviceLimits();
    void fillPaperRows();

    // The settings keys with their texts, as a group of the file holds them.
    typedef QHash<QString, QString> SettingsValues;

    // The settings file (pellionsettingui_config.cpp) and the templates
    // (pellionsettingui_templates.cpp). The option reader ends a binding
    // with firstRunConfig() and then firstTemplateSelection().
    void writeSettingsGroup(const QString &group, bool defaults);
    SettingsValues formValues(bool defaults) const;
    SettingsValues groupValues(const QString &group) const;
    void applySettingsValues(const SettingsValues &values, const SettingsValues &fallback);
    void applyMultistream(const QString &text);
    void firstRunConfig();
    void firstTemplateSelection();
    QString templateGroup(int row) const;
    // The stored template list, for the stored row number of a row.
    pellion::TemplateRows storedTemplateRows() const;
    // Rebuilds gamma_table for a gamma given in hundredths.
    void rebuildGammaTable(int gamma);

    typedef unsigned char (*ReadNVMDataFn)(void *buffer);
    typedef long (*KXInitializeDriverFn)(unsigned int tag);
    typedef long (*KXTerminateDriverFn)(unsigned int tag);
    typedef long (*KXInitializeDeviceFn)(unsigned int tag, long reserved, unsigned int *device);
    typedef long (*KXMemFreeFn)(void *memory);
    typedef long (*KXReadNVMDataFn)(unsigned int tag, unsigned int *device, void **buffer, long reserved,
                                    long *length);

    unsigned int driver_device = 0;
    unsigned int driver_tag = 292;
    ReadNVMDataFn ReadNVMData = nullptr;
    KXInitializeDriverFn KXInitializeDriver = nullptr;
    KXTerminateDriverFn KXTerminateDriver = nullptr;
    KXInitializeDeviceFn KXInitializeDevice = nullptr;
    KXMemFreeFn KXMemFree = nullptr;
    KXReadNVMDataFn KXReadNVMData = nullptr;

    Ui_PellionSetting *ui = nullptr;
    QString save_path = QStringLiteral("/tmp/");
    bool duplex_selected = false;
    bool range_updating = false;
    unsigned char range_orientation = 1;
    bool use_preview_area = false;
    bool multi_crop_offered = false;
    // Sides and image types: bits 0-2 front black-and-white, grey, colour;
    // bits 3-5 the same for the rear; bit 6 front and bit 7 rear automatic
    // colour detection.
    unsigned char multistreamBits = 4;
    int separation_count = 0;
    int feed_roller_count = 0;
    int flatbed_count = 0;
    int gamma_table[256];
    unsigned int vendor_id = 0;
    unsigned int product_id = 0;
    QString backend_name;
    SANE_Handle sane_handle = nullptr;
    QSettings *settings = nullptr; // null until a binding with a safe device name
    QString ini_path;
    // The form as built, which every binding starts from.
    SettingsValues start_values;
    QString device_name;
    QString system_info_text;
    QString counter_text;
    QString device_text;
    QString driver_library_path;
    QString device_info;
    EditTemplate *template_manager = nullptr;
    CustomResolution *custom_resolution_dialog = nullptr;
    int scanner_kind = -1;
    int source_kind = 0;
    bool long_paper_offered = false;
    int long_paper_option_index = 0;
    int br_y_option_index = 0;
    int long_paper_max_on = 0;
    int long_paper_max_off = 0;
    bool auto_source_offered = false;
    bool feeder_offered = false;
    int source_option_index = 0;
    int flatbed_max_height = 0;
};

#endif
