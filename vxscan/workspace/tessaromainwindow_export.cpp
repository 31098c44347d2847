// The export command: asks for the file and its type and hands the selected
// pages to the export worker.
#include "selectfromatoutput.h"
#include "tessaroglobals.h"
#include "tessaromainwindow.h"
#include "ui_tessaromainwindow.h"

#include <QDateTime>
#include <QFileDialog>
#include <QMutexLocker>

#include <cstdlib>
#include <ctime>

namespace {

// Eight decimal digits; reseeded on every call, so calls within one second
// give the same digits.
QString rand8()
{
    std::srand(unsigned(std::time(nullptr)));
    QString digits;
    for (int i = 0; i < 8; ++i)
        digits += QChar(QLatin1Char(char('0' + std::rand() % 10)));
    return digits;
}

} // namespace

void TessaroMainwindow::saveas_ofd_tiff()
{
    const QString name =
        QStringLiteral("%1-%2").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")), rand8());
    QFileDialog dialog(nullptr, QString(), QString(), QString());
    dialog.setNameFilters({QStringLiteral("pdf多页"), QStringLiteral("tiff多页")});
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setWindowTitle(QStringLiteral("图片另存为"));
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted)
        return;

    QMutexLocker lock(&mutex_saveas);
    m_output->setNameFilter(dialog.selectedNameFilter());
    m_output->setFilename(dialog.selectedFiles().value(0));
    m_output->setWidgetItem(ui->listWidget->selectedItems());
    saveas_mutex_wait.wakeAll();
}
