#ifndef CATALOGUELOCK_H
#define CATALOGUELOCK_H

// Another program holding the page catalogue: a second connection with an
// exclusive transaction, which makes every other connection wait out its
// busy timeout and then fail as busy.
#include "pagecatalogue.h"

#include <QFile>

#include <sqlite3.h>

class CatalogueLock
{
public:
    CatalogueLock()
    {
        if (sqlite3_open(QFile::encodeName(PageCatalogue::filePath()).constData(), &m_db) == SQLITE_OK
            && sqlite3_exec(m_db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK)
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

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

#endif
