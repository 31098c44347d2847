/*
 * Keeps the list of scanned pages in an SQLite table, one row per page, through a connection owned
 * by the object. open() comes first; the methods that run SQL return false without a connection.
 * Reads share selectRows(), which turns result columns into CatalogueRow by position, and
 * statements without results go through exec(). A failing SQLite call leaves its text and code in
 * m_error and m_code, which busy() interprets; success does not clear them, so they mean something
 * only right after a failure.
 */
#include "pagecatalogue.h"

#include "fixedfolders.h"

#include <QByteArray>
#include <QFile>

#include <atomic>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// AUTOINCREMENT never hands out a deleted id again, so rows added later have larger ids than those
// before, which rowsAfter() relies on. The column order matters too: the SELECT * queries are read
// by position.
const char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS scanimage(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "path VARCHAR(1024),filename VARCHAR(1024),type VARCHAR(16),resolution INTEGER);";
const char kLastId[] = "select * from scanimage order by id desc limit 0,1;";
const char kAllRows[] = "SELECT * FROM scanimage;";

// The page writer and the GUI thread use the file at the same time; a reader
// must never make a page's insert fail.
constexpr int kBusyTimeoutMs = 5000;
// Copied into a connection by open(); changing it does not affect connections already open.
std::atomic<int> busyTimeoutMs{kBusyTimeoutMs};

// Finalises the statement whatever path leaves the scope.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    // Both are checked because preparing SQL with no statement in it succeeds with a null
    // statement.
    bool ok() const { return m_rc == SQLITE_OK && m_stmt; }
    sqlite3_stmt *get() const { return m_stmt; }
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed
    // because utf8 is gone when this returns.
    void bindText(int i, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(m_stmt, i, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

// The text is fetched before its length, since fetching may convert the value and change the byte
// count. An SQL NULL becomes a null QString.
QString columnText(sqlite3_stmt *stmt, int col)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, col)) : QString();
}

} // namespace

QString PageCatalogue::folderPath()
{
    return FixedFolders::catalogueFolder();
}

QString PageCatalogue::filePath()
{
    return folderPath() + QStringLiteral("/scanimage.db");
}

// Creates only the last folder of the path, so its parent must exist. Something else of that name,
// such as a plain file, gives false.
bool PageCatalogue::ensureFolder()
{
    const QByteArray folder = QFile::encodeName(folderPath());
    struct stat st;
    if (::stat(folder.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    return ::mkdir(folder.constData(), 0777) == 0;
}

void PageCatalogue::removeFile()
{
    const QString file = filePath();
    if (QFile::exists(file))
        QFile::remove(file);
}

void PageCatalogue::setDefaultBusyTimeout(int ms)
{
    busyTimeoutMs = ms;
}

PageCatalogue::PageCatalogue() = default;

PageCatalogue::~PageCatalogue()
{
    close();
}

bool PageCatalogue::open()
{
    // Opening again drops the earlier connection instead of leaking it.
    close();
    // Without a home folder there is no catalogue of this user to open.
    if (FixedFolders::home().isEmpty()) {
        m_error = QStringLiteral("HOME is not set");
        m_code = SQLITE_CANTOPEN;
        return false;
    }
    const QByteArray file = QFile::encodeName(filePath());
    if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails, and the error text lives in it,
        // so it is read before close() releases it.
        noteError();
        close();
        return false;
    }
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    return true;
}

void PageCatalogue::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// Call it straight after the failing call, before another SQLite call on the connection replaces
// the error. A null handle means SQLite could not even allocate one.
void PageCatalogue::noteError()
{
    m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    m_code = m_db ? sqlite3_errcode(m_db) : SQLITE_NOMEM;
}

// The low byte is the primary code, so extended codes match as well: 261, a busy variant, & 0xff
// is 5, SQLITE_BUSY.
bool PageCatalogue::busy() const
{
    return (m_code & 0xff) == SQLITE_BUSY || (m_code & 0xff) == SQLITE_LOCKED;
}

bool PageCatalogue::exec(const char *sql)
{
    if (!m_db)
        return false;
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        m_code = rc & 0xFF;
        m_error = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        // The message is allocated by SQLite and must be freed with its own function, after the
        // copy into m_error.
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Holds for this connection only. SQLite then no longer waits for data to reach the disk: a crash
// of the program loses nothing committed, but a power cut can damage the file.
bool PageCatalogue::skipDiskWaits()
{
    return exec("PRAGMA synchronous=OFF;");
}

bool PageCatalogue::createTable()
{
    return exec(kCreateTable);
}

// An empty catalogue gives true with id 0, which is below every generated id, so rowsAfter() with
// it returns every page added since.
bool PageCatalogue::lastId(int *id)
{
    *id = 0;
    if (!m_db)
        return false;
    Statement stmt(m_db, kLastId);
    if (!stmt.ok()) {
        noteError();
        // A catalogue deleted when the scanner was opened has no table yet:
        // that is an empty catalogue, not a failure.
        return m_error.startsWith(QLatin1String("no such table"));
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        *id = sqlite3_column_int(stmt.get(), 0);
        return true;
    }
    if (rc == SQLITE_DONE)
        return true;
    noteError();
    return false;
}

// Changes the wait of this connection alone, unlike setDefaultBusyTimeout(), and is lost at the
// next open().
void PageCatalogue::setBusyTimeout(int ms)
{
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

bool PageCatalogue::insertPage(const QString &path, const QString &filename, const QString &type, int resolution,
                               int *id)
{
    if (!m_db)
        return false;
    Statement stmt(m_db, "INSERT INTO scanimage(path,filename,type,resolution) VALUES(?,?,?,?);");
    if (!stmt.ok()) {
        noteError();
        return false;
    }
    stmt.bindText(1, path);
    stmt.bindText(2, filename);
    stmt.bindText(3, type);
    sqlite3_bind_int(stmt.get(), 4, resolution);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
        noteError();
        return false;
    }
    // The last rowid is kept per connection, so an insert made through another connection cannot
    // be returned here. id may be null when the caller does not need it.
    if (id)
        *id = int(sqlite3_last_insert_rowid(m_db));
    return true;
}

// The SQL must yield id, path, filename, type and resolution in that order. boundId is used only
// if the SQL has a parameter.
bool PageCatalogue::selectRows(const char *sql, int boundId, QList<CatalogueRow> *rows)
{
    rows->clear();
    if (!m_db)
        return false;
    Statement stmt(m_db, sql);
    if (!stmt.ok()) {
        noteError();
        return false;
    }
    if (sqlite3_bind_parameter_count(stmt.get()) > 0)
        sqlite3_bind_int(stmt.get(), 1, boundId);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        CatalogueRow row;
        row.id = sqlite3_column_int(stmt.get(), 0);
        row.path = columnText(stmt.get(), 1);
        row.filename = columnText(stmt.get(), 2);
        row.type = columnText(stmt.get(), 3);
        row.resolution = sqlite3_column_int(stmt.get(), 4);
        rows->append(row);
    }
    if (rc != SQLITE_DONE) {
        noteError();
        // All or nothing: rows read before the error are dropped, so a caller never takes a
        // partial list for the whole.
        rows->clear();
        return false;
    }
    return true;
}

bool PageCatalogue::pageById(int id, CatalogueRow *row)
{
    QList<CatalogueRow> rows;
    if (!selectRows("SELECT id,path,filename,type,resolution FROM scanimage WHERE id=?;", id, &rows))
        return false;
    if (rows.isEmpty()) {
        // SQLite sees no error in an empty result, so one is set here; its code does not count as
        // busy(). The caller's row stays untouched.
        m_error = QStringLiteral("no page with id %1").arg(id);
        m_code = SQLITE_NOTFOUND;
        return false;
    }
    *row = rows.first();
    return true;
}

bool PageCatalogue::rowsAfter(int id, QList<CatalogueRow> *rows)
{
    return selectRows("SELECT id,path,filename,type,resolution FROM scanimage WHERE id>? ORDER BY id;", id, rows);
}

bool PageCatalogue::allRows(QList<CatalogueRow> *rows)
{
    return selectRows("SELECT id,path,filename,type,resolution FROM scanimage ORDER BY id;", 0, rows);
}

bool PageCatalogue::allFilenames(QStringList *filenames)
{
    filenames->clear();
    QList<CatalogueRow> rows;
    if (!selectRows(kAllRows, 0, &rows))
        return false;
    for (const CatalogueRow &row : rows)
        filenames->append(row.filename);
    return true;
}

// An id that is not in the table is no failure: the statement completes without deleting anything
// and the result is true.
bool PageCatalogue::deleteRow(int id)
{
    if (!m_db)
        return false;
    Statement stmt(m_db, "DELETE FROM scanimage WHERE id=?;");
    if (!stmt.ok()) {
        noteError();
        return false;
    }
    sqlite3_bind_int(stmt.get(), 1, id);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
        noteError();
        return false;
    }
    return true;
}

// IMMEDIATE takes the write lock now instead of at the first write, waiting up to the busy
// timeout. Other connections cannot write until releaseWrites(). rebuild() cannot run in between
// on this object, as transactions do not nest.
bool PageCatalogue::holdWrites()
{
    return exec("BEGIN IMMEDIATE;");
}

void PageCatalogue::releaseWrites()
{
    // Autocommit is off only inside a transaction. Without the test, a ROLLBACK with nothing open
    // would fail and overwrite the stored error. Whatever this connection wrote since holdWrites()
    // is undone.
    if (m_db && !sqlite3_get_autocommit(m_db))
        exec("ROLLBACK;");
}

// Replaces the whole table with rows in the order given. Their ids are ignored and new ones count
// from 1: rows with ids 3, 7 and 9 come back as 1, 2 and 3, so ids remembered from before no
// longer apply.
bool PageCatalogue::rebuild(const QList<CatalogueRow> &rows)
{
    if (!m_db)
        return false;
    // DDL is transactional in SQLite: a failure anywhere rolls the whole
    // rewrite back and the old table stays.
    if (!exec("BEGIN IMMEDIATE;"))
        return false;
    auto fail = [this] {
        // The rollback may itself fail and set a new error; the first one is put back because it
        // tells why the rebuild stopped.
        const QString error = m_error;
        const int code = m_code;
        exec("ROLLBACK;");
        m_error = error;
        m_code = code;
        return false;
    };
    if (!exec("DROP TABLE IF EXISTS tmp;")
        || !exec("CREATE TABLE tmp(path VARCHAR(1024),filename VARCHAR(1024),type VARCHAR(16),resolution INTEGER);"))
        return fail();
    {
        Statement stmt(m_db, "INSERT INTO tmp(path,filename,type,resolution) VALUES(?,?,?,?);");
        if (!stmt.ok()) {
            noteError();
            return fail();
        }
        for (const CatalogueRow &row : rows) {
            // A statement that has run must be reset before its parameters can be bound again; on
            // the first pass this does nothing.
            sqlite3_reset(stmt.get());
            stmt.bindText(1, row.path);
            stmt.bindText(2, row.filename);
            stmt.bindText(3, row.type);
            sqlite3_bind_int(stmt.get(), 4, row.resolution);
            if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
                noteError();
                return fail();
            }
        }
    }
    // Dropping the table also drops its AUTOINCREMENT counter, hence the fresh numbering. ORDER BY
    // rowid keeps the order in which tmp was filled.
    if (!exec("DROP TABLE IF EXISTS scanimage;") || !exec(kCreateTable)
        || !exec("INSERT INTO scanimage(path,filename,type,resolution) "
                 "SELECT path,filename,type,resolution FROM tmp ORDER BY rowid;")
        || !exec("DROP TABLE tmp;"))
        return fail();
    // COMMIT can still fail, for instance when a reader outlasts the busy timeout; the transaction
    // then remains open and has to be rolled back.
    if (!exec("COMMIT;"))
        return fail();
    return true;
}
