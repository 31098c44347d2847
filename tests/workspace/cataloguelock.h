#ifndef CATALOGUELOCK_H
#define CATALOGUELOCK_H

// Another program holding the page catalogue: a second connection in a
// transaction of its own. Holding everything, it makes every other
// connection wait out its busy timeout and then fail as busy; holding the
// writes only, others still read but fail as busy when they write.
#include "pagecatalogue.h"

#include <QFile>
#include <QTimer>
#include <QWidget>

#include <sqlite3.h>

class CatalogueLock
{
public:
    enum Hold { Everything, Writes };

    explicit CatalogueLock(Hold hold = Everything)
    {
        const char *begin = hold == Everything ? "BEGIN EXCLUSIVE;" : "BEGIN IMMEDIATE;";
        if (sqlite3_open(QFile::encodeName(PageCatalogue::filePath()).constData(), &m_db) == SQLITE_OK
            && sqlite3_exec(m_db, begin, nullptr, nullptr, nullptr) == SQLITE_OK)
            m_held = true;
    }
    ~CatalogueLock()
    {
        release();
        sqlite3_close(m_db);
    }
    CatalogueLock(const CatalogueLock &) = delete;
    CatalogueLock &operator=(const CatalogueLock &) = delete;

    bool held() const { return m_held; }
    void release()
    {
        if (m_held)
            sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        m_held = false;
    }
    // Lets go once note is seen, which a window frozen in the wait for this
    // lock never gets to show.
    void releaseOnceShown(const QWidget *note)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, note] {
            if (note->isVisible())
                release();
        });
        m_poll.start(20);
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
    QTimer m_poll;
};

#endif
