// Setting one option by name: what the fake backend receives for each type,
// and hostile descriptors that must be skipped without reading or writing
// outside a buffer.

#include "pellionsettingui.h"
#include "sanesandbox.h"

#include <QtTest>

#include <sane/sane.h>

#include <cstring>

namespace {

// The size column counts bytes, with four to a word: 1024 is a table of 256 words, 2048 one of
// 512, and "pair" holds two. Several rows combine a name, type, size or constraint in unusual ways
// to exercise the checks in plx_SetParam.
const char kScenario[] = R"(device dev | Pellion | PS-286 | sheetfed scanner
option                  | Standard     | GROUP  | NONE | 0    | 0 | none               |
option invert           | Invert       | BOOL   | NONE | 4    |   | none               | 0
option brightness       | Brightness   | INT    | NONE | 4    |   | range:-100,100,1   | 0
option tl-x             | Top-left x   | FIXED  | MM   | 4    |   | none               | 0
option mode             | Mode         | STRING | NONE | 32   |   | nullrange          | Color
option note             | Long text    | STRING | NONE | 200  |   | none               |
option gamma-table      | Gamma        | INT    | NONE | 1024 |   | range:0,255,1      |
option red-gamma-table  | Red gamma    | INT    | NONE | 2048 |   | range:0,255,1      |
option green-gamma-table| Green gamma  | STRING | NONE | 32   |   | none               |
option eject-paper      | Eject        | INT    | NONE | 4    |   | none               | 0
option calibrate        | Calibrate    | BUTTON | NONE | 0    |   | none               |
option pair             | Two words    | FIXED  | NONE | 8    |   | none               | 0,0
option flag             | Flag         | BOOL   | NONE | 4    |   | list:a,b           | 0
)";

QString gammaLine()
{
    QStringList words;
    for (int i = 0; i < 256; ++i)
        words << QString::number(i);
    return QStringLiteral("set gamma-table ") + words.join(QLatin1Char(','));
}

} // namespace

class TestPlxSetParam : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void setsByType_data();
    void setsByType();
    void fixedWord_data();
    void fixedWord();
    void unboundSendsNothing();

private:
    QStringList newSets();
    SANE_Word readWord(const char *name);

    SaneSandbox *m_sandbox = nullptr;
    SANE_Handle m_handle = nullptr;
    PellionSettingUI *m_dialog = nullptr;
    // Index of the first logged call that newSets hasn't looked at yet.
    int m_seen = 0;
};

void TestPlxSetParam::initTestCase()
{
    // The sandbox is set up before sane_init, and SANE requires sane_init before any other call.
    // The dialog gets the opened handle last.
    m_sandbox = new SaneSandbox({QStringLiteral("fakescan")}, QString::fromUtf8(kScenario));
    QCOMPARE(sane_init(nullptr, nullptr), SANE_STATUS_GOOD);
    QCOMPARE(sane_open("fakescan:dev", &m_handle), SANE_STATUS_GOOD);
    m_dialog = new PellionSettingUI;
    QCOMPARE(m_dialog->set_device(m_handle), 1);
}

void TestPlxSetParam::cleanupTestCase()
{
    // Reverse order of the setup: the dialog uses the handle, the handle must be closed before
    // sane_exit, and the sandbox goes last.
    delete m_dialog;
    sane_close(m_handle);
    sane_exit();
    delete m_sandbox;
}

// Returns the "set" lines logged since the previous call and moves the mark past them, so tests
// also call it just to discard older lines.
QStringList TestPlxSetParam::newSets()
{
    QStringList sets;
    const QStringList calls = m_sandbox->calls();
    for (int i = m_seen; i < calls.size(); ++i)
        if (calls.at(i).startsWith(QLatin1String("set")))
            sets << calls.at(i);
    m_seen = calls.size();
    return sets;
}

// Reads the raw word back from the backend, which shows the exact bits where a log line shows a
// formatted number. An unknown name gives -1, a value no row expects.
SANE_Word TestPlxSetParam::readWord(const char *name)
{
    SANE_Int n = 0;
    // In SANE, option 0 holds the number of options, itself included, so the search runs from 1 to
    // n - 1.
    sane_control_option(m_handle, 0, SANE_ACTION_GET_VALUE, &n, nullptr);
    for (SANE_Int i = 1; i < n; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(m_handle, i);
        if (d && d->name && std::strcmp(d->name, name) == 0) {
            SANE_Word w = 0;
            sane_control_option(m_handle, i, SANE_ACTION_GET_VALUE, &w, nullptr);
            return w;
        }
    }
    return -1;
}

void TestPlxSetParam::setsByType_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("nullValue");
    QTest::addColumn<QStringList>("expected");

    const QByteArray longText(100, 'x');
    QTest::newRow("bool") << QByteArray("invert") << QByteArray("1") << false
                          << QStringList{QStringLiteral("set invert 1")};
    QTest::newRow("int") << QByteArray("brightness") << QByteArray("-5") << false
                         << QStringList{QStringLiteral("set brightness -5")};
    QTest::newRow("int, trailing text") << QByteArray("brightness") << QByteArray("12abc") << false
                                        << QStringList{QStringLiteral("set brightness 12")};
    QTest::newRow("name in other case") << QByteArray("TL-X") << QByteArray("2.5") << false
                                        << QStringList{QStringLiteral("set tl-x 2.5")};
    QTest::newRow("string, null constraint") << QByteArray("mode") << QByteArray("Enable") << false
                                             << QStringList{QStringLiteral("set mode Enable")};
    QTest::newRow("string over 64 bytes") << QByteArray("note") << longText << false
                                          << QStringList{QStringLiteral("set note ") + QString::fromLatin1(longText)};
    // The option holds 32 bytes including the terminating zero: 31 characters just fit, while the
    // 32 of the next row don't, and nothing is sent rather than a shortened text.
    QTest::newRow("string filling the option") << QByteArray("mode") << QByteArray(31, 'x') << false
                                               << QStringList{QStringLiteral("set mode ") + QString(31, QLatin1Char('x'))};
    QTest::newRow("string one byte too long") << QByteArray("mode") << QByteArray(32, 'x') << false << QStringList();
    QTest::newRow("string longer than the option") << QByteArray("mode") << longText << false << QStringList();
    // The text is ignored for this option: the table comes from the dialog, whose gamma leaves it
    // at the identity.
    QTest::newRow("gamma table, any text") << QByteArray("gamma-table") << QByteArray("junk") << false
                                           << QStringList{gammaLine()};
    // 2048 bytes are 512 words, not the 256 entries of a table, so the option is skipped. The next
    // row has a matching kind of name but a string type, and is skipped too.
    QTest::newRow("gamma table of 512 words") << QByteArray("red-gamma-table") << QByteArray() << true << QStringList();
    QTest::newRow("gamma name on a string") << QByteArray("green-gamma-table") << QByteArray() << true
                                            << QStringList();
    QTest::newRow("button") << QByteArray("calibrate") << QByteArray() << true
                            << QStringList{QStringLiteral("set calibrate")};
    QTest::newRow("null value on an int") << QByteArray("eject-paper") << QByteArray() << true << QStringList();
    QTest::newRow("null value on a bool") << QByteArray("invert") << QByteArray() << true << QStringList();
    QTest::newRow("fixed of 2 words") << QByteArray("pair") << QByteArray("1") << false << QStringList();
    QTest::newRow("bool with a list constraint") << QByteArray("flag") << QByteArray("1") << false
                                                 << QStringList{QStringLiteral("set flag 1")};
    QTest::newRow("group (no name)") << QByteArray("") << QByteArray("1") << false << QStringList();
    QTest::newRow("unknown name") << QByteArray("no-such-option") << QByteArray("1") << false << QStringList();
}

void TestPlxSetParam::setsByType()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(bool, nullValue);
    QFETCH(QStringList, expected);
    newSets();
    // The flag is needed because constData() of a default QByteArray points to an empty string and
    // is not null.
    m_dialog->plx_SetParam(name.constData(), nullValue ? nullptr : value.constData());
    QCOMPARE(newSets(), expected);
}

void TestPlxSetParam::fixedWord_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("word");
    // A SANE fixed value has 16 fraction bits: 1.9685 * 65536 = 129007.6, cut to 129007. Rounding
    // would give 129008, as would rounding the negative row downwards, with a minus sign.
    QTest::newRow("1.9685") << QByteArray("1.9685") << 129007;
    QTest::newRow("2.5") << QByteArray("2.5") << 163840;
    QTest::newRow("negative truncates toward zero") << QByteArray("-1.9685") << -129007;
    // Values beyond the word are held at its maximum. The next row then has to read 0, which shows
    // that unparsable text is written as zero and doesn't leave the old word in place.
    QTest::newRow("out of the word's range") << QByteArray("1e12") << 2147483647;
    QTest::newRow("not a number") << QByteArray("abc") << 0;
}

void TestPlxSetParam::fixedWord()
{
    QFETCH(QByteArray, text);
    QFETCH(int, word);
    m_dialog->plx_SetParam("tl-x", text.constData());
    QCOMPARE(readWord("tl-x"), SANE_Word(word));
}

void TestPlxSetParam::unboundSendsNothing()
{
    newSets();
    // This dialog never gets a set_device call. Setting an option on it, a button included,
    // reports success but reaches no device, so the log stays as it was.
    PellionSettingUI unbound;
    QCOMPARE(unbound.plx_SetParam("invert", "1"), SANE_STATUS_GOOD);
    QCOMPARE(unbound.plx_SetParam("calibrate", nullptr), SANE_STATUS_GOOD);
    QCOMPARE(newSets(), QStringList());
}

QTEST_MAIN(TestPlxSetParam)
#include "tst_plxsetparam.moc"
