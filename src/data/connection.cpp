#include "data/connection.h"

#include "base/strtools.h"
#include "data/collation.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <QUrl>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QAtomicInt connectionSerial;

// An ODBC connection-string value: braces around it and every "}" doubled, so no quote,
// brace, semicolon or "=" inside a value can end it or start another key.
QString odbcValue(const QString &value)
{
    QString escaped = value;
    escaped.replace(u'}', u"}}"_s);
    return u"{"_s + escaped + u"}"_s;
}

// The value of a password option as a connection string or a driver writes it, quoted ('...'
// with \' or '' inside), in braces ({...} with }} inside) or bare (up to a ";" or a blank), is
// blanked; the rest of the text is left exactly as the provider wrote it. The password itself
// is never searched for: a short or common one would garble every message it occurs in, and
// the blanks would tell where it occurs.
QString scrub(QString text)
{
    static const QRegularExpression option(
        u"\\b(password|pwd)(\\s*=\\s*)(?:'(?:[^'\\\\]|\\\\.|'')*'|\\{(?:[^}]|\\}\\})*\\}|[^;\\s]*)"_s,
        QRegularExpression::CaseInsensitiveOption);
    text.replace(option, u"\\1\\2****"_s);
    return text;
}

// What a driver reports when the server went away under a statement: PostgreSQL (libpq) and
// SQL Server (ODBC, FreeTDS) in their own words.
bool reportsLostConnection(const QSqlError &error)
{
    static const QStringList signs{u"server closed the connection unexpectedly"_s,
                                   u"no connection to the server"_s,
                                   u"terminating connection due to administrator command"_s,
                                   u"could not receive data from server"_s,
                                   u"could not send data to server"_s,
                                   u"connection to server was lost"_s,
                                   u"Communication link failure"_s,
                                   u"General network error"_s,
                                   u"Write to the server failed"_s,
                                   u"Read from the server failed"_s};
    const QString text = error.databaseText() + u'\n' + error.driverText();
    return std::any_of(signs.cbegin(), signs.cend(), [&text](const QString &sign) {
        return text.contains(sign, Qt::CaseInsensitive);
    });
}

// SQLite's primary result codes for a full disk and a failed read or write of the file.
bool sqliteCode(const QSqlError &error, int code)
{
    bool ok = false;
    const int native = error.nativeErrorCode().toInt(&ok) & 0xFF;
    return ok && native == code;
}

// A statement that only reads: run again on a new connection, it changes nothing.
bool onlyReads(const QString &sql)
{
    static const QRegularExpression reading(u"^[\\s(]*(select|with)\\b"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return reading.match(sql).hasMatch();
}

// SQLite refused to write (SQLITE_READONLY) or to open the files it writes beside the database
// (SQLITE_CANTOPEN): the extended codes carry the primary code in their low byte.
bool refusedWriting(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    return ok && (code == 8 || code == 14);
}

} // namespace

QString describeSettings(const ConnectionSettings &settings)
{
    const auto orNone = [](const QString &value) { return value.isEmpty() ? u"(none)"_s : value; };
    QStringList parts{u"backend "_s + Dialect::backendName(settings.backend)};
    if (settings.backend == Backend::Sqlite) {
        parts << u"database file "_s + QDir::toNativeSeparators(settings.sqliteFile());
    } else {
        parts << u"server "_s + orNone(settings.server);
        parts << (settings.port > 0 ? u"port "_s + QString::number(settings.port)
                                    : u"the default port"_s);
        parts << u"database "_s + orNone(settings.database);
        parts << u"user "_s + orNone(settings.user);
        if (settings.backend == Backend::SqlServer)
            parts << u"ODBC driver "_s +
                         (settings.odbcDriver.isEmpty() ? u"FreeTDS"_s : settings.odbcDriver);
    }
    QString text = u"Connection settings used: "_s + parts.join(u", "_s) + u'.';
    if (!settings.origin.isEmpty())
        text += u' ' + settings.origin;
    return text;
}

TConnection::TConnection(QString connectionName, QObject *parent)
    : QObject(parent), m_connectionName(connectionName + u'#' +
                                        QString::number(connectionSerial.fetchAndAddRelaxed(1)))
{}

TConnection::~TConnection()
{
    close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

QString TConnection::odbcConnectionString(const ConnectionSettings &settings)
{
    QString s = u"Driver="_s +
                odbcValue(settings.odbcDriver.isEmpty() ? u"FreeTDS"_s : settings.odbcDriver);
    s += u";Server="_s + odbcValue(settings.server);
    if (settings.port > 0)
        s += u";Port="_s + odbcValue(QString::number(settings.port));
    s += u";Database="_s + odbcValue(settings.database);
    s += u";UID="_s + odbcValue(settings.user);
    s += u";PWD="_s + odbcValue(settings.password);
    s += u";ClientCharset="_s + odbcValue(u"UTF-8"_s);
    return s;
}

bool TConnection::open(const ConnectionSettings &settings)
{
    close();
    m_errors.clear();
    m_readOnly = false;
    m_lost = false;
    m_everOpened = false;
    m_reopenTried = false;
    m_reopenErrors.clear();
    m_settings = settings;
    m_dialect = Dialect(settings.backend);
    if (openDatabase(settings)) {
        m_everOpened = true;
        return true;
    }
    // A failure says which settings it was tried with, so that a missing or mistyped settings
    // file is seen at once.
    QStringList errors = m_errors;
    errors << describeSettings(settings);
    setErrors(errors);
    return false;
}

bool TConnection::openDatabase(const ConnectionSettings &settings)
{
    if (!settings.settingsError.isEmpty()) {
        setErrors({settings.settingsError});
        return false;
    }
    const int timeout = settings.timeoutSeconds > 0 ? settings.timeoutSeconds : 60;

    // A driver change needs a fresh registration; nothing else holds the old handle.
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(m_dialect.driverName(), m_connectionName);
    if (!db.isValid()) {
        setErrors({u"The database driver %1 is not available."_s.arg(m_dialect.driverName())});
        return false;
    }

    switch (settings.backend) {
    case Backend::Sqlite: {
        if (!openSqlite(db, settings, timeout))
            return false;
        // Names sort in Persian order on every connection of the file.
        QString collationError;
        if (!registerNameCollation(db, &collationError)) {
            setErrors({collationError});
            db.close();
            return false;
        }
        return true;
    }
    case Backend::Postgres:
        db.setHostName(settings.server);
        if (settings.port > 0)
            db.setPort(settings.port);
        db.setDatabaseName(settings.database);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        break;
    case Backend::SqlServer:
        // User and password go only into the escaped string: the driver would append them
        // to it unescaped.
        db.setDatabaseName(odbcConnectionString(settings));
        db.setConnectOptions(u"SQL_ATTR_CONNECTION_TIMEOUT=%1"_s.arg(timeout));
        break;
    }

    if (!db.open()) {
        setErrors(DbError::providerErrorsOf(db.lastError()));
        db.close();
        return false;
    }
    return runAfterOpen(db);
}

bool TConnection::runAfterOpen(QSqlDatabase &db)
{
    if (m_settings.backend != Backend::Postgres)
        return true;
    const int timeout = m_settings.timeoutSeconds > 0 ? m_settings.timeoutSeconds : 60;
    QSqlQuery q(db);
    if (!q.exec(u"SET statement_timeout = %1"_s.arg(timeout * 1000))) {
        setErrors(DbError::providerErrorsOf(q.lastError()));
        q = QSqlQuery();
        db.close();
        return false;
    }
    return true;
}

bool TConnection::openSqlite(QSqlDatabase &db, const ConnectionSettings &settings, int timeout)
{
    const QString file = settings.sqliteFile();
    if (!settings.createMissingFile && !QFileInfo::exists(file)) {
        setErrors({u"The database file %1 does not exist."_s.arg(QDir::toNativeSeparators(file))});
        return false;
    }
    const QString busy = u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(timeout * 1000);
    db.setDatabaseName(file);
    db.setConnectOptions(busy);
    // SQLite opens a file it may not write for reading without a word, and a WAL file needs
    // no write to confirm its journal mode: whether this station may write is asked first.
    QSqlError error;
    if (!QFileInfo::exists(file) || QFile(file).open(QIODevice::ReadWrite)) {
        if (db.open()) {
            QSqlQuery q(db);
            // Several stations may share the file: readers then never block the writer.
            if (q.exec(u"PRAGMA journal_mode=WAL"_s))
                return true;
            error = q.lastError();
        } else {
            error = db.lastError();
        }
        db.close();
        if (!QFileInfo::exists(file) || !refusedWriting(error)) {
            setErrors(DbError::providerErrorsOf(error));
            return false;
        }
    }

    // A file this station may not write (a read-only file, folder or medium) is opened for
    // reading. A WAL file needs its shared-memory file beside it even to be read; where none
    // exists and none can be made, no station is writing it, and it is read as immutable.
    const QString uri =
        QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded);
    for (const QString &query : {u"?mode=ro"_s, u"?mode=ro&immutable=1"_s}) {
        db.setDatabaseName(uri + query);
        db.setConnectOptions(busy + u";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"_s);
        if (db.open()) {
            QSqlQuery probe(db);
            if (probe.exec(u"select count(*) from sqlite_master"_s) && probe.next()) {
                m_readOnly = true;
                return true;
            }
        }
        db.close();
    }
    setErrors(error.isValid() ? DbError::providerErrorsOf(error)
                              : QStringList{u"The database file %1 cannot be read."_s.arg(
                                    QDir::toNativeSeparators(file))});
    return false;
}

int TConnection::lockWaitLimitMs() const
{
    // A station never waits longer than half a minute for another one: the user is told then.
    const int timeout = m_settings.timeoutSeconds > 0 ? m_settings.timeoutSeconds : 60;
    return std::min(timeout, 30) * 1000;
}

QString TConnection::readOnlyMessage() const
{
    return u"The database file %1 is read-only for this station: the stock can be read, "
           "nothing can be recorded."_s.arg(QDir::toNativeSeparators(m_settings.sqliteFile()));
}

void TConnection::close()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
}

bool TConnection::connected() const
{
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase TConnection::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void TConnection::setErrors(QStringList errors)
{
    for (QString &e : errors)
        e = scrub(e);
    m_errors = std::move(errors);
}

QString TConnection::serverName() const
{
    switch (m_settings.backend) {
    case Backend::Sqlite:
        return QDir::toNativeSeparators(m_settings.sqliteFile());
    case Backend::Postgres:
    case Backend::SqlServer:
        break;
    }
    const QString host = m_settings.server.isEmpty() ? u"localhost"_s : m_settings.server;
    return m_settings.port > 0 ? host + u':' + QString::number(m_settings.port) : host;
}

QStringList TConnection::lostLines(const QString &english) const
{
    // The server in double quotes: the Persian translation names it from there.
    return {english.arg(serverName(), m_settings.database)};
}

DbError TConnection::failure(const QSqlError &error, const QString &context)
{
    QStringList errors = DbError::providerErrorsOf(error);
    const bool server = m_dialect.backend() != Backend::Sqlite;
    if (server && m_everOpened && !m_lost &&
        (reportsLostConnection(error) || !database().isOpen())) {
        // Nothing more runs on it: the next statement opens a new one (ensureOpen).
        m_lost = true;
        close();
        errors << lostLines(u"Lost the connection to the database server \"%1\" (database %2): "
                            "what was being done was not done, and nothing of it was written."_s);
    } else if (!connected() && errors.isEmpty()) {
        errors << u"The database connection is not open."_s;
    }
    if (!server) {
        // SQLite's own words do not say which file: the user is told.
        const QString file = QDir::toNativeSeparators(m_settings.sqliteFile());
        if (sqliteCode(error, 13))
            errors << u"The database file \"%1\" could not be written: the disk is full."_s.arg(
                file);
        else if (sqliteCode(error, 10))
            errors << u"The database file \"%1\" could not be read or written: the disk failed "
                      "(I/O error)."_s.arg(file);
    }
    setErrors(errors);
    return DbError(m_errors, scrub(context));
}

bool TConnection::mayRetryAfterLoss(const QString &sql) const
{
    return m_lost && m_openTransactions == 0 && !m_reopenTried && onlyReads(sql);
}

void TConnection::ensureOpen()
{
    if (connected())
        return;
    if (!m_lost)
        throw failure(u"The database connection is not open."_s);
    if (m_openTransactions > 0) {
        // A transaction's statements never go on on a new connection: it is over.
        setErrors(lostLines(u"Lost the connection to the database server \"%1\" (database %2): "
                            "what was being done was not done, and nothing of it was written."_s));
        throw DbError(m_errors);
    }
    if (!m_reopenTried)
        reopen();
    if (!m_lost)
        return;
    setErrors(m_reopenErrors);
    throw DbError(m_errors);
}

void TConnection::reopen()
{
    // Once per turn of the event loop: the statements of one action that fails do not each
    // wait for a server that is not there.
    m_reopenTried = true;
    if (QCoreApplication::instance())
        QTimer::singleShot(0, this, [this] { m_reopenTried = false; });
    // The same handle with the same settings: statements prepared on it stay valid.
    QSqlDatabase db = database();
    db.close();
    if (db.open()) {
        if (runAfterOpen(db)) {
            m_lost = false;
            m_reopenErrors.clear();
            if (m_reopened)
                m_reopened(u"ارتباط با سرور پايگاه داده «%1» قطع شده بود و دوباره برقرار شد"_s.arg(
                    ltrIsolated(serverName())));
            emit reopened();
            return;
        }
    } else {
        setErrors(DbError::providerErrorsOf(db.lastError()));
        db.close();
    }
    QStringList errors = m_errors;
    errors << lostLines(u"The connection to the database server \"%1\" (database %2) was lost "
                        "and could not be opened again: nothing was done."_s);
    setErrors(errors);
    m_reopenErrors = m_errors;
}

DbError TConnection::failure(const QString &message)
{
    setErrors({message});
    return DbError(m_errors);
}
