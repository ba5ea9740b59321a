#include "data/connection.h"

#include "data/collation.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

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

QString scrub(QString text, const QString &secret)
{
    if (secret.isEmpty())
        return text;
    // The connection string carries the password in its escaped form too.
    text.replace(odbcValue(secret), u"****"_s);
    text.replace(secret, u"****"_s);
    return text;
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
    m_settings = settings;
    m_dialect = Dialect(settings.backend);
    if (openDatabase(settings))
        return true;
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

    QStringList afterOpen;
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
        afterOpen << u"SET statement_timeout = %1"_s.arg(timeout * 1000);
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
    for (const QString &statement : std::as_const(afterOpen)) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            setErrors(DbError::providerErrorsOf(q.lastError()));
            q = QSqlQuery();
            db.close();
            return false;
        }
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
        e = scrub(e, m_settings.password);
    m_errors = std::move(errors);
}

DbError TConnection::failure(const QSqlError &error, const QString &context)
{
    QStringList errors = DbError::providerErrorsOf(error);
    if (!connected() && errors.isEmpty())
        errors << u"The database connection is not open."_s;
    setErrors(errors);
    return DbError(m_errors, scrub(context, m_settings.password));
}

DbError TConnection::failure(const QString &message)
{
    setErrors({message});
    return DbError(m_errors);
}
