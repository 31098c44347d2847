#ifndef CSPLASHSCREEN_H
#define CSPLASHSCREEN_H

#include <QPixmap>
#include <QSplashScreen>
#include <QString>

class QMovie;
class QTimer;

// Splash screen that can run an animation. The program starts without one.
class CSplashScreen : public QSplashScreen
{
    Q_OBJECT
public:
    explicit CSplashScreen(const QPixmap &pixmap);
    explicit CSplashScreen(const QString &gifname);
    ~CSplashScreen() override;

    void setGif(const QString &filename);

private slots:
    void slot_update();

private:
    QMovie *m_move = nullptr;
    int m_rotate = 0;
    QTimer *m_timer = nullptr;
};

#endif
