// Self-test of the fake SANE backend "fakescan", driven through the real
// libsane (dll layer). Each test writes its scenario into a temporary folder
// and sets FAKESCAN_SCENARIO / FAKESCAN_LOG before sane_init.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cstring>
#include <memory>

namespace {

// Statuses are handled as int: 42 or 100 are outside SANE_Status, and an enum
// variable holding them is undefined behaviour (UBSan -fsanitize=enum).
QString st(int s)
{
    // The index is the SANE_Status value, 0 for GOOD up to 11 for ACCESS_DENIED, so the order must
    // follow the enum in sane.h. The expected results in the data tables use these same words.
    static const char *const names[] = {"GOOD", "UNSUPPORTED", "CANCELLED", "DEVICE_BUSY", "INVAL", "EOF",
                                        "JAMMED", "NO_DOCS", "COVER_OPEN", "IO_ERROR", "NO_MEM", "ACCESS_DENIED"};
    int v = s;
    // Values outside the table turn into decimal text, so an injected status 42 compares as "42".
    return (v >= 0 && v < 12) ? QString::fromLatin1(names[v]) : QString::number(v);
}

// Decimal text to SANE_Fixed without the C library (as the program does).
SANE_Word fixedOf(const QString &t) { return SANE_Word(t.toDouble() * 65536.0); }

// Six significant digits hide the step of the 16.16 format. For example 215.9 * 65536 is cut to
// 14149222, which is 215.899994 as a double and prints as "215.9" again.
QString fixedText(SANE_Word w) { return QString::number(SANE_UNFIX(w), 'g', 6); }

// One sane_init .. sane_exit cycle with its own scenario and call log.
class Session
{
public:
    // scenario == nullptr: FAKESCAN_SCENARIO unset (built-in demo scenario).
    explicit Session(const char *scenario)
    {
        // QVERIFY and QCOMPARE return from the constructor alone when they fail. m_inited is then
        // still false, so the destructor does not call sane_exit for a sane_init that did not
        // succeed.
        QVERIFY(m_dir.isValid());
        m_log = m_dir.filePath(QStringLiteral("calls.log"));
        // An empty string is not the same as nullptr: it writes an empty scenario file and sets
        // the variable to its path.
        if (scenario) {
            const QString path = m_dir.filePath(QStringLiteral("scenario.txt"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(scenario);
            f.close();
            qputenv("FAKESCAN_SCENARIO", QFile::encodeName(path));
        } else {
            // The environment belongs to the process, so the path set by an earlier Session would
            // still be there without this call.
            qunsetenv("FAKESCAN_SCENARIO");
        }
        // The log lies in this Session's own folder, so a test that compares the whole log sees no
        // lines from earlier tests.
        qputenv("FAKESCAN_LOG", QFile::encodeName(m_log));
        SANE_Int version = 0;
        QCOMPARE(st(sane_init(&version, nullptr)), QStringLiteral("GOOD"));
        m_inited = true;
    }
    ~Session()
    {
        // The handle has to be closed before sane_exit ends the library. The members are destroyed
        // after this body, so the folder with the scenario and the log is still there during both
        // calls.
        if (m_handle) sane_close(m_handle);
        if (m_inited) sane_exit();
    }

    // Returns one "name|vendor|model|type" string per device, and an empty list both for no
    // devices and for a failed call. The two cases can only be told apart through status.
    QStringList devices(int *status = nullptr)
    {
        const SANE_Device **list = nullptr;
        int s = sane_get_devices(&list, SANE_FALSE);
        if (status) *status = s;
        QStringList out;
        // The array ends with a null pointer. The test of list itself covers a call that fails and
        // leaves it null.
        for (int i = 0; list && list[i]; ++i)
            out << QStringLiteral("%1|%2|%3|%4").arg(QString::fromUtf8(list[i]->name), QString::fromUtf8(list[i]->vendor),
                                                   QString::fromUtf8(list[i]->model), QString::fromUtf8(list[i]->type));
        return out;
    }

    int open(const char *name = "fakescan:docscan")
    {
        // A second open on the same Session is a close followed by an open, which the tests use as
        // their reopen step. Clearing the handle keeps the destructor from closing it again if
        // sane_open fails without storing a new one.
        if (m_handle) {
            sane_close(m_handle);
            m_handle = nullptr;
        }
        return sane_open(name, &m_handle);
    }

    SANE_Handle h() const { return m_handle; }

    // Looks the index up by name on each call, so the tests do not depend on the order of the
    // option table. Returns -1 if the count cannot be read or no option has that name.
    int option(const char *name) const
    {
        SANE_Int count = 0;
        if (sane_control_option(m_handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
        // The value of option 0 is the number of options including itself, so the named ones run
        // from 1 to count - 1.
        for (int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor *d = sane_get_option_descriptor(m_handle, i);
            // The name is checked for null first, as qstrcmp alone would not tell a descriptor
            // without a name from one that is merely different.
            if (d && d->name && qstrcmp(d->name, name) == 0) return i;
        }
        return -1;
    }

    // Writes an option from text the way the program does.
    int set(const char *name, const QString &text, SANE_Int *info = nullptr)
    {
        // Finds the option, converts the text by the option's type and passes it on unchecked, so
        // that values out of range reach the backend. The result is a SANE status, or -1 for an
        // unknown name, which is no SANE status.
        int i = option(name);
        if (i < 0) return -1;
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(m_handle, i);
        // At least four bytes are needed for the word copied below, whatever size the descriptor
        // gives. For an option with several words only the first is filled and the rest stay zero,
        // which is why customTable passes its own array for "gamma".
        QByteArray buf(qMax(d->size, 4) + 1, '\0');
        switch (d->type) {
        case SANE_TYPE_BOOL:
        case SANE_TYPE_INT: {
            // Text that is not a number becomes 0. A BOOL is not limited to 0 and 1 here, as
            // demoOptions sends 2 to see it refused.
            SANE_Word w = text.toInt();
            std::memcpy(buf.data(), &w, 4);
            break;
        }
        case SANE_TYPE_FIXED: {
            SANE_Word w = fixedOf(text);
            std::memcpy(buf.data(), &w, 4);
            break;
        }
        case SANE_TYPE_STRING: {
            // Cutting to size - 1 bytes leaves room for the terminating zero that the buffer
            // already holds. A string that is too long therefore never reaches the backend this
            // way, and customTable makes that call directly.
            QByteArray u = text.toUtf8().left(d->size - 1);
            std::memcpy(buf.data(), u.constData(), size_t(u.size()));
            break;
        }
        default:
            // A button carries no value, so the pointer is null and the text is ignored.
            return sane_control_option(m_handle, i, SANE_ACTION_SET_VALUE, nullptr, info);
        }
        return sane_control_option(m_handle, i, SANE_ACTION_SET_VALUE, buf.data(), info);
    }

    QString get(const char *name)
    {
        int i = option(name);
        if (i < 0) return QStringLiteral("<none>");
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(m_handle, i);
        QByteArray buf(qMax(d->size, 4), '\0');
        SANE_Status s = sane_control_option(m_handle, i, SANE_ACTION_GET_VALUE, buf.data(), nullptr);
        if (s != SANE_STATUS_GOOD) return QStringLiteral("<%1>").arg(st(s));
        // The buffer has at least four bytes, so the word can be copied before the type is known.
        // It is used only for the types that hold words, and for an array it is the first element.
        SANE_Word w;
        std::memcpy(&w, buf.constData(), 4);
        if (d->type == SANE_TYPE_STRING) return QString::fromUtf8(buf.constData());
        if (d->type == SANE_TYPE_FIXED) return fixedText(w);
        // BOOL and INT both end here, so a flag that is set reads as "1".
        return QString::number(w);
    }

    // Reads until a status other than GOOD; returns the bytes.
    QByteArray readAll(int *last, int bufSize = 65536, int *maxChunk = nullptr)
    {
        // The bytes of each GOOD read are appended in order, and the status that ends the loop
        // goes to last. maxChunk receives the largest number of bytes that one read returned, or 0
        // if no read was GOOD.
        QByteArray out, buf(bufSize, '\0');
        if (maxChunk) *maxChunk = 0;
        for (;;) {
            SANE_Int n = 0;
            int s = sane_read(m_handle, reinterpret_cast<SANE_Byte *>(buf.data()), bufSize, &n);
            // A GOOD read with no bytes does not end the loop. A scenario that stays empty for
            // ever would hang here, so emptyReads has a loop of its own with a limit.
            if (s != SANE_STATUS_GOOD) {
                *last = s;
                return out;
            }
            if (maxChunk) *maxChunk = qMax(*maxChunk, int(n));
            out.append(buf.constData(), n);
        }
    }

    // Reads the file anew on each call, so it can be used in the middle of a Session. A file that
    // cannot be opened gives an empty list, the same as an empty log.
    QStringList log() const
    {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        // Each log line ends with a newline, so the split leaves one empty string after the last
        // one.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    // Callers mostly pass the word with its trailing space, as in "start ", so that a longer word
    // with the same beginning does not match.
    QStringList log(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : log())
            if (l.startsWith(prefix)) out << l;
        return out;
    }

private:
    // Holds both the scenario file and the log. QTemporaryDir removes the folder when the Session
    // is destroyed, so tests must read the log while the Session lives.
    QTemporaryDir m_dir;
    QString m_log;
    SANE_Handle m_handle = nullptr;
    // Set only after sane_init returned GOOD, and decides whether the destructor calls sane_exit.
    bool m_inited = false;
};

// Splits a row's expected statuses at spaces, so "JAMMED GOOD" stands for two successive calls.
QStringList words(const char *s) { return QString::fromLatin1(s).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

}  // namespace

// QtTest runs initTestCase first and then each private slot, once per row of the slot of the same
// name ending in _data. The rows do not depend on each other, since each test function makes its
// own Session.
class TestFakescan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void devices_data();
    void devices();
    void openFail_data();
    void openFail();
    void demoOptions_data();
    void demoOptions();
    void customTable();
    void scanPage_data();
    void scanPage();
    void startSequence_data();
    void startSequence();
    void readStatus_data();
    void readStatus();
    void emptyReads_data();
    void emptyReads();
    void frames_data();
    void frames();
    void cancelAndCallLog();
    void demoFolder();

private:
    // A member rather than a local, because SANE_CONFIG_DIR points to this folder for the whole
    // run and each Session starts the library again.
    QTemporaryDir m_cfg;
};

void TestFakescan::initTestCase()
{
    QVERIFY(m_cfg.isValid());
    // The dll layer loads the backends named in this file. With fakescan as the only entry, the
    // device lists compared below cannot contain a real scanner of the machine.
    QFile dll(m_cfg.filePath(QStringLiteral("dll.conf")));
    QVERIFY(dll.open(QIODevice::WriteOnly));
    dll.write("fakescan\n");
    dll.close();
    // libsane reads SANE_CONFIG_DIR once per process; LD_LIBRARY_PATH at each backend load.
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_cfg.path()));
    QByteArray ld = qgetenv("LD_LIBRARY_PATH");
    // The build folder goes in front, so it is searched before the paths already set. The colon is
    // added only if there is an old value, because the loader takes an empty entry as the current
    // folder.
    qputenv("LD_LIBRARY_PATH", QByteArray(FAKESCAN_BACKEND_DIR) + (ld.isEmpty() ? QByteArray() : ":" + ld));
    // If initTestCase fails, QtTest skips the other tests. A library that was not built is
    // reported here once and not as an empty device list in every test.
    QVERIFY(QFile::exists(QStringLiteral(FAKESCAN_BACKEND_DIR "/libsane-fakescan.so.1")));
}

void TestFakescan::devices_data()
{
    QTest::addColumn<QByteArray>("scenario");  // "-" = no FAKESCAN_SCENARIO
    QTest::addColumn<QStringList>("expected");
    const QString demo = QStringLiteral("fakescan:docscan|Pellion|DemoScan 100|sheetfed scanner");
    QTest::newRow("no scenario") << QByteArray("-") << QStringList{demo};
    // Without a device line the built-in demo device stays, even though the file sets something
    // else.
    QTest::newRow("scenario without devices") << QByteArray("feeder 3\n") << QStringList{demo};
    // The comment line and the blank line must be skipped. The second name contains spaces, which
    // shows that only the bar separates the fields.
    QTest::newRow("two devices") << QByteArray("# c\n\ndevice a | V1 | M1 | flatbed scanner\n"
                                                "device tcp 192.168.1.5 9102 | V2 | Model Two | multi-function peripheral\n")
                                 << QStringList{QStringLiteral("fakescan:a|V1|M1|flatbed scanner"),
                                                QStringLiteral("fakescan:tcp 192.168.1.5 9102|V2|Model Two|multi-function peripheral")};
    QTest::newRow("no devices") << QByteArray("no_devices\n") << QStringList{};
    QTest::newRow("get_devices fails") << QByteArray("get_devices_status IO_ERROR\n") << QStringList{};
}

void TestFakescan::devices()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, expected);
    // The "-" stands for nullptr, since a QByteArray column cannot pass a null scenario clearly
    // apart from an empty one.
    Session s(scenario == "-" ? nullptr : scenario.constData());
    int status;
    QCOMPARE(s.devices(&status), expected);
    QCOMPARE(st(status), QStringLiteral("GOOD"));  // the dll layer hides a backend's failure
    // Compares the whole log, so it also proves that listing devices opens none of them and that a
    // failing get_devices is still logged.
    QCOMPARE(s.log(), (QStringList{QStringLiteral("init"), QStringLiteral("get_devices")}));
}

void TestFakescan::openFail_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QStringList>("statuses");  // of successive sane_open calls
    QTest::newRow("none") << QByteArray("") << QByteArray("fakescan:docscan") << words("GOOD GOOD");
    // The number is how many opens fail before one succeeds, so 2 gives JAMMED, JAMMED, GOOD.
    QTest::newRow("twice jammed") << QByteArray("open_fail 2 JAMMED\n") << QByteArray("fakescan:docscan")
                                  << words("JAMMED JAMMED GOOD");
    QTest::newRow("default status") << QByteArray("open_fail 1\n") << QByteArray("fakescan:docscan")
                                    << words("IO_ERROR GOOD");
    // 1000 is far more than the three opens tried here, so the failure does not end within the
    // test.
    QTest::newRow("always, integer") << QByteArray("open_fail 1000 42\n") << QByteArray("fakescan:docscan")
                                     << words("42 42 42");
    QTest::newRow("unknown device") << QByteArray("") << QByteArray("fakescan:nope") << words("INVAL INVAL");
}

void TestFakescan::openFail()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QByteArray, name);
    QFETCH(QStringList, statuses);
    Session s(scenario.constData());
    QStringList got, expectedLog;
    for (int i = 0; i < statuses.size(); ++i) {
        // After a successful open the next round closes that handle first, so "GOOD GOOD" checks
        // opening, closing and opening again.
        got << st(s.open(name.constData()));
        // mid(9) drops the nine characters of "fakescan:". The dll layer strips this prefix before
        // it calls the backend, so the log has "open docscan JAMMED".
        expectedLog << QStringLiteral("open %1 %2").arg(QString::fromLatin1(name.mid(9)), statuses[i]);
    }
    QCOMPARE(got, statuses);
    QCOMPARE(s.log(QStringLiteral("open ")), expectedLog);
}

void TestFakescan::demoOptions_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("info");
    QTest::addColumn<QString>("readBack");
    const int P = SANE_INFO_RELOAD_PARAMS, I = SANE_INFO_INEXACT, O = SANE_INFO_RELOAD_OPTIONS;
    QTest::newRow("mode Gray") << QByteArray("mode") << "Gray" << "GOOD" << P << "Gray";
    // The comparison is case-sensitive. The refused word leaves the default "Color" in place.
    QTest::newRow("mode not listed") << QByteArray("mode") << "color" << "INVAL" << 0 << "Color";
    QTest::newRow("source ADF") << QByteArray("source") << "ADF" << "GOOD" << 0 << "ADF";
    QTest::newRow("resolution listed") << QByteArray("resolution") << "600" << "GOOD" << P << "600";
    // A value missing from the list is not refused but moved to the nearest entry, here from 280
    // to 300, and the call stays GOOD with the inexact bit set.
    QTest::newRow("resolution nearest") << QByteArray("resolution") << "280" << "GOOD" << (P | I) << "300";
    QTest::newRow("resolution 1200") << QByteArray("resolution") << "1200" << "GOOD" << (P | I) << "600";
    QTest::newRow("tl-x fraction") << QByteArray("tl-x") << "100.5" << "GOOD" << P << "100.5";
    QTest::newRow("tl-y below min") << QByteArray("tl-y") << "-5" << "GOOD" << (P | I) << "0";
    QTest::newRow("br-x 216 clamped") << QByteArray("br-x") << "216" << "GOOD" << (P | I) << "215.9";
    QTest::newRow("br-y 356 clamped") << QByteArray("br-y") << "356" << "GOOD" << (P | I) << "355.6";
    // Brightness does not influence the page parameters, so only the inexact bit is expected
    // although the value was clamped.
    QTest::newRow("brightness clamped") << QByteArray("brightness") << "150" << "GOOD" << I << "100";
    QTest::newRow("contrast") << QByteArray("contrast") << "-20" << "GOOD" << 0 << "-20";
    QTest::newRow("color-register") << QByteArray("color-register") << "0" << "GOOD" << 0 << "0";
    QTest::newRow("color-register not bool") << QByteArray("color-register") << "2" << "INVAL" << 0 << "0";
    // A paper word also moves the four corner options, hence the extra O. The "user_define" row
    // below leaves the corners alone and has only P.
    QTest::newRow("paper-size A5") << QByteArray("paper-size") << "A5" << "GOOD" << (P | O) << "A5";
    QTest::newRow("paper-size user_define") << QByteArray("paper-size") << "user_define" << "GOOD" << P << "user_define";
}

void TestFakescan::demoOptions()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, value);
    QFETCH(QString, status);
    QFETCH(int, info);
    QFETCH(QString, readBack);
    Session s(nullptr);
    QCOMPARE(st(s.open()), QStringLiteral("GOOD"));

    // The demo table: option 0 plus the 14 option lines of demo/scenario.txt.
    SANE_Int count = 0;
    QCOMPARE(sane_control_option(s.h(), 0, SANE_ACTION_GET_VALUE, &count, nullptr), SANE_STATUS_GOOD);
    QCOMPARE(count, 15);
    // Option 0 is the count and can only be read.
    QCOMPARE(sane_control_option(s.h(), 0, SANE_ACTION_SET_VALUE, &count, nullptr), SANE_STATUS_INVAL);
    // count is one past the last valid index, so the descriptor must be null there.
    QVERIFY(!sane_get_option_descriptor(s.h(), count));

    // Starting at -1 shows that info is really written: the refused rows expect 0, which the
    // variable would not hold if the backend left it alone.
    SANE_Int got = -1;
    QCOMPARE(st(s.set(name.constData(), value, &got)), status);
    QCOMPARE(got, status == QLatin1String("GOOD") ? info : 0);
    QCOMPARE(s.get(name.constData()), readBack);
    // Logged with the value the caller passed, accepted or not.
    QCOMPARE(s.log(QStringLiteral("set ")), QStringList{QStringLiteral("set %1 %2").arg(QString::fromLatin1(name), value)});
    if (value == QLatin1String("A5")) {
        // The corners of an A5 sheet in millimetres, 148 by 210 from the origin, set by the
        // backend and not by the test.
        QCOMPARE(s.get("tl-x") + QLatin1Char(' ') + s.get("tl-y") + QLatin1Char(' ') + s.get("br-x") + QLatin1Char(' ') + s.get("br-y"),
                 QStringLiteral("0 0 148 210"));
    }
}

void TestFakescan::customTable()
{
    // The fields are name, title, type, unit, size, capabilities, constraint and initial value. A
    // size of 0 leaves the size to the backend, which gives "speed" its 4 bytes. The options
    // differ from each other so that each covers a type, capability or constraint that the demo
    // table may not show.
    Session s("device x | V | M | T\n"
              "option | Grp | GROUP | NONE | 0 | 0 | none |\n"
              "option speed | Speed | FIXED | PERCENT | 0 | SOFT_SELECT|SOFT_DETECT|AUTOMATIC | words:12.5,50,99.75 | 50\n"
              "option gamma | Gamma | INT | NONE | 16 | SOFT_SELECT|SOFT_DETECT | range:0,255,0 | 1,2,3,4\n"
              "option hidden | Hidden | INT | NONE | 0 | SOFT_SELECT|SOFT_DETECT|INACTIVE | none | 7\n"
              "option calibrate | Calibrate | BUTTON | NONE | 0 | SOFT_SELECT | none |\n"
              "option name | Name | STRING | NONE | 8 | 5 | none | abc\n"
              "option flag | Flag | BOOL | NONE | 0 | SOFT_SELECT|SOFT_DETECT | none | true\n"
              "option sensor | Sensor | BOOL | NONE | 0 | SOFT_DETECT | none | 0\n"
              "option hostile | Hostile | INT | NONE | 0 | SOFT_SELECT | list:a,b | 3\n"
              "option nullc | Null constraint | STRING | NONE | 0 | SOFT_SELECT | nulllist | q\n");
    QCOMPARE(st(s.open("fakescan:x")), QStringLiteral("GOOD"));
    SANE_Int count = 0;
    sane_control_option(s.h(), 0, SANE_ACTION_GET_VALUE, &count, nullptr);
    // Ten option lines plus option 0. The group counts as well.
    QCOMPARE(count, 11);
    const SANE_Option_Descriptor *g = sane_get_option_descriptor(s.h(), 1);
    QCOMPARE(int(g->type), int(SANE_TYPE_GROUP));
    QCOMPARE(QByteArray(g->title), QByteArray("Grp"));
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(s.h(), s.option("speed"));
    QCOMPARE(d->size, 4);
    QCOMPARE(int(d->unit), int(SANE_UNIT_PERCENT));
    QCOMPARE(int(d->constraint_type), int(SANE_CONSTRAINT_WORD_LIST));
    // The first word of a SANE word list is its length, so the three values start at index 1.
    QCOMPARE(d->constraint.word_list[0], 3);
    QCOMPARE(d->constraint.word_list[1], SANE_FIX(12.5));
    QCOMPARE(s.get("speed"), QStringLiteral("50"));
    SANE_Int info = 0;
    // 90 is 40 away from 50 and 9.75 away from 99.75, so the option moves to 99.75 and reports the
    // change as inexact.
    QCOMPARE(s.set("speed", QStringLiteral("90"), &info), SANE_STATUS_GOOD);
    QCOMPARE(info, SANE_INFO_INEXACT);
    QCOMPARE(s.get("speed"), QStringLiteral("99.75"));
    // SET_AUTO brings back the value from the scenario line, 50. It is allowed because "speed" has
    // the AUTOMATIC capability, while the same call on "flag" further down is refused.
    QCOMPARE(sane_control_option(s.h(), s.option("speed"), SANE_ACTION_SET_AUTO, nullptr, &info), SANE_STATUS_GOOD);
    QCOMPARE(s.get("speed"), QStringLiteral("50"));

    d = sane_get_option_descriptor(s.h(), s.option("gamma"));
    QCOMPARE(d->size, 16);
    // 16 bytes are four words. The range is 0 to 255, so 300 and -1 are clamped each on its own,
    // and the backend writes the results 255 and 0 back into the caller's array.
    SANE_Word gamma[4] = {10, 300, -1, 255};
    QCOMPARE(sane_control_option(s.h(), s.option("gamma"), SANE_ACTION_SET_VALUE, gamma, &info), SANE_STATUS_GOOD);
    QCOMPARE(info, SANE_INFO_INEXACT);
    QCOMPARE(gamma[1], 255);
    QCOMPARE(gamma[2], 0);

    // INACTIVE outweighs SOFT_SELECT and SOFT_DETECT: both reading and writing are refused.
    QCOMPARE(s.get("hidden"), QStringLiteral("<INVAL>"));
    QCOMPARE(s.set("hidden", QStringLiteral("1")), SANE_STATUS_INVAL);
    QCOMPARE(s.set("calibrate", QString()), SANE_STATUS_GOOD);
    QCOMPARE(s.get("name"), QStringLiteral("abc"));
    // The capabilities can also be given as a number. 5 is SOFT_SELECT (1) plus SOFT_DETECT (4).
    QCOMPARE(sane_get_option_descriptor(s.h(), s.option("name"))->cap, 5);
    // Seven characters and the terminating zero fill the 8 bytes exactly.
    QCOMPARE(s.set("name", QStringLiteral("1234567")), SANE_STATUS_GOOD);
    // The first 8 bytes hold no terminating zero, so the value has to be refused and the old one
    // kept. set() cannot be used, as it would cut the text to seven characters.
    char longName[16] = "123456789";
    QCOMPARE(sane_control_option(s.h(), s.option("name"), SANE_ACTION_SET_VALUE, longName, nullptr), SANE_STATUS_INVAL);
    QCOMPARE(s.get("name"), QStringLiteral("1234567"));
    QCOMPARE(s.get("flag"), QStringLiteral("1"));
    QCOMPARE(s.set("sensor", QStringLiteral("1")), SANE_STATUS_INVAL);  // not SOFT_SELECT
    QCOMPARE(sane_control_option(s.h(), s.option("flag"), SANE_ACTION_SET_AUTO, nullptr, nullptr), SANE_STATUS_INVAL);
    // An INT option with a list of strings as its constraint, a mismatch that a program must
    // survive. The list is passed on as it is and does not limit the value, so 9 is accepted.
    d = sane_get_option_descriptor(s.h(), s.option("hostile"));
    QCOMPARE(int(d->constraint_type), int(SANE_CONSTRAINT_STRING_LIST));
    QCOMPARE(QByteArray(d->constraint.string_list[1]), QByteArray("b"));
    QCOMPARE(s.set("hostile", QStringLiteral("9")), SANE_STATUS_GOOD);
    d = sane_get_option_descriptor(s.h(), s.option("nullc"));
    QCOMPARE(int(d->constraint_type), int(SANE_CONSTRAINT_STRING_LIST));
    // The descriptor announces a string list but its pointer is null, so a reader has to test the
    // pointer and not just the constraint type.
    QVERIFY(!d->constraint.string_list);

    // The "set" lines are put before the "auto" lines, so this is not the order of the calls:
    // "auto speed" was made before "set gamma". Refused calls are included, gamma shows the values
    // before clamping, and the long name appears with the 8 characters that fit its size.
    QCOMPARE(s.log(QStringLiteral("set ")) + s.log(QStringLiteral("auto ")),
             (QStringList{QStringLiteral("set speed 90"), QStringLiteral("set gamma 10,300,-1,255"),
                          QStringLiteral("set hidden 1"), QStringLiteral("set calibrate"),
                          QStringLiteral("set name 1234567"), QStringLiteral("set name 12345678"),
                          QStringLiteral("set sensor 1"), QStringLiteral("set hostile 9"),
                          QStringLiteral("auto speed"), QStringLiteral("auto flag")}));
}

void TestFakescan::scanPage_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("paper");  // paper-size word, or "x0,y0,x1,y1" with user_define
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("ppl");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("bpl");
    // Pixels are millimetres * dpi / 25.4, rounded to the nearest: 210 * 300 / 25.4 = 2480.3 gives
    // 2480 and 297 * 300 / 25.4 = 3507.9 gives 3508. Three bytes per pixel make 7440 per line.
    QTest::newRow("Color 300 A4") << "Color" << 300 << "A4" << int(SANE_FRAME_RGB) << 8 << 2480 << 3508 << 7440;
    QTest::newRow("Gray 150 A5") << "Gray" << 150 << "A5" << int(SANE_FRAME_GRAY) << 8 << 874 << 1240 << 874;
    // 100.5 mm at 200 dpi is 791.3, so 791 pixels. At one bit each they need 98.9 bytes, rounded
    // up to 99.
    QTest::newRow("Lineart 200 custom") << "Lineart" << 200 << "0,0,100.5,150" << int(SANE_FRAME_GRAY) << 1 << 791
                                        << 1181 << 99;
    // These figures fit a sheet of 215 by 280 mm: 215 * 75 / 25.4 = 634.8 and 280 * 75 / 25.4 =
    // 826.8. A width of 215.9 mm would give 637 or 638 pixels.
    QTest::newRow("Color 75 Letter") << "Color" << 75 << "Letter" << int(SANE_FRAME_RGB) << 8 << 635 << 827 << 1905;
    // The size comes from the distance between the corners, not from the lower right one: 50 mm by
    // 20 mm at 600 dpi is 1181 by 472 pixels.
    QTest::newRow("Color 600 offset") << "Color" << 600 << "10,20,60,40" << int(SANE_FRAME_RGB) << 8 << 1181 << 472
                                      << 3543;
}

void TestFakescan::scanPage()
{
    QFETCH(QString, mode);
    QFETCH(int, dpi);
    QFETCH(QString, paper);
    QFETCH(int, format);
    QFETCH(int, depth);
    QFETCH(int, ppl);
    QFETCH(int, lines);
    QFETCH(int, bpl);
    Session s(nullptr);
    // A failing QCOMPARE leaves only the lambda, so each call must be followed by a check of
    // currentTestFailed.
    auto configure = [&] {
        QCOMPARE(st(s.open()), QStringLiteral("GOOD"));
        QCOMPARE(s.set("mode", mode), SANE_STATUS_GOOD);
        QCOMPARE(s.set("resolution", QString::number(dpi)), SANE_STATUS_GOOD);
        const QStringList corners = paper.split(QLatin1Char(','));
        // A custom area has four numbers separated by commas, while a paper word has no comma and
        // gives a single part.
        if (corners.size() == 4) {
            QCOMPARE(s.set("paper-size", QStringLiteral("user_define")), SANE_STATUS_GOOD);
            const char *names[] = {"tl-x", "tl-y", "br-x", "br-y"};
            for (int i = 0; i < 4; ++i) QCOMPARE(s.set(names[i], corners[i]), SANE_STATUS_GOOD);
        } else {
            QCOMPARE(s.set("paper-size", paper), SANE_STATUS_GOOD);
        }
    };
    configure();
    if (QTest::currentTestFailed()) return;

    // Zeroed, so that the memcmp below does not depend on leftover memory. The parameters are
    // taken before the start, during the scan and after the last byte.
    SANE_Parameters before{}, during{}, after{};
    QCOMPARE(sane_get_parameters(s.h(), &before), SANE_STATUS_GOOD);
    QCOMPARE(sane_start(s.h()), SANE_STATUS_GOOD);
    QCOMPARE(sane_get_parameters(s.h(), &during), SANE_STATUS_GOOD);
    QCOMPARE(int(during.format), format);
    QCOMPARE(during.depth, depth);
    QCOMPARE(during.pixels_per_line, ppl);
    QCOMPARE(during.lines, lines);
    QCOMPARE(during.bytes_per_line, bpl);
    QCOMPARE(during.last_frame, SANE_TRUE);
    // The parameters reported before the start must already be the final ones, field for field.
    QCOMPARE(std::memcmp(&before, &during, sizeof before), 0);

    int last;
    const QByteArray page = s.readAll(&last, 32768);
    QCOMPARE(st(last), QStringLiteral("EOF"));
    // EOF must come after exactly the announced size, for A4 in colour 7440 * 3508 = 26099520
    // bytes. The product is computed as qsizetype.
    QCOMPARE(page.size(), qsizetype(bpl) * lines);
    // n starts at 1 so that the 0 checked below must have been written by the read. A further read
    // after the end reports EOF again.
    SANE_Int n = 1;
    SANE_Byte b[16];
    QCOMPARE(sane_read(s.h(), b, 16, &n), SANE_STATUS_EOF);
    QCOMPARE(n, 0);
    QCOMPARE(sane_get_parameters(s.h(), &after), SANE_STATUS_GOOD);
    QCOMPARE(after.lines, lines);

    // A white page with dark marks (and, in colour, a blue logo).
    qint64 dark = 0, white = 0, blue = 0;
    const uchar *p = reinterpret_cast<const uchar *>(page.constData());
    // In SANE's one-bit format a set bit is black. The padding bits at the end of each line are
    // counted too, one per line for 791 pixels in 99 bytes, which is too little to matter for the
    // limits below.
    if (depth == 1) {
        for (char c : page) dark += qPopulationCount(quint8(c));
        white = qint64(page.size()) * 8 - dark;
    } else if (format == SANE_FRAME_GRAY) {
        for (char c : page) {
            dark += uchar(c) < 64;
            white += uchar(c) == 255;
        }
    } else {
        for (qsizetype i = 0; i + 2 < page.size(); i += 3) {
            dark += p[i] < 64 && p[i + 1] < 64 && p[i + 2] < 64;
            white += p[i] == 255 && p[i + 1] == 255 && p[i + 2] == 255;
            // Red must be dark and blue bright, so a pixel counted as dark above, with blue below
            // 64, cannot count here as well.
            blue += p[i] < 64 && p[i + 2] > 150;
        }
    }
    const qint64 pixels = qint64(ppl) * lines;
    // The limits are loose on purpose of the check: more than 60 percent pure white and more than
    // 1 percent dark, so the test does not depend on the exact drawing.
    QVERIFY2(white > pixels * 6 / 10, qPrintable(QStringLiteral("white %1 of %2").arg(white).arg(pixels)));
    QVERIFY2(dark > pixels / 100, qPrintable(QStringLiteral("dark %1 of %2").arg(dark).arg(pixels)));
    // The logo is demanded only of pages wider than 1000 pixels, which leaves out the 635 pixels
    // of the 75 dpi row.
    if (format == SANE_FRAME_RGB && ppl > 1000) QVERIFY(blue > 0);

    // The next sheet differs (page number pattern), a reopened device repeats sheet 1.
    QCOMPARE(sane_start(s.h()), SANE_STATUS_GOOD);
    const QByteArray page2 = s.readAll(&last, 32768);
    QCOMPARE(page2.size(), page.size());
    QVERIFY(page2 != page);
    configure();  // reopen: options back to their defaults, page numbers restart
    if (QTest::currentTestFailed()) return;
    QCOMPARE(sane_start(s.h()), SANE_STATUS_GOOD);
    QVERIFY(s.readAll(&last, 32768) == page);
}

void TestFakescan::startSequence_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("steps");  // "reopen" or the expected sane_start status
    // The start after the last sheet reports NO_DOCS once, and that report also refills the
    // feeder, so the fifth start succeeds.
    QTest::newRow("feeder 3") << QByteArray("feeder 3\n") << "Auto" << words("GOOD GOOD GOOD NO_DOCS GOOD");
    QTest::newRow("empty feeder") << QByteArray("feeder 0\n") << "ADF" << words("NO_DOCS NO_DOCS");
    QTest::newRow("flatbed never empty") << QByteArray("feeder 0\n") << "Flatbed" << words("GOOD GOOD GOOD GOOD");
    // flatbed_source names the source word that behaves as a flatbed. As a feeder with one sheet,
    // "ADF" would give NO_DOCS on the second start.
    QTest::newRow("other flatbed word") << QByteArray("feeder 1\nflatbed_source ADF\n") << "ADF" << words("GOOD GOOD GOOD");
    // Without the refill the count would be used up after one more sheet. Two sheets in a row
    // after the reopen show that it began again at 2.
    QTest::newRow("refill on open") << QByteArray("feeder 2\n") << "Auto"
                                    << words("GOOD reopen GOOD GOOD NO_DOCS GOOD");
    // A failed start does not use up the sheet: after the jam, sheets 2 and 3 still come before
    // NO_DOCS. The rule applies once, so sheet 2 of the refilled feeder starts normally.
    QTest::newRow("jam once at sheet 2") << QByteArray("feeder 3\nstart_status 2 JAMMED 1\n") << "Auto"
                                         << words("GOOD JAMMED GOOD GOOD NO_DOCS GOOD GOOD");
    // A rule without a count applies every time. Sheet 1 never starts, so the rule for sheet 2 is
    // not reached although it stands first.
    QTest::newRow("unlimited cover open") << QByteArray("feeder 2\nstart_status 2 JAMMED 1\nstart_status 1 COVER_OPEN\n")
                                       << "Auto" << words("COVER_OPEN COVER_OPEN");
    QTest::newRow("io error twice") << QByteArray("feeder 3\nstart_status 1 IO_ERROR 2\n") << "Auto"
                                    << words("IO_ERROR IO_ERROR GOOD GOOD");
    // Two rules for the same sheet are used up one after the other in the order of the file, first
    // 100 and then 42.
    QTest::newRow("integer statuses") << QByteArray("start_status 1 100 1\nstart_status 1 42 1\n") << "Auto"
                                      << words("100 42 GOOD");
    QTest::newRow("flatbed sheet numbers") << QByteArray("start_status 2 DEVICE_BUSY 1\n") << "Flatbed"
                                           << words("GOOD DEVICE_BUSY GOOD GOOD");
}

void TestFakescan::startSequence()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QString, source);
    QFETCH(QStringList, steps);
    // The added frame line makes each page only 64 * 4 = 256 bytes. The temporary text may end
    // with this statement, because the constructor has already written it to the file.
    Session s((scenario + "frame format=GRAY depth=8 ppl=64 lines=4\n").constData());
    QStringList got, starts;
    QCOMPARE(st(s.open()), QStringLiteral("GOOD"));
    QCOMPARE(s.set("source", source), SANE_STATUS_GOOD);
    for (const QString &step : steps) {
        if (step == QLatin1String("reopen")) {
            QCOMPARE(st(s.open()), QStringLiteral("GOOD"));
            // The new handle has the default source again, so the row's source must be set once
            // more.
            QCOMPARE(s.set("source", source), SANE_STATUS_GOOD);
            got << step;
            continue;
        }
        int r = sane_start(s.h());
        got << st(r);
        starts << QStringLiteral("start ") + st(r);
        if (r == SANE_STATUS_GOOD) {
            int last;
            // Each page is read to its end, so the next start asks for a new sheet and does not
            // interrupt a running one.
            QCOMPARE(s.readAll(&last).size(), 256);
            QCOMPARE(last, SANE_STATUS_EOF);
        } else {
            SANE_Int n;
            SANE_Byte b[4];
            QCOMPARE(sane_read(s.h(), b, 4, &n), SANE_STATUS_INVAL);  // no page
        }
    }
    QCOMPARE(got, steps);
    QCOMPARE(s.log(QStringLiteral("start ")), starts);
}

void TestFakescan::readStatus_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QList<int>>("bytes");      // bytes read per sheet before its last status
    QTest::addColumn<QStringList>("statuses");  // start status if not GOOD, else the status ending the reads
    QTest::addColumn<QStringList>("log");       // "read_status" lines of the call log
    // The rule names the sheet, the number of bytes to deliver first and the status that follows.
    // Sheet 2 has no rule and delivers its full 10000 bytes.
    QTest::newRow("io error after 1000") << QByteArray("read_status 1 1000 IO_ERROR\n") << QList<int>{1000, 10000}
                                         << words("IO_ERROR EOF") << QStringList{QStringLiteral("read_status IO_ERROR")};
    QTest::newRow("jam at once") << QByteArray("read_status 1 0 JAMMED\n") << QList<int>{0} << words("JAMMED")
                                 << QStringList{QStringLiteral("read_status JAMMED")};
    QTest::newRow("early EOF") << QByteArray("read_status 1 5000 EOF\n") << QList<int>{5000, 10000} << words("EOF EOF")
                               << QStringList{QStringLiteral("read_status EOF")};
    QTest::newRow("sheet 2, integer") << QByteArray("read_status 2 10 42\n") << QList<int>{10000, 10}
                                      << words("EOF 42") << QStringList{QStringLiteral("read_status 42")};
    // The sheet that failed in the middle is used up, so the next start finds the feeder empty.
    // After the refill sheet 1 is read in full, since the rule applied only once.
    QTest::newRow("times 1") << QByteArray("feeder 1\nread_status 1 7 COVER_OPEN 1\n") << QList<int>{7, 0, 10000}
                             << words("COVER_OPEN NO_DOCS EOF") << QStringList{QStringLiteral("read_status COVER_OPEN")};
    // At exactly the page size the injected status takes the place of the EOF. One byte more, as
    // in the next row, is never reached, so the page ends normally and nothing is logged.
    QTest::newRow("at the end") << QByteArray("read_status 1 10000 IO_ERROR\n") << QList<int>{10000}
                                << words("IO_ERROR") << QStringList{QStringLiteral("read_status IO_ERROR")};
    QTest::newRow("beyond the page") << QByteArray("read_status 1 10001 IO_ERROR\n") << QList<int>{10000}
                                     << words("EOF") << QStringList{};
}

void TestFakescan::readStatus()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QList<int>, bytes);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, log);
    // 100 * 100 pixels of one byte make the 10000 bytes that the table counts on.
    Session s((scenario + "frame format=GRAY depth=8 ppl=100 lines=100\n").constData());
    QCOMPARE(st(s.open()), QStringLiteral("GOOD"));
    QStringList got;
    QList<int> counts;
    for (int i = 0; i < statuses.size(); ++i) {
        int r = sane_start(s.h());
        if (r != SANE_STATUS_GOOD) {
            got << st(r);
            // A start that fails still adds a 0, which keeps the byte counts in step with the
            // statuses.
            counts << 0;
            continue;
        }
        int last;
        // The buffer does not divide the injected positions, so the backend must shorten a read to
        // stop there: 5000 bytes arrive as 4096 and then 904.
        counts << int(s.readAll(&last, 4096).size());
        got << st(last);
        // After an error the scan is cancelled before the next start. A page that ended with EOF
        // goes on to the next sheet without it.
        if (last != SANE_STATUS_EOF) sane_cancel(s.h());
    }
    QCOMPARE(got, statuses);
    QCOMPARE(counts, bytes);
    QCOMPARE(s.log(QStringLiteral("read_status ")), log);
}

void TestFakescan::emptyReads_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QList<int>>("emptyAt");  // bytes delivered before each empty read
    QTest::addColumn<QString>("last");        // status ending the reads ("GOOD": still empty after 500 reads)
    // The rule names the sheet, the position in bytes and the number of empty reads. All three
    // happen at 1000, since an empty read does not move the position.
    QTest::newRow("three after 1000") << QByteArray("empty_reads 1 1000 3\n") << QList<int>{1000, 1000, 1000}
                                      << QStringLiteral("EOF");
    QTest::newRow("two rules") << QByteArray("empty_reads 1 0 1\nempty_reads 1 4096 2\n")
                               << QList<int>{0, 4096, 4096} << QStringLiteral("EOF");
    // The empty read comes after the last byte and before the EOF, so a program must not take it
    // for the end of the page.
    QTest::newRow("before EOF") << QByteArray("empty_reads 1 10000 1\n") << QList<int>{10000} << QStringLiteral("EOF");
    QTest::newRow("other sheet") << QByteArray("empty_reads 2 0 5\n") << QList<int>{} << QStringLiteral("EOF");
    QTest::newRow("beyond the page") << QByteArray("empty_reads 1 10001\n") << QList<int>{} << QStringLiteral("EOF");
    // 500 entries, the same number at which the loop in emptyReads stops. Both have to be changed
    // together.
    QList<int> stalled;
    for (int i = 0; i < 500; ++i)
        stalled << 700;
    QTest::newRow("never delivers") << QByteArray("empty_reads 1 700\n") << stalled << QStringLiteral("GOOD");
}

void TestFakescan::emptyReads()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QList<int>, emptyAt);
    QFETCH(QString, last);
    Session s((scenario + "frame format=GRAY depth=8 ppl=100 lines=100\n").constData());
    QCOMPARE(st(s.open()), QStringLiteral("GOOD"));
    QCOMPARE(sane_start(s.h()), SANE_STATUS_GOOD);
    QList<int> got;
    int delivered = 0;
    int status = SANE_STATUS_GOOD;
    QByteArray buf(4096, '\0');
    // The limit ends the loop for a scenario that never delivers again, and status is then still
    // GOOD.
    while (got.size() < 500) {
        SANE_Int n = 0;
        status = sane_read(s.h(), reinterpret_cast<SANE_Byte *>(buf.data()), buf.size(), &n);
        if (status != SANE_STATUS_GOOD)
            break;
        if (n == 0)
            got << delivered;
        delivered += n;
    }
    QCOMPARE(got, emptyAt);
    QCOMPARE(st(status), last);
    if (last == QLatin1String("EOF"))
        QCOMPARE(delivered, 10000);
    // The log has one line per rule that took effect and not one per empty read: 500 empty reads
    // at 700 leave a single line. Rules that were not reached leave none.
    QCOMPARE(s.log(QStringLiteral("read_empty")).size(), emptyAt.isEmpty() ? 0 : scenario.count("empty_reads"));
}

void TestFakescan::frames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QList<int>>("params");  // format depth ppl lines bpl last_frame
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("maxChunk");
    // The page ends after 5000 bytes although the parameters still announce all 3508 lines. chunk
    // limits each read to 777 bytes, however large the buffer is.
    QTest::newRow("short page, chunks") << QByteArray("deliver=5000 chunk=777")
                                        << QList<int>{SANE_FRAME_RGB, 8, 2480, 3508, 7440, 1} << 5000 << 777;
    // With an unknown length and no deliver value the backend sends 6400 bytes, which is 10 lines
    // of 640.
    QTest::newRow("lines -1") << QByteArray("format=GRAY depth=8 ppl=640 lines=-1")
                              << QList<int>{SANE_FRAME_GRAY, 8, 640, -1, 640, 1} << 6400 << 6400;
    // Without a chunk limit the largest read is the buffer of 65536 bytes, as the 100000 bytes do
    // not fit into one.
    QTest::newRow("lines -1 deliver") << QByteArray("format=GRAY ppl=640 depth=8 lines=-1 deliver=100000")
                                      << QList<int>{SANE_FRAME_GRAY, 8, 640, -1, 640, 1} << 100000 << 65536;
    QTest::newRow("gray 16") << QByteArray("format=GRAY depth=16 ppl=100 lines=10")
                             << QList<int>{SANE_FRAME_GRAY, 16, 100, 10, 200, 1} << 2000 << 2000;
    // The line is packed as a whole: 157 * 3 = 471 bits need 59 bytes. Rounding each colour up to
    // 20 bytes would give 60.
    QTest::newRow("rgb 1") << QByteArray("format=RGB depth=1 ppl=157 lines=4")
                           << QList<int>{SANE_FRAME_RGB, 1, 157, 4, 59, 1} << 236 << 236;
    QTest::newRow("red, not last") << QByteArray("format=RED depth=8 ppl=50 lines=5 last_frame=0")
                                   << QList<int>{SANE_FRAME_RED, 8, 50, 5, 50, 0} << 250 << 250;
    // bpl may be larger than the pixels need, and the padding is delivered as well: 3 * 128 = 384
    // bytes.
    QTest::newRow("padded rows") << QByteArray("format=GRAY depth=8 ppl=100 lines=3 bpl=128")
                                 << QList<int>{SANE_FRAME_GRAY, 8, 100, 3, 128, 1} << 384 << 384;
    // A page without lines starts normally and reports EOF on the first read, so the largest chunk
    // is 0 too.
    QTest::newRow("zero lines") << QByteArray("lines=0 ppl=10") << QList<int>{SANE_FRAME_RGB, 8, 10, 0, 30, 1} << 0 << 0;
}

void TestFakescan::frames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QList<int>, params);
    QFETCH(int, total);
    QFETCH(int, maxChunk);
    Session s(("frame " + frame + "\n").constData());
    QCOMPARE(st(s.open()), QStringLiteral("GOOD"));
    QCOMPARE(sane_start(s.h()), SANE_STATUS_GOOD);
    SANE_Parameters p{};
    QCOMPARE(sane_get_parameters(s.h(), &p), SANE_STATUS_GOOD);
    QCOMPARE((QList<int>{int(p.format), p.depth, p.pixels_per_line, p.lines, p.bytes_per_line, p.last_frame}), params);
    int last;
    int chunk = 0;
    const QByteArray data = s.readAll(&last, 65536, &chunk);
    QCOMPARE(st(last), QStringLiteral("EOF"));
    QCOMPARE(int(data.size()), total);
    QCOMPARE(chunk, maxChunk);
}

void TestFakescan::cancelAndCallLog()
{
    // No option lines are given, so the options of the demo table are available for the calls
    // below.
    Session s("device docscan | Pellion | DemoScan 100 | sheetfed scanner\n"
              "feeder 1\n"
              "read_status 1 300 IO_ERROR\n");
    QCOMPARE(s.devices().size(), 1);
    QCOMPARE(st(s.open("fakescan:docscan")), QStringLiteral("GOOD"));
    QCOMPARE(s.set("mode", QStringLiteral("Lineart")), SANE_STATUS_GOOD);
    QCOMPARE(s.set("br-x", QStringLiteral("100.5")), SANE_STATUS_GOOD);
    // In 16.16 form this is 129007 / 65536, about 1.96849. The log is still expected to say
    // 1.9685, so the backend rounds its text more coarsely than fixedText does.
    QCOMPARE(s.set("br-y", QStringLiteral("1.9685")), SANE_STATUS_GOOD);
    QCOMPARE(s.set("brightness", QStringLiteral("-7")), SANE_STATUS_GOOD);
    QCOMPARE(s.get("br-x"), QStringLiteral("100.5"));  // GET is not logged
    SANE_Int info = 0;
    // "contrast" has no automatic setting, so the call is refused, yet it has its line in the log.
    QCOMPARE(sane_control_option(s.h(), s.option("contrast"), SANE_ACTION_SET_AUTO, nullptr, &info), SANE_STATUS_INVAL);
    SANE_Parameters p;
    QCOMPARE(sane_get_parameters(s.h(), &p), SANE_STATUS_GOOD);
    QCOMPARE(sane_start(s.h()), SANE_STATUS_GOOD);
    SANE_Byte buf[256];
    SANE_Int n = 0;
    QCOMPARE(sane_read(s.h(), buf, sizeof buf, &n), SANE_STATUS_GOOD);
    QCOMPARE(n, 256);
    // The status is set to come after 300 bytes, so the second read is cut to 300 - 256 = 44, and
    // only the third one returns the error.
    QCOMPARE(sane_read(s.h(), buf, sizeof buf, &n), SANE_STATUS_GOOD);
    QCOMPARE(n, 44);
    QCOMPARE(sane_read(s.h(), buf, sizeof buf, &n), SANE_STATUS_IO_ERROR);
    QCOMPARE(n, 0);
    sane_cancel(s.h());
    // After a cancel reads report CANCELLED, and they keep doing so. After a failed start, as in
    // startSequence, it is INVAL.
    QCOMPARE(sane_read(s.h(), buf, sizeof buf, &n), SANE_STATUS_CANCELLED);
    QCOMPARE(sane_read(s.h(), buf, sizeof buf, &n), SANE_STATUS_CANCELLED);
    QCOMPARE(sane_get_parameters(s.h(), &p), SANE_STATUS_GOOD);
    // The only sheet was used up by the scan that failed, and cancelling does not put it back.
    QCOMPARE(sane_start(s.h()), SANE_STATUS_NO_DOCS);
    QCOMPARE(sane_start(s.h()), SANE_STATUS_GOOD);  // refilled
    QCOMPARE(sane_set_io_mode(s.h(), SANE_FALSE), SANE_STATUS_GOOD);
    // The rule for sheet 1 has no count and would apply again at 300 bytes, but this single read
    // asks for 256.
    QCOMPARE(sane_read(s.h(), buf, sizeof buf, &n), SANE_STATUS_GOOD);
    sane_cancel(s.h());

    // The complete log in the order of the calls. Ordinary reads, reading an option and
    // sane_set_io_mode leave no line, and "read_status" appears only where the scenario injected a
    // status.
    const QStringList expected{
        QStringLiteral("init"), QStringLiteral("get_devices"), QStringLiteral("open docscan GOOD"),
        QStringLiteral("set mode Lineart"), QStringLiteral("set br-x 100.5"), QStringLiteral("set br-y 1.9685"),
        QStringLiteral("set brightness -7"), QStringLiteral("auto contrast"), QStringLiteral("parameters"),
        QStringLiteral("start GOOD"), QStringLiteral("read_status IO_ERROR"), QStringLiteral("cancel"),
        QStringLiteral("parameters"), QStringLiteral("start NO_DOCS"), QStringLiteral("start GOOD"),
        QStringLiteral("cancel")};
    QCOMPARE(s.log(), expected);
}

void TestFakescan::demoFolder()
{
    const QDir demo(QStringLiteral(FAKESCAN_DEMO_DIR));
    QFile dll(demo.filePath(QStringLiteral("dll.conf")));
    QVERIFY(dll.open(QIODevice::ReadOnly));
    // The names must match a whole line, so a commented-out backend would not be found.
    const QStringList backends = QString::fromUtf8(dll.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(backends.contains(QStringLiteral("fakescan")));
    QVERIFY(backends.contains(QStringLiteral("test")));
    QVERIFY(QFile::exists(demo.filePath(QStringLiteral("test.conf"))));

    // demo/scenario.txt read as a file gives the built-in table.
    QFile f(demo.filePath(QStringLiteral("scenario.txt")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QStringList tables[2];
    for (int k = 0; k < 2; ++k) {
        // Round 0 uses the built-in table and round 1 the text of the file. Each Session ends with
        // its round, so the second sane_init reads the new environment.
        Session s(k ? text.constData() : nullptr);
        QCOMPARE(s.devices(), QStringList{QStringLiteral("fakescan:docscan|Pellion|DemoScan 100|sheetfed scanner")});
        QCOMPARE(st(s.open()), QStringLiteral("GOOD"));
        SANE_Int count = 0;
        QCOMPARE(sane_control_option(s.h(), 0, SANE_ACTION_GET_VALUE, &count, nullptr), SANE_STATUS_GOOD);
        QCOMPARE(count, 15);
        for (int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor *d = sane_get_option_descriptor(s.h(), i);
            QVERIFY(d);
            // Covers name, type, unit, size, capabilities and kind of constraint. Titles, values
            // and the contents of the constraints are not compared.
            tables[k] << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(QString::fromUtf8(d->name)).arg(d->type).arg(d->unit)
                             .arg(d->size).arg(d->cap).arg(d->constraint_type);
        }
    }
    QCOMPARE(tables[1], tables[0]);
    // Keeps the comparison above from passing on two tables that are equally wrong. The numbers
    // are type INT (1), unit DPI (4), 4 bytes, capabilities 5 and a word list (2).
    QVERIFY(tables[0].join(QLatin1Char(';')).contains(QStringLiteral("resolution 1 4 4 5 2")));
}

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc file
// has to be included because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestFakescan)
#include "tst_fakescan.moc"
