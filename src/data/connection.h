#pragma once

#include "data/dberror.h"
#include "data/dialect.h"
#include "data/statementtrace.h"

#include <QObject>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>

// What the connection needs to open. The password is the plain text after Decode; it is
// never logged, shown or put into an error text.
struct ConnectionSettings
{
    Backend backend = Backend::Sqlite;
    QString server;   // cur.server; PostgreSQL host or SQL Server data source
    QString database; // catalog name; for SQLite the file cur.apppath + database + ".db"
    QString user;
    QString password;
    int port = 0;       // 0: the driver's default
    QString odbcDriver; // SQL Server only; FreeTDS when empty
    QString apppath;    // program folder, for the SQLite file
    // Seconds a statement (and on SQLite a wait for the write lock) may take.
    int timeoutSeconds = 60;
    // Set when the settings files could not be understood; open() then refuses with it.
    QString settingsError;

    // The SQLite database file these settings lead to.
    QString sqliteFile() const { return apppath + database + QStringLiteral(".db"); }
    // Where the settings came from, when that is worth telling after a failure ("Database.ini
    // has no [Database] section: the defaults were used").
    QString origin;
    // SQLite: whether opening may create a missing database file (the demo host creating the
    // database). The program opens an existing database only.
    bool createMissingFile = true;
};

// The settings in one line for a failure message: backend, server, port, database (or file),
// user and where they came from. Never the password.
QString describeSettings(const ConnectionSettings &settings);

// The one database connection every dataset and command is bound to. Keeps the provider
// errors of the last failure, as the error window lists them.
class TConnection : public QObject
{
    Q_OBJECT

public:
    // The Qt connection name is made unique from connectionName, so several connections
    // (a second station in a test) may be built from the same name.
    explicit TConnection(QString connectionName, QObject *parent = nullptr);
    ~TConnection() override;

    // Opens with these settings; false on failure, with errors() holding the provider errors.
    bool open(const ConnectionSettings &settings);
    void close();
    bool connected() const;
    // An SQLite file this station may only read (read-only file or storage): the stock can be
    // read, every write transaction is refused with readOnlyMessage().
    bool readOnly() const { return m_readOnly; }

    // While another station holds the stock's write lock, a write transaction asks this
    // handler now and then how long it has waited (ms; it may show a notice and keep the window
    // painted) and goes on waiting while it answers true, for at most lockWaitLimitMs(); it is
    // told -1 once the wait is over. Without a handler the transaction just waits, as long as
    // the connection's time-out allows.
    using LockWaitHandler = std::function<bool(int waitedMs)>;
    void setLockWaitHandler(LockWaitHandler handler) { m_lockWait = std::move(handler); }
    const LockWaitHandler &lockWaitHandler() const { return m_lockWait; }
    int lockWaitLimitMs() const;
    QString readOnlyMessage() const;

    QSqlDatabase database() const;
    const QString &connectionName() const { return m_connectionName; }
    const ConnectionSettings &settings() const { return m_settings; }
    const Dialect &dialect() const { return m_dialect; }
    // The statement in this backend's dialect; every statement the connection runs passes here.
    QString translate(const QString &sql) const
    {
        traceStatement(m_dialect, sql);
        return m_dialect.translate(sql);
    }

    // The provider errors of the last failure on this connection. setErrors blanks out the
    // value of every password option ("password=...", "PWD={...}") a provider may have echoed;
    // nothing else of a text is touched.
    const QStringList &errors() const { return m_errors; }
    void setErrors(QStringList errors);
    // Keeps the errors of a failed statement and returns the exception to throw. A statement
    // that failed because the connection to the server was lost says so in a line of its own
    // that names the server (lost() is then true).
    DbError failure(const QSqlError &error, const QString &context = {});
    DbError failure(const QString &message);

    // A connection to a database server can be lost (the server restarts, the network goes
    // down). The statement that finds it lost fails; the next one outside a write transaction
    // opens the connection again with the same settings, tried once per turn of the event loop
    // (one user action), tells the reopen handler (the window's status bar) and goes on. Inside
    // a write transaction nothing is ever run on a new connection: the transaction ends, undone
    // by the server, and says that nothing of it was written.
    bool lost() const { return m_lost; }
    // Before a statement: returns when the connection is open (reopening a lost one); throws
    // DbError when it is not and cannot be.
    void ensureOpen();
    // Whether a statement that just failed may be run once more on the connection opened again:
    // it found the connection lost, it only reads, and no write transaction is open.
    bool mayRetryAfterLoss(const QString &sql) const;
    using ReopenHandler = std::function<void(const QString &message)>;
    void setReopenHandler(ReopenHandler handler) { m_reopened = std::move(handler); }
    // The server as a failure message names it: host (and port) or the SQLite file.
    QString serverName() const;
    // Write transactions tell the connection while they are open.
    void transactionOpened() { ++m_openTransactions; }
    void transactionClosed() { m_openTransactions = std::max(0, m_openTransactions - 1); }
    bool inTransaction() const { return m_openTransactions > 0; }

    // The ODBC connection string for SQL Server, every value escaped (exposed for tests).
    static QString odbcConnectionString(const ConnectionSettings &settings);

signals:
    // The connection was opened again after it was lost: lists re-read what they show.
    void reopened();

private:
    bool openDatabase(const ConnectionSettings &settings);
    bool runAfterOpen(QSqlDatabase &db);
    void reopen();
    QStringList lostLines(const QString &english) const;
    bool openSqlite(QSqlDatabase &db, const ConnectionSettings &settings, int timeout);

    QString m_connectionName;
    bool m_readOnly = false;
    LockWaitHandler m_lockWait;
    ConnectionSettings m_settings;
    Dialect m_dialect;
    QStringList m_errors;
    bool m_everOpened = false;
    bool m_lost = false;
    bool m_reopenTried = false; // this turn of the event loop
    QStringList m_reopenErrors; // why the try failed
    int m_openTransactions = 0;
    ReopenHandler m_reopened;
};
