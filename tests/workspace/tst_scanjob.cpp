// A scan job from the main window's scan action to the thumbnails, through
// the real libsane and the project's fake scanner. One window per process.
#include "csaveimagethread.h"
#include "cscanthread.h"
#include "modalanswerer.h"
#include "pagecatalogue.h"
#include "sanesandbox.h"
#include "scanstate.h"
#include "setparam.h"
#include "tessaromainwindow.h"
#include "ui_tessaromainwindow.h"

#include <QDir>
#include <QtTest>

#include <sane/sane.h>

class TestScanJob : public QObject
{
    Q_OBJECT
private slots:
    void feederJobEndToEnd();
    void failedReopenStartsNothing();
    void catalogueUnavailableShowsError();

private:
    void closeWindow(TessaroMainwindow *window);
};

void TestScanJob::closeWindow(TessaroMainwindow *window)
{
    ModalAnswerer answerer;
    answerer.press(window->ui->listWidget->count() > 0 ? "不删除" : "Yes");
    QVERIFY(window->close());
}

void TestScanJob::feederJobEndToEnd()
{
    Q_INIT_RESOURCE(picture);
    SaneSandbox sandbox({"fakescan"}, "device docscan | Pellion | DemoScan 100 | sheetfed scanner\nfeeder 3\n");
    sane_init(nullptr, nullptr);
    QCOMPARE(sane_open("fakescan:docscan", &device), SANE_STATUS_GOOD);

    auto *window = new TessaroMainwindow;
    window->show();
    window->getsetparam()->opendevice("fakescan:docscan", "DemoScan 100");
    window->curdeviceinfo("fakescan:docscan", "DemoScan 100");

    QStringList announced;
    connect(window->m_saveImageThread, &CSaveImageThread::scanAPage, this,
            [&announced](int index, QString file, bool first) {
                announced << QString("%1 %2 %3").arg(index).arg(QFileInfo(file).suffix()).arg(first);
            });

    window->ui->scan_action->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(window->ui->listWidget->count(), 3, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(window->m_scanThread->isIdle(), 10000);

    QCOMPARE(announced, QStringList({"1 jpg 1", "2 jpg 0", "3 jpg 0"}));
    QList<CatalogueRow> rows;
    PageCatalogue catalogue;
    QVERIFY(catalogue.open() && catalogue.allRows(&rows));
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows.at(i).id, i + 1);
        QVERIFY(QFile::exists(rows.at(i).filename));
        QCOMPARE(window->ui->listWidget->item(i)->toolTip(), rows.at(i).filename);
        QCOMPARE(window->ui->listWidget->item(i)->text(), QString::asprintf("%05d", i + 1));
    }
    const QStringList log = sandbox.userLogLines();
    QCOMPARE(log.size(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(log.at(i).endsWith("扫描件：" + rows.at(i).filename + "      状态：已保存"));
    QCOMPARE(window->itemname, rows.at(0).filename);
    QVERIFY(sandbox.calls().filter(QRegularExpression("^start ")).size() >= 3);

    closeWindow(window);
    QVERIFY(device == nullptr);
}

void TestScanJob::failedReopenStartsNothing()
{
    Q_INIT_RESOURCE(picture);
    SaneSandbox sandbox({});
    sane_init(nullptr, nullptr);
    auto *window = new TessaroMainwindow;
    window->show();
    window->curdeviceinfo("fakescan:docscan", "DemoScan 100");
    current_model = "DemoScan 100";

    {
        ModalAnswerer answerer;
        answerer.press("OK");
        window->ui->scan_action->trigger();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QString("提示"));
        QCOMPARE(answerer.seen().at(0).text, QString("没有可用的扫描仪，请连接扫描仪！！！"));
    }
    QVERIFY(window->m_scanThread->isIdle());
    QVERIFY(sandbox.calls().filter(QRegularExpression("^(set|start) ")).isEmpty());

    closeWindow(window);
}

void TestScanJob::catalogueUnavailableShowsError()
{
    Q_INIT_RESOURCE(picture);
    SaneSandbox sandbox({"fakescan"}, "device docscan | Pellion | DemoScan 100 | sheetfed scanner\nfeeder 3\n");
    // The catalogue's folder cannot be made: a file has its name.
    QFile blocker(sandbox.home() + "/scan-image");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    sane_init(nullptr, nullptr);
    QCOMPARE(sane_open("fakescan:docscan", &device), SANE_STATUS_GOOD);
    auto *window = new TessaroMainwindow;
    window->show();
    window->getsetparam()->opendevice("fakescan:docscan", "DemoScan 100");
    window->curdeviceinfo("fakescan:docscan", "DemoScan 100");

    {
        ModalAnswerer answerer;
        answerer.press("OK");
        window->ui->scan_action->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 1, 10000);
        QCOMPARE(answerer.seen().at(0).title, QString("错误"));
        QCOMPARE(answerer.seen().at(0).text, "无法打开或创建扫描记录文件：" + sandbox.home()
                                                 + "/scan-image/scanimage.db\n请检查主目录（HOME）是否存在并可写入");
    }
    QVERIFY(window->m_scanThread->isIdle());
    QCOMPARE(window->ui->listWidget->count(), 0);
    QVERIFY(sandbox.calls().filter(QRegularExpression("^start ")).isEmpty());

    closeWindow(window);
}

QTEST_MAIN(TestScanJob)
#include "tst_scanjob.moc"
