#pragma once

#include "data/dialect.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What the connection needs to open. The password is the plain text after Decode; it is
// never logged, shown or put into an error text.
struct ConnectionSettings
{
    Backend backend = Backend::Sqlite;
    QString server;     // cur.server; PostgreSQL host or SQL Server data source
    QString database;   // catalog name; for SQLite the file cur.apppath + database + ".db"
    QString user;
    QString password;
    int port = 0;       // 0: the driver's default
    QString odbcDriver; // SQL Server only; FreeTDS when empty
    QString apppath;    // program folder, for the SQLite file
};

// The one database connection every dataset and command is bound to. Keeps the provider
// errors of the last failure, as the error window lists them.
class TConnection : public QObject
{
    Q_OBJECT

public:
    explicit TConnection(QString connectionName, QObject *parent = nullptr);
    ~TConnection() override;

    // Opens with these settings; false on failure, with errors() holding the provider errors.
    bool open(const ConnectionSettings &settings);
    void close();
    bool connected() const;

    QSqlDatabase database() const;
    const QString &connectionName() const { return m_connectionName; }
    const Dialect &dialect() const { return m_dialect; }
    QString translate(const QString &sql) const { return m_dialect.translate(sql); }

    // The provider errors of the last failure on this connection.
    const QStringList &errors() const { return m_errors; }
    void setErrors(QStringList errors) { m_errors = std::move(errors); }

    // The ODBC connection string for SQL Server, every value escaped (exposed for tests).
    static QString odbcConnectionString(const ConnectionSettings &settings);

private:
    QString m_connectionName;
    Dialect m_dialect;
    QStringList m_errors;
};
