#include "devicelist.h"

#include <QApplication>
#include <QImageReader>
#include <QLibraryInfo>
#include <QTranslator>

#include <sane/sane.h>

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(picture);
    QApplication app(argc, argv);
    // Pages of 600 and 1200 dpi exceed Qt's default 128 MB image limit.
    QImageReader::setAllocationLimit(0);

    // Qt's own dialogs in Chinese; without the file they stay untranslated.
    QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);

    sane_init(nullptr, nullptr);

    Devicelist devicelist;
    return app.exec();
}
