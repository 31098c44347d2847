/*
 * Builds a small dialog by hand and reports its outcome through one signal: a resolution text to
 * store, or an empty text for removal. The text given to setCustomResolution selects between
 * adding and modifying, and both end in the same slot. That slot consults typedNoResolution, which
 * the spin box connections keep up to date.
 */
#include "customresolution.h"

#include "tabrules_resolution.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace {
QString tr_(const char *text)
{
    return QCoreApplication::translate("CustomResolution", text);
}
QPushButton *button(QWidget *parent, const char *name, const QRect &geometry)
{
    QPushButton *b = new QPushButton(parent);
    // The name is what connectSlotsByName matches, so "add" leads to on_add_clicked.
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    return b;
}
}

CustomResolution::CustomResolution(QWidget *parent)
    : QDialog(parent)
    , form(new Form)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CustomResolution"));
    setFixedSize(332, 115);

    form->label = new QLabel(this);
    form->label->setObjectName(QStringLiteral("label"));
    form->label->setGeometry(20, 10, 151, 31);
    form->spinBox_resolution = new QSpinBox(this);
    form->spinBox_resolution->setObjectName(QStringLiteral("spinBox_resolution"));
    form->spinBox_resolution->setGeometry(20, 50, 91, 24);
    form->spinBox_resolution->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The range must come before the value: a new spin box stops at 99 and would cut 200 down to
    // that.
    form->spinBox_resolution->setRange(tabrules::customDpiMinimum, tabrules::customDpiMaximum);
    form->spinBox_resolution->setValue(200);
    form->add = button(this, "add", QRect(240, 20, 82, 23));
    form->remove = button(this, "remove", QRect(240, 50, 82, 23));
    form->remove->setEnabled(false);
    form->cancel = button(this, "cancel", QRect(240, 80, 82, 23));
    form->modify = button(this, "modify", QRect(240, 20, 82, 23));

    form->modify->raise();
    form->label->raise();
    form->spinBox_resolution->raise();
    form->remove->raise();
    form->cancel->raise();
    // Add and modify share one rectangle; raised last, add lies on top until setCustomResolution
    // hides one of them.
    form->add->raise();

    setWindowTitle(tr_("自订大小"));
    form->label->setText(tr_("[ 范围：72 ～ 600 dpi ]"));
    form->add->setText(tr_("添加"));
    form->remove->setText(tr_("删除"));
    form->cancel->setText(tr_("取消"));
    form->modify->setText(tr_("修改"));

    // Works only after the buttons exist as named children of the dialog.
    QMetaObject::connectSlotsByName(this);

    // textEdited fires for the user's typing only, not for text set by the program.
    connect(form->spinBox_resolution->findChild<QLineEdit *>(), &QLineEdit::textEdited, this, [this] {
        typedNoResolution = !tabrules::typedResolution(form->spinBox_resolution->cleanText());
    });
    // A changed value is one the box has accepted, so an earlier bad typing no longer counts.
    connect(form->spinBox_resolution, &QSpinBox::valueChanged, this, [this] { typedNoResolution = false; });
}

CustomResolution::~CustomResolution()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete form;
}

void CustomResolution::setCustomResolution(QString text)
{
    const bool none = text.isEmpty();
    form->add->setVisible(none);
    form->modify->setVisible(!none);
    form->remove->setEnabled(!none);
    typedNoResolution = false;
}

void CustomResolution::refuse()
{
    QMessageBox::warning(nullptr, QStringLiteral("提示"), QStringLiteral("分辨率只能是 72 ～ 600 dpi 之间的整数"));
}

void CustomResolution::on_add_clicked()
{
    on_modify_clicked();
}

void CustomResolution::on_modify_clicked()
{
    if (typedNoResolution) {
        // The box shows its last good value again; that one can be taken next.
        typedNoResolution = false;
        refuse();
        return;
    }
    emit getCustomResolution(tabrules::customResolutionText(form->spinBox_resolution->value()));
    close();
}

void CustomResolution::on_remove_clicked()
{
    // The empty text stands for "no custom resolution", as it does in setCustomResolution.
    emit getCustomResolution(QString());
    close();
}

void CustomResolution::on_cancel_clicked()
{
    close();
}
