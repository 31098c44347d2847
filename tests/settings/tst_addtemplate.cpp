// The template-name dialog: which names it lets through, and that every way
// out other than a confirmed name hands back an empty one.
#include "addtemplate.h"
#include "modalanswerer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

QLineEdit *field(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
}

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

class TestAddTemplate : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void waysOut_data();
    void waysOut();
};

void TestAddTemplate::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::newRow("blanks and digits") << "Scan 2024 b" << "";
    QTest::newRow("chinese") << "我的 模板" << "";
    QTest::newRow("signs") << "a-b_c+d=e" << "";
    QTest::newRow("empty") << "" << "";
    // "(" comes before "." in the set.
    QTest::newRow("set order") << "a.b(c" << "文件名字不能含有\"(\"";
    QTest::newRow("parentheses") << "scan(1)" << "文件名字不能含有\"(\"";
    QTest::newRow("slash") << "a/b" << "文件名字不能含有\"/\"";
    QTest::newRow("list separator") << "a;b" << "文件名字不能含有\";\"";
    QTest::newRow("double quote") << "a\"b" << "文件名字不能含有\"\"\"";
}

void TestAddTemplate::names()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);

    AddTemplate dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("模板名称"));
    ModalAnswerer answerer;
    QString textAfterRefusal;
    answerer.act([&](QWidget *w) {
        field(w)->setText(name);
        // Queued: the refusal box must not open inside the answerer's turn.
        QTimer::singleShot(0, button(w, "pushButton"), &QPushButton::click);
    });
    if (!refusal.isEmpty()) {
        answerer.press(); // the refusal box
        answerer.act([&](QWidget *w) {
            textAfterRefusal = field(w)->text();
            button(w, "pushButton_2")->click();
        });
    }

    dialog.clearLineEdit();
    const int result = dialog.exec();

    if (refusal.isEmpty()) {
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog.getTemplateName(), name);
        QCOMPARE(answerer.seen().size(), 1);
        return;
    }
    QCOMPARE(answerer.seen().size(), 3);
    QCOMPARE(answerer.seen().at(1).title, QStringLiteral("提示"));
    QCOMPARE(answerer.seen().at(1).text, refusal);
    // The dialog stayed open with the name as typed; the cancel then empties it.
    QCOMPARE(textAfterRefusal, name);
    QCOMPARE(dialog.getTemplateName(), QString());
}

void TestAddTemplate::waysOut_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "cancel";
    QTest::newRow("escape") << "escape";
    QTest::newRow("title-bar close") << "close";
}

void TestAddTemplate::waysOut()
{
    QFETCH(QString, how);
    AddTemplate dialog(nullptr);
    ModalAnswerer answerer;
    answerer.act([how](QWidget *w) {
        field(w)->setText(QStringLiteral("a;b/c"));
        if (how == QLatin1String("cancel"))
            button(w, "pushButton_2")->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(field(w), Qt::Key_Escape);
        else
            w->close();
    });
    // As for a rename: the field starts with the old name.
    dialog.setLineEdit(QStringLiteral("old name"));
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(dialog.getTemplateName(), QString());
}

QTEST_MAIN(TestAddTemplate)
#include "tst_addtemplate.moc"
