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
    void enterConfirms_data();
    void enterConfirms();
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

void TestAddTemplate::enterConfirms_data()
{
    QTest::addColumn<QString>("start"); // what the caller put in the field
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::newRow("new template") << "" << "scan 2" << "";
    // Giving a new name: the old one goes as the new one is typed.
    QTest::newRow("new name") << "old" << "new 2" << "";
    QTest::newRow("old name kept") << "old" << "" << "";
    QTest::newRow("checked all the same") << "" << "a/b" << "文件名字不能含有\"/\"";
}

// A user types the name and presses Enter, twice with the same dialog: the
// typing lands in the field and Enter is "确定", with its check.
void TestAddTemplate::enterConfirms()
{
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);

    AddTemplate dialog(nullptr);
    for (int use = 0; use < 2; ++use) {
        ModalAnswerer answerer;
        QWidget *focused = nullptr;
        bool defaultIsConfirm = false;
        answerer.act([&](QWidget *w) {
            focused = QApplication::focusWidget();
            defaultIsConfirm = button(w, "pushButton")->isDefault() && !button(w, "pushButton_2")->isDefault();
            if (!focused)
                return;
            QTest::keyClicks(focused, typed);
            // Queued: a refusal box must not open inside the answerer's turn.
            QTimer::singleShot(0, focused, [focused] { QTest::keyClick(focused, Qt::Key_Return); });
        });
        if (!refusal.isEmpty()) {
            answerer.press(); // the refusal box
            answerer.act([](QWidget *w) { button(w, "pushButton_2")->click(); });
        }
        dialog.setLineEdit(start);
        const int result = dialog.exec();

        QCOMPARE(focused, static_cast<QWidget *>(field(&dialog)));
        QVERIFY(defaultIsConfirm);
        if (refusal.isEmpty()) {
            QCOMPARE(result, int(QDialog::Accepted));
            QCOMPARE(dialog.getTemplateName(), typed.isEmpty() ? start : typed);
            QCOMPARE(answerer.seen().size(), 1);
        } else {
            QCOMPARE(answerer.seen().size(), 3);
            QCOMPARE(answerer.seen().at(1).text, refusal);
            QCOMPARE(dialog.getTemplateName(), QString());
        }
        // The next use starts in the field again, after "取消" had the focus.
        button(&dialog, "pushButton_2")->setFocus();
    }
}

QTEST_MAIN(TestAddTemplate)
#include "tst_addtemplate.moc"
