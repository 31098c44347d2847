#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>

ModalAnswerer::ModalAnswerer(QObject *parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start(20);
}

void ModalAnswerer::press(const QString &buttonText)
{
    m_answers.append([buttonText](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (buttonText.isEmpty()) {
            if (dialog)
                dialog->accept();
            return;
        }
        for (QAbstractButton *button : w->findChildren<QAbstractButton *>()) {
            if (button->text().remove(QLatin1Char('&')) == buttonText) {
                button->click();
                return;
            }
        }
        qWarning("ModalAnswerer: no button \"%s\"; rejecting", qPrintable(buttonText));
        if (dialog)
            dialog->reject();
    });
}

void ModalAnswerer::act(std::function<void(QWidget *)> action)
{
    m_answers.append(std::move(action));
}

void ModalAnswerer::poll()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w || w == m_handled || !w->isVisible())
        return;
    // The busy note and the export progress come and go by themselves, and
    // only when the work runs long (a loaded machine, a sanitizer build):
    // they are no boxes, and must not take the answer meant for the box
    // that follows.
    if (w->inherits("WaitingDialog") || w->inherits("ProgressDialog"))
        return;
    m_handled = w;

    SeenDialog seen;
    seen.className = QString::fromLatin1(w->metaObject()->className());
    seen.title = w->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        seen.text = box->text();
        for (QAbstractButton *button : box->buttons())
            seen.buttons.append(button->text().remove(QLatin1Char('&')));
    } else {
        for (QAbstractButton *button : w->findChildren<QAbstractButton *>())
            seen.buttons.append(button->text().remove(QLatin1Char('&')));
    }
    m_seen.append(seen);

    if (!m_answers.isEmpty()) {
        m_answers.takeFirst()(w);
    } else if (auto *dialog = qobject_cast<QDialog *>(w)) {
        dialog->reject();
    }
}
