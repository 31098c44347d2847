#ifndef MODALANSWERER_H
#define MODALANSWERER_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

// What a modal box showed when it was answered.
struct SeenDialog
{
    QString className;
    QString title;
    QString text;
    QStringList buttons;
};

// Answers modal message boxes and dialogs so GUI flows run headless. Each
// modal widget that appears takes the next queued answer; with none queued it
// is recorded and rejected, so a test never hangs on a box. The program's
// busy note and export progress are passed over.
class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    explicit ModalAnswerer(QObject *parent = nullptr);

    // Press the button whose text is buttonText (for a QMessageBox or any
    // QDialog); an empty text accepts the dialog.
    void press(const QString &buttonText = QString());
    // Run an action on the dialog instead (fill fields, then accept...).
    void act(std::function<void(QWidget *)> action);

    const QList<SeenDialog> &seen() const { return m_seen; }
    void clear() { m_seen.clear(); }

private:
    void poll();

    QTimer m_timer;
    QPointer<QWidget> m_handled;
    QList<std::function<void(QWidget *)>> m_answers;
    QList<SeenDialog> m_seen;
};

#endif
