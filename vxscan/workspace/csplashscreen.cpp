/*
 * Animates a splash screen by polling: a 100 ms timer copies the running movie's current frame
 * into the splash pixmap.
 */
#include "csplashscreen.h"

#include <QByteArray>
#include <QDebug>
#include <QMovie>
#include <QTimer>

CSplashScreen::CSplashScreen(const QPixmap &pixmap)
    : QSplashScreen(pixmap)
{
}

CSplashScreen::CSplashScreen(const QString &gifname)
    : QSplashScreen(QPixmap())
{
    setGif(gifname);
}

CSplashScreen::~CSplashScreen()
{
    // The movie has no parent to delete it, unlike the timer.
    delete m_move;
}

void CSplashScreen::setGif(const QString &filename)
{
    qDebug() << filename;
    delete m_move;
    m_move = new QMovie(filename, QByteArray());
    m_move->start();
    // One timer serves every animation set.
    if (!m_timer) {
        // Started only once m_move is set, so slot_update never meets a null movie.
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &CSplashScreen::slot_update);
        m_timer->start(100);
    }
}

void CSplashScreen::slot_update()
{
    setPixmap(m_move->currentPixmap());
    repaint();
}
