#ifndef PAGECATALOGUE_H
#define PAGECATALOGUE_H

#include "cataloguerow.h"

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

// The page catalogue of the current run: "scanimage.db" in "scan-image" of
// the home folder, table scanimage. Each user opens its own connection; none
// is shared between threads. Values are always bound, never spliced.
class PageCatalogue
{
public:
    static QString folderPath();
    static QString filePath();
    // Creates the folder (mode 0777 less the umask) when it is missing.
    static bool ensureFolder();
    static void removeFile();
    // How long each new connection waits for another one's lock. Tests
    // shorten it to meet a locked catalogue without long waits.
    static void setDefaultBusyTimeout(int ms);

    PageCatalogue();
    ~PageCatalogue();
    PageCatalogue(const PageCatalogue &) = delete;
    PageCatalogue &operator=(const PageCatalogue &) = delete;

    bool open();
    void close();
    bool isOpen() const { return m_db != nullptr; }
    void setBusyTimeout(int ms);

    bool createTable();
    // This connection's statements no longer wait for the disk. The
    // catalogue lives for one run (every run starts it empty), so a crash
    // of the system costs it nothing that the waits would have kept; the
    // journal still keeps it whole if the program fails. The statement
    // reads the schema: call it once that is read (after createTable), or
    // it waits for a catalogue held by others.
    bool skipDiskWaits();
    // Last id, 0 when the table is empty or does not exist yet.
    bool lastId(int *id);
    // id, when given, receives the new row's id from this connection.
    bool insertPage(const QString &path, const QString &filename, const QString &type, int resolution,
                    int *id = nullptr);
    bool pageById(int id, CatalogueRow *row);
    bool rowsAfter(int id, QList<CatalogueRow> *rows);
    bool allRows(QList<CatalogueRow> *rows);
    bool allFilenames(QStringList *filenames);
    bool deleteRow(int id);
    // Keeps every other connection from writing until releaseWrites or
    // close; waits out the busy timeout for a writer already in.
    bool holdWrites();
    void releaseWrites();
    // Rewrites the table with exactly these rows in this order, numbered
    // 1..n. All or nothing: a failure leaves the table as it was.
    bool rebuild(const QList<CatalogueRow> &rows);

    QString lastError() const { return m_error; }
    // The last failure met another connection's lock: worth a retry later.
    bool busy() const;

private:
    bool exec(const char *sql);
    bool selectRows(const char *sql, int boundId, QList<CatalogueRow> *rows);
    void noteError();

    sqlite3 *m_db = nullptr;
    QString m_error;
    int m_code = 0;
};

#endif
