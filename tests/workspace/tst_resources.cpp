// Every picture of the bundle is present, decodes and has its size; the four
// paths that no bundle holds stay absent.
#include <QFile>
#include <QImageReader>
#include <QMovie>
#include <QtTest>

// Reads pictures out of the compiled-in bundle and compares them with a table of names, sizes and
// an animation flag. The resource is registered in initTestCase, before a test opens a path in it.
// Still pictures and animations go through the same table-driven test, while the multi-size icon
// and the paths that must stay empty are tested separately.
class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(picture); }
    void pictures_data();
    void pictures();
    void applicationIcon();
    void absentPaths();
};

void TestResources::pictures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("animated");
    const QSize big(33, 32), icon(32, 32), arrow(16, 16);
    // The file name doubles as the row name, so a failure report names the picture.
    for (const char *f : {"tessaro_scan.png", "tessaro-setting.png"})
        QTest::newRow(f) << f << big << false;
    for (const char *f : {"tessaro_leftrotate.png", "tessaro_rightrotate.png", "tessaro_wipe.png",
                          "tessaro_rewipe.png", "tessaro_drag.png", "hand.png", "tessaro_autozoom.png",
                          "tessaro_zoomout.png", "tessaro_zoomin.png", "tessaro_undo.png", "tessaro_redo.png",
                          "tessaro_save.png", "tessaro_brightness.png", "tessaro_contrast.png", "tessaro_cut.png",
                          "mohu.png", "gamma.png", "zaodian.png", "chaifen_tb.png", "chaifen_lr.png",
                          "merge_lr.png", "merge_tb.png"})
        QTest::newRow(f) << f << icon << false;
    QTest::newRow("left.png") << "left.png" << arrow << false;
    QTest::newRow("right.png") << "right.png" << arrow << false;
    QTest::newRow("loading.gif") << "loading.gif" << QSize(662, 662) << true;
    QTest::newRow("11111.gif") << "11111.gif" << QSize(1022, 1022) << true;
    QTest::newRow("3330.gif") << "3330.gif" << QSize(263, 263) << true;
    QTest::newRow("deng.gif") << "deng.gif" << QSize(200, 200) << true;
    QTest::newRow("searching.gif") << "searching.gif" << QSize(920, 562) << true;
}

void TestResources::pictures()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(bool, animated);
    const QString path = ":/tessaro/picture/tessaro/" + file;
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QImageReader reader(path);
    // Existence alone does not show that the data is a picture, so it is decoded; on failure the
    // reader's own error text is reported.
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
    if (animated) {
        // The reader above decoded just the first frame. QMovie tells whether more follow, and a
        // frame count of 0, meaning unknown, fails as well.
        QMovie movie(path);
        QVERIFY(movie.isValid());
        QVERIFY(movie.frameCount() > 1);
    }
}

void TestResources::applicationIcon()
{
    QImageReader reader(":/tessaro/picture/tessaro/tessaro.ico");
    QCOMPARE(reader.imageCount(), 5);
    QList<int> sides;
    for (int i = 0; i < reader.imageCount(); ++i) {
        // An icon file holds several images; without the jump, the read would not be tied to image
        // i.
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), image.height());
        QVERIFY(image.hasAlphaChannel());
        sides << image.width();
    }
    // Sorted because the order of the sizes inside the icon file does not matter.
    std::sort(sides.begin(), sides.end());
    QCOMPARE(sides, QList<int>({16, 32, 48, 64, 128}));
}

void TestResources::absentPaths()
{
    for (const char *path : {":/new/prefix1/picture/deleteimage.png", ":/new/prefix1/picture/clearimage.png",
                             ":/new/prefix1/picture/saveas.png", ":/new/prefix1/picture/cancel.png"}) {
        QVERIFY2(!QFile::exists(path), path);
        // QIcon reports no error for a missing file; it just yields a null pixmap, and that is the
        // expected state.
        QVERIFY(QIcon(path).pixmap(32, 32).isNull());
    }
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
