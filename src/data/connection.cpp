#include "data/connection.h"

#include "data/collation.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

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

} // namespace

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
    m_settings = settings;
    m_dialect = Dialect(settings.backend);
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
    case Backend::Sqlite:
        db.setDatabaseName(settings.apppath + settings.database + u".db"_s);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(timeout * 1000));
        // Several stations may share the file: readers then never block the writer.
        afterOpen << u"PRAGMA journal_mode=WAL"_s;
        break;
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
    QString collationError;
    if (settings.backend == Backend::Sqlite && !registerNameCollation(db, &collationError)) {
        setErrors({collationError});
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
